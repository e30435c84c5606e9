#pragma once
// The Bank of Russia's BIK directory (electronic message ED807) and its loading into Banks.db.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

namespace banks {

/// The namespace every element of the directory stands in.
inline constexpr const char* kEdNamespace = "urn:cbr-ru:ed:v2.0";

/// A file that cannot be taken as the directory. what() is UTF-8; message() the Russian text.
class ImportError : public std::runtime_error
{
public:
    explicit ImportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};

/// One BIK as a payment document needs it.
struct Entry
{
    QString bik;
    QString name;   ///< NameP
    QString tnp;    ///< kind of settlement, e.g. "г"
    QString nnp;    ///< settlement, e.g. "Москва"
    QString ptType; ///< 20 credit institution, 30 branch, 51/52 treasury, ...
    QString account; ///< the active correspondent account, else the single treasury account
    bool deleted = false;
    QDate dateIn;
    QDate dateOut;          ///< when a deleted participant left (empty when unknown)
    QStringList restrictions; ///< Rstr codes
    QDate restrictionDate;  ///< the earliest of their dates
};

/// What a read took in.
struct Summary
{
    QDate date;         ///< EDDate of the directory
    int taken = 0;      ///< entries stored
    int deleted = 0;    ///< of them, deleted participants
    int restricted = 0; ///< of them, participants with restrictions
    int skipped = 0;    ///< entries without a BIK of nine digits
    // Against the directory a load replaced, when it held any rows (load() only).
    bool compared = false;
    int added = 0;   ///< BIKs it did not have
    int changed = 0; ///< BIKs whose details differ
    int removed = 0; ///< BIKs the new directory lacks
};

/// The bytes of the directory's XML: a file as it is, or the one XML file inside a zip.
class Source
{
public:
    virtual ~Source() = default;
    /// Up to `max` further bytes; empty at the end. Raises ImportError on a damaged file.
    virtual QByteArray read(qint64 max) = 0;
    virtual qint64 size() const = 0; ///< of the XML, for the progress
};

/// Opens `path`: a zip archive (recognised by its content, not its name) or the XML itself.
/// Raises ImportError when it cannot be read.
std::unique_ptr<Source> openSource(const QString& path);

/// Takes each entry with what was read so far (the directory's date is known from the first).
using Sink = std::function<void(const Entry&, const Summary&)>;
/// Bytes read and bytes in all; called now and then while reading.
using Progress = std::function<void(qint64 done, qint64 total)>;

/// Reads the directory from `source`, handing each entry with a BIK of nine digits to `sink`.
/// The encoding is the one the XML declaration names (the Bank of Russia's is windows-1251).
/// Raises ImportError when the text is not an ED807 directory of our namespace, breaks off
/// before its end, or holds no entry; `shown` names the file in the message.
Summary read(Source& source, const QString& shown, const Sink& sink,
             const Progress& progress = {});

/// Loads the directory in `path` (zip or XML) into Banks.db of `dataDir`, replacing its whole
/// content in one transaction; nothing changes when it raises (ImportError, store::StoreError).
/// Waits up to `waitMs` while another program writes the directory.
Summary load(const QString& dataDir, const QString& path, const Progress& progress = {},
             int waitMs = 10000);

/// The report shown after a load: the directory's date and what was taken.
QString reportText(const Summary& summary);

} // namespace banks
