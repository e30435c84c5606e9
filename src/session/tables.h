#pragma once

#include <QString>
#include <store/datasource.h>
#include <store/query.h>

namespace session {

/// The program's globals, owned by the main window.
struct Globals
{
    int pageMode = 0;   ///< PageMode: 1, 2, 3, 5, 7, 8
    int docKind = 0;    ///< DocKind: 1, 7, 8
    int lastNumber = 0; ///< LastNumber: N_pp read by the latest "Новый" on a document page
    QString dataDir;    ///< DataDir
};

/// The six tables with their data sources, the print query and the BIK directory.
struct Tables
{
    store::Table* TablPlat = nullptr;
    store::Table* TableTreb = nullptr;
    store::Table* TableTrebPor = nullptr;
    store::Table* Firma = nullptr;
    store::Table* Pol = nullptr;
    store::Table* Nazn = nullptr;
    store::DataSource* TablPlat_ = nullptr;
    store::DataSource* DataSourceTreb = nullptr;
    store::DataSource* SourceTrebPor = nullptr;
    store::DataSource* Firma_ = nullptr;
    store::DataSource* Pol_ = nullptr;
    store::DataSource* Nazn_ = nullptr;
    store::Query* Qpp = nullptr;
    /// The BIK directory; closed when the data directory has no Banks.db (its tables being
    /// files).
    store::Table* Banks = nullptr;

    /// The document table / data source of a kind (1, 7, 8); nullptr for any other value.
    store::Table* document(int kind) const;
    store::DataSource* documentSource(int kind) const;
};

} // namespace session
