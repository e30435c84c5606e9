#pragma once

#include "dataset.h"
#include "errors.h"
#include "schema.h"

#include <QObject>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace store {

class GridRows;

enum class State
{
    Inactive,
    Browse,
    Edit,
    Insert
};

/// Returns to one row. Valid while that row exists.
struct Bookmark
{
    qint64 id = 0; ///< row identity; 0 = none
    bool isValid() const { return id != 0; }
};

/// A part of one index's order that Table::readRange() reads.
struct RangeQuery
{
    QString index;    ///< as setIndex() names it
    QString from, to; ///< its keys, both included, each as findNearest() takes a value
    QString field;    ///< "": every row of the range; else only those whose field of this name,
    QString equals;   ///< without the white space at its ends, is this text ("" for NULL too)
};

/// The dataset over one table file: states, events, named indexes, ordered navigation,
/// nearest-key search and a pending-row buffer. Every other layer reaches a table through it.
///
/// Navigation, nearest-key search, insert and post cost O(log n). "Ends a pending edit or insert
/// first" (setIndex, first, last, findNearest, gotoBookmark, next, prior) means: posted if a field
/// changed, else cancelled. Failures raise StoreError; handlers may raise SilentAbort.
class Table : public QObject, public Dataset
{
    Q_OBJECT
public:
    using Handler = std::function<void(Table&)>;

    explicit Table(TableId id, QObject* parent = nullptr);
    ~Table() override;

    const TableDef& def() const;
    TableId id() const;

    // --- opening -------------------------------------------------------------------------
    void setDirectory(const QString& dir); ///< while closed
    QString directory() const;
    QString filePath() const;          ///< directory + file name
    void setExclusive(bool exclusive); ///< while closed; the next open is exclusive
    bool isExclusive() const;
    /// Opens under the initial index, first row current. Raises StoreError when the file is
    /// missing, unreadable, corrupt or not this table, or (exclusive) when another process has it.
    void open();
    void close(); ///< a pending row is dropped
    bool isOpen() const;
    State state() const;

    // --- indexes and navigation -----------------------------------------------------------
    /// "" selects the primary index. The current row stays current. Raises on an unknown name.
    void setIndex(const QString& indexName);
    QString indexName() const;
    void first() override;
    void last();
    void next() override;
    void prior();
    bool bof() const;
    bool eof() const override;
    int recordCount() const override;
    bool isEmpty() const override;
    Bookmark bookmark() const;
    void gotoBookmark(const Bookmark& mark); ///< raises when the row no longer exists
    /// The first row whose key (of the active index) is not less than `value`, else the last row.
    /// `value` is converted to the key's type first: integer (32-bit), date ("dd.MM.yyyy" or ISO),
    /// text as it is. A value that does not convert raises StoreError (Russian text) and the
    /// current row stays.
    void findNearest(const QString& value);
    /// The stored rows of `query`, picked out by the table's store in one read rather than
    /// walked: each handed to `each`, in the order of the query's index, as its identity and
    /// the texts (as text() reads them) of the fields at positions `fields` of def(), which
    /// `each` may take. The current row, the index and the state stay; nothing is signalled.
    /// Raises StoreError on an unknown index or field, or an end that does not convert or is
    /// empty; and as a read of the store does.
    void readRange(const RangeQuery& query, const std::vector<int>& fields,
                   const std::function<void(qint64 id, std::vector<QString>& texts)>& each) const;

    // --- editing --------------------------------------------------------------------------
    void insert(); ///< state Insert, fields empty; AfterInsert fires
    void edit();   ///< state Edit (Insert on an empty table, then AfterInsert); AfterEdit fires
    void post();   ///< BeforePost fires; stored durably; state Browse; raises on refusal
    void cancel(); ///< pending changes dropped; state Browse
    void remove(); ///< Delete: BeforeDelete fires (may raise SilentAbort); raises on an empty table
    void emptyTable();       ///< all rows in one operation; the table must be open exclusively
    bool isModified() const; ///< a field of the pending row was written
    /// Writes `number` into the Integer field `field` of the row being inserted as the
    /// program's proposal. Posted with the field still holding it, the row takes the first
    /// number from it on that no stored row holds, decided in the same write as the insert:
    /// two programs proposing one number never both store it. The number stored is then read.
    void proposeNumber(const QString& field, int number);
    /// Runs `work` (inserts, posts, deletes on this table) as one transaction: when it returns,
    /// everything it wrote is stored durably at once; when it raises, or the process dies first,
    /// nothing of it is, and the exception goes on. Needs state Browse; not nested.
    void transact(const std::function<void()>& work);
    /// Inside transact(), with no row pending: stores a new row whose fields hold `values` (by
    /// position in def().fields, each as setValue() takes it; an invalid QVariant, and the
    /// identity field always, left to the table) and returns its identity. The current row,
    /// the state and the handlers are left alone and nothing is signalled: the caller tells
    /// what is bound to the table once the transaction is over. Many rows go in faster this way
    /// than by insert() and post(). Raises StoreError outside a transaction, for a value that
    /// does not convert, or when the table refuses the row.
    qint64 append(const std::vector<QVariant>& values);
    /// As append() for each of `rows` in turn, several stored at once where the store can;
    /// returns the identity of the last (0 for none). A value that does not convert raises
    /// before any of them is stored.
    qint64 appendRows(const std::vector<std::vector<QVariant>>& rows);

    // --- fields (names without regard to case) --------------------------------------------
    QString text(const QString& field) const override;
    int integer(const QString& field) const override;
    QDate date(const QString& field) const override;
    bool isNull(const QString& field) const override;
    bool hasField(const QString& field) const override;
    QVariant value(const QString& field) const; ///< null → invalid QVariant
    /// Writing needs state Edit or Insert (else StoreError). An empty text writes NULL to a date
    /// or integer field; a text that does not convert raises StoreError.
    void setText(const QString& field, const QString& value);
    void setInteger(const QString& field, int value);
    void setDate(const QString& field, const QDate& value); ///< invalid QDate writes NULL
    void setValue(const QString& field, const QVariant& value);
    int fieldSize(const QString& field) const; ///< characters; 0 = unlimited
    /// Position of a field in def().fields (name without regard to case); -1 when unknown.
    int fieldIndex(const QString& field) const;

    // --- events ---------------------------------------------------------------------------
    Handler afterInsert, afterEdit, beforePost, beforeDelete;

signals:
    void stateChanged(store::State state);
    /// The current row changed (moved, posted, cancelled, reloaded): bound controls reread.
    void currentChanged();
    /// A field of the pending row was written by code (setText...): bound controls of it reread.
    void fieldChanged(const QString& field);
    /// Rows were added, removed or reordered (post, delete, empty, index change): grids reload.
    void rowsChanged();
    /// Sent just before rowsChanged() when the change was the one row `id`: stored anew
    /// (`inserted`), rewritten, or removed (`removed`). Grids may update in place and then skip
    /// the reload that rowsChanged() asks for.
    void rowChanged(qint64 id, bool inserted, bool removed);

private:
    friend const GridRows& gridRows(const Table& table);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
