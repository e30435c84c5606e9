#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace import {

/// The file of long texts beside a Paradox table (Name.MB). A memo field of the table holds the
/// first bytes of its text and a pointer into this file: the offset of a 4 KB block and a slot in
/// it, the length and a modification number. The file has blocks of a single text (type 2) and
/// blocks shared by several short texts (type 3, with a table of 64 slots after their header).
class MemoFile
{
public:
    /// Opens the file; false (and the reason in Russian) when it cannot be read.
    bool open(const QString& path, QString* why);
    bool isOpen() const { return file_.isOpen(); }

    /// The text of the memo field `field` (`length` bytes in the record, the last 10 of them the
    /// pointer): empty for no text. False when the pointer does not lead to a text of the length
    /// it tells, or the file is missing and needed.
    bool text(const char* field, int length, QByteArray* out);

private:
    bool readAt(qint64 pos, qint64 size, char* to);

    QFile file_;
    qint64 size_ = 0;
    // The last stretch read: texts of neighbouring records lie in the same blocks.
    QByteArray chunk_;
    qint64 chunkPos_ = -1;
};

} // namespace import
