#pragma once
// Fixtures of the exchange tests: a data directory with the tables, valid documents to vary,
// and reading a table back as documents.

#include "../store/storetest.h"

#include <QTemporaryDir>
#include <exchangedocs.h>
#include <gtestapp.h>
#include <memory>
#include <store/dockinds.h>
#include <store/schema.h>
#include <store/table.h>

namespace exchangetest {

using namespace testsupport::exchangedocs;

/// A temporary directory with the six empty tables: their files, or (when this run has the
/// tables on the server) a kvital.conf naming them there.
struct DataDir
{

    std::unique_ptr<store::Table> open(int kind) const
    {
        auto t = std::make_unique<store::Table>(store::docKindDef(kind)->table);
        t->setDirectory(dir.path());
        t->open();
        return t;
    }

    void add(const std::vector<exchange::Document>& docs) const
    {
        storeDocuments(dir.path(), docs);
    }

    storetest::DataDir data;
    QTemporaryDir& dir = data.dir;
};

} // namespace exchangetest
