#pragma once
// What the store benchmarks share: the timing and the BENCH line, the bare connections of the
// floors (the engine's own C API, the same query shapes), and the measurements through the
// store that each engine is put through in turn.

#include "timing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace store {
class Table;
struct GridColumn;
} // namespace store

namespace benchfig {

using benchtime::Clock;
using benchtime::median;
using benchtime::msSince;
std::string ms(double v);
QString rowsLabel(int rows);

/// A figure's target: at most `limit` ms (0: none), at most `ratio` times the floor (0: none),
/// at most the floor plus `overFloor` ms (< 0: none); `text` as the table prints it.
struct Target
{
    double limit = 0;
    double ratio = 0;
    double overFloor = -1;
    const char* text = "-";
};

/// Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines and counts the figures
/// not met. A figure's name is "<prefix> <figure> (<rows> orders)".
class Report
{
public:
    Report(QString prefix, int rows) : prefix_(std::move(prefix)), rows_(rows) {}
    /// `floor` < 0: the figure has none; `floorName` names the floor's API.
    void line(const std::string& figure, double measured, double floor, const char* floorName,
              const Target& target);
    int failures() const { return failures_; }

private:
    QString prefix_;
    int rows_;
    int failures_ = 0;
};

/// A parameter of a floor's statement.
struct Arg
{
    enum Kind
    {
        Integer,
        Text,
        Ids ///< a list of row identities (the statement's idsIn())
    } kind = Integer;
    qint64 integer = 0;
    QByteArray text;
    std::vector<qint64> ids;

    static Arg of(qint64 v) { return {Integer, v, {}, {}}; }
    static Arg of(const QString& v) { return {Text, 0, v.toUtf8(), {}}; }
    static Arg of(std::vector<qint64> v) { return {Ids, 0, {}, std::move(v)}; }
};

/// A bare connection to the engine's store of the table, for the floors: statements prepared
/// once, every field of every row read. The SQL is built with the engine's spelling.
class Floor
{
public:
    virtual ~Floor() = default;
    virtual const char* name() const = 0; ///< the API, as the table prints it
    /// Prepares `sql` once; returns its handle. Exits the process on failure.
    virtual int prepare(const std::string& sql) = 0;
    /// Runs a prepared statement; returns the rows read.
    virtual int run(int statement, const std::vector<Arg>& args = {}) = 0;

    // --- the engine's spelling ---------------------------------------------------------------
    virtual std::string param(int n) const = 0;
    /// The ordering expression of key column `field` (a text key in the program's key order).
    virtual std::string key(const char* field, bool text) const = 0;
    /// Parameter `n` as compared with key(…, text).
    virtual std::string keyParam(int n, bool text) const = 0;
    virtual std::string ascending() const = 0;  ///< after a key in an ascending ORDER BY
    virtual std::string descending() const = 0; ///< after a key in a descending ORDER BY
    /// "identity IN (the `count` identities of parameter 1 on)", as an Ids argument binds.
    virtual std::string idsIn(int count) const = 0;

    long long sink = 0; ///< what was read, so that nothing is optimised away
};

/// A bare sqlite3 connection to the table file `path`.
std::unique_ptr<Floor> sqliteFloor(const QString& path);
/// A bare libpq connection to `conninfo`.
std::unique_ptr<Floor> serverFloor(const QByteArray& conninfo);

/// `"N", "N_pp", … every field of Plat`.
std::string columns();
/// The fields of the row that Insert + Post stores.
const std::vector<std::pair<const char*, QString>>& newRow();
/// The columns of the payment orders' grid.
const QList<store::GridColumn>& gridColumns();

/// Medians of the measurements through the store (`store`) and of the floor (`floor`), ms.
struct Figure
{
    double store = 0;
    double floor = -1;
};

/// Shared by the measurements: the open table of payment orders, its floor, the random source
/// and the range of identities.
struct Bench
{
    store::Table& table;
    Floor& floor;
    std::mt19937_64 rng{42};
    qint64 maxId = 0;
    int rows = 0;
    int repeats = 2000;

    qint64 anyId();
    /// Moves over the table's rows at random, for the caches of both connections.
    void warm();
};

/// Next and Prior from a random row in index `index` (its key field `field`, a text key or
/// not), against the two seeks the floor needs for each (same key, then the key beyond).
std::pair<Figure, Figure> nextPrior(Bench& b, const char* index, const char* field, bool text);

/// One kind of nearest-key search: the index, its key field and how a random value is made.
struct Probe
{
    const char* figure;
    const char* index;
    const char* field;
    enum Kind
    {
        TextKey,
        IntegerKey,
        DateKey
    } kind;
};
const std::vector<Probe>& probes();
Figure nearest(Bench& b, const Probe& p);

/// Insert + Post of newRow() (N_pp from `number` on), against a bare INSERT, each durable.
Figure insertPost(Bench& b, int number, int repeats);

/// A 40-row window at a random position of a grid over the whole table, against one query of
/// 40 rows by identity.
Figure gridWindow(Bench& b, int repeats);

/// Start-up to the latest order: the table opened, the grid made, the last row made current
/// and its 40-row window shown; against a bare connection made, and the last 40 rows of the
/// order read with the grid's columns, by `connect` (which returns a fresh floor).
Figure startUp(Bench& b, const std::function<std::unique_ptr<Floor>()>& connect, int repeats);

/// Removes the rows the measurements stored (identities above b.maxId), through the floor.
void removeAdded(Bench& b);

} // namespace benchfig
