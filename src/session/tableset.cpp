/*
 * Builds the tables, data sources and query once, hands out plain pointers to them through Tables,
 * and then opens and closes them as a group. The calls run setDirectory(), openAll(), closeAll(),
 * and a change of directory needs closeAll() first. Banks is held apart from the other six,
 * because its failure to open is recorded instead of raised.
 */
#include "tableset.h"

#include <store/conf.h>
#include <store/errors.h>

namespace session {

TableSet::TableSet()
{
    using store::TableId;
    auto make = [this](TableId id, const char* name, const char* sourceName, store::Table*& table,
                       store::DataSource*& source) {
        ownTables_.push_back(std::make_unique<store::Table>(id));
        // The plain pointer stays valid while the vector grows, since growth moves the unique_ptr
        // and not the table.
        table = ownTables_.back().get();
        table->setObjectName(QLatin1String(name));
        ownSources_.push_back(std::make_unique<store::DataSource>(table));
        source = ownSources_.back().get();
        source->setObjectName(QLatin1String(sourceName));
    };
    auto& t = tables_;
    make(TableId::Firma, "Firma", "Firma_", t.Firma, t.Firma_);
    make(TableId::Nazn, "Nazn", "Nazn_", t.Nazn, t.Nazn_);
    make(TableId::Pol, "Pol", "Pol_", t.Pol, t.Pol_);
    make(TableId::Plat, "TablPlat", "TablPlat_", t.TablPlat, t.TablPlat_);
    make(TableId::PlatTreb, "TableTreb", "DataSourceTreb", t.TableTreb, t.DataSourceTreb);
    make(TableId::PlatTrebPor, "TableTrebPor", "SourceTrebPor", t.TableTrebPor, t.SourceTrebPor);
    query_ = std::make_unique<store::Query>();
    query_->setObjectName(QStringLiteral("Qpp"));
    t.Qpp = query_.get();
    banks_ = std::make_unique<store::Table>(TableId::Banks);
    banks_->setObjectName(QStringLiteral("Banks"));
    t.Banks = banks_.get();
}

void TableSet::setDirectory(const QString& dir)
{
    for (auto& table : ownTables_)
        table->setDirectory(dir);
    query_->setDirectory(dir);
    banks_->setDirectory(dir);
}

void TableSet::openAll()
{
    for (auto& table : ownTables_)
        table->open();
    tables_.TablPlat->last();
    tables_.TableTreb->last();
    tables_.TableTrebPor->last();
    bankFailure_.clear();
    // This test stands outside the try, so a bad settings file still raises; only a failed open()
    // becomes bankFailure_.
    if (store::holdsTable(banks_->directory(), banks_->def().file)) {
        try {
            banks_->open();
        } catch (const store::StoreError& e) {
            bankFailure_ = e.message();
        }
    }
}

void TableSet::closeAll()
{
    for (auto& table : ownTables_)
        table->close();
    query_->close();
    banks_->close();
}

} // namespace session
