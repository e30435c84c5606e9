#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace import {

/// What became of one of the six tables.
struct TableReport
{
    QString file;           ///< our file name, "Plat.db"
    QString source;         ///< the Paradox file read; empty when the folder has none
    int read = 0;           ///< records in the Paradox file
    int written = 0;        ///< rows stored
    QStringList skipped;    ///< one line for each record left out, with its reason
    QStringList renumbered; ///< one line for each row stored under a new N (or Kk)
    bool stored = false;    ///< the rows are durable
};

struct ImportResult
{
    /// Why nothing, or nothing more, was written; empty when every table went across.
    QString error;
    /// Our tables that already held rows when the import was refused for that.
    QStringList occupied;
    std::vector<TableReport> tables;
    bool ok() const { return error.isEmpty(); }
};

struct ImportOptions
{
    /// Adds to tables that hold rows; a taken N (Kk) gets the next free one.
    bool append = false;
    /// Told now and then how far a large table has got.
    std::function<void(const QString&)> progress;
};

/// Brings the rows of the Paradox tables (Plat.db ... Nazn.db with their .MB files; any case of
/// the names) of `paradoxDir` into the tables of `dataDir`, which are created when the folder
/// has none. Before anything is written, every table found is checked: a file that is not a
/// Paradox table, fields other than the program's and (without `append`) a table of ours that
/// holds rows refuse the whole import. Each table is then written in one transaction; N and Kk
/// are kept where they are free. Records that cannot be read, or whose dates are out of range,
/// are left out and reported.
ImportResult importParadox(const QString& paradoxDir, const QString& dataDir,
                           const ImportOptions& options = {});

/// The report shown to the user: per table the records read, written and left out (each with
/// its reason), the rows renumbered, then the error if any.
QString reportText(const ImportResult& result);

} // namespace import
