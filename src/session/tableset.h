#pragma once

#include "tables.h"

#include <QString>
#include <memory>
#include <store/datasource.h>
#include <store/query.h>
#include <store/table.h>
#include <vector>

namespace session {

/// The six tables with their data sources and the print query, as the main window makes them:
/// each named as the window names it (Firma / Firma_, ..., TablPlat / TablPlat_, Qpp), kept in
/// the start-up order Firma, Nazn, Pol, TablPlat, TableTreb, TableTrebPor.
class TableSet
{
public:
    TableSet();
    TableSet(const TableSet&) = delete;
    TableSet& operator=(const TableSet&) = delete;

    /// The data directory of the six tables and the query; the tables must be closed.
    void setDirectory(const QString& dir);
    /// Opens the six tables in start-up order, then moves the three document tables to their
    /// last rows. Raises on the first failure; the tables opened before it stay open. The BIK
    /// directory opens after them when its file is there; when it fails to, it stays closed
    /// and bankFailure() says why.
    void openAll();
    /// Why Banks.db was there but could not be opened by the last openAll(); "" otherwise.
    QString bankFailure() const { return bankFailure_; }
    /// Closes the seven tables (a pending row is dropped) and the query.
    void closeAll();

    /// The tables, data sources and query for an AppContext.
    const Tables& tables() const { return tables_; }
    store::Query* query() const { return query_.get(); }

private:
    std::vector<std::unique_ptr<store::Table>> ownTables_;       ///< in start-up order
    std::vector<std::unique_ptr<store::DataSource>> ownSources_; ///< destroyed before the tables
    std::unique_ptr<store::Query> query_;
    std::unique_ptr<store::Table> banks_;
    Tables tables_;
    QString bankFailure_;
};

} // namespace session
