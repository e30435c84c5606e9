/*
 * Builds the exchange text in memory and puts it on disk as a separate step. writeFile fills a
 * LineWriter with the header, has each piece of the documents built in a LineWriter of its own,
 * and joins the pieces before the end line. saveAtomically takes finished bytes, so when writeFile
 * runs first, a line that can't be encoded raises its error before the target is touched.
 */
#include "writer.h"

#include "errors.h"
#include "pieces.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <unistd.h>

namespace exchange {

namespace {

// Gathers encoded lines in one buffer; a line that can't be encoded ends the work with an
// exception. The QByteArray form of pair() spares encoding the same key again for each document.
class LineWriter
{
public:
    explicit LineWriter(Encoding e) : encoding_(e) {}

    void line(QStringView text)
    {
        if (!encodeLine(out_, {}, text, encoding_))
            refuse(text.toString());
    }
    void pair(const QString& key, const QString& value) { line(QString(key + u'=' + value)); }
    /// `key` is "Key=" in the file's encoding already; `name` the key as text, for the message.
    void pair(const QByteArray& key, const QString& name, QStringView value)
    {
        if (!encodeLine(out_, key, value, encoding_)) {
            QString line = name;
            line += u'=';
            line += value;
            refuse(line);
        }
    }
    QByteArray& bytes() { return out_; }

private:
    [[noreturn]] void refuse(const QString& line) const
    {
        throw ExchangeError(
            QStringLiteral("Строка «%1» содержит знак, которого нет в кодировке %2.")
                .arg(line, encodingName(encoding_)));
    }

    Encoding encoding_;
    QByteArray out_;
};

} // namespace

QString senderName()
{
    return QStringLiteral("Квиталь");
}

QByteArray writeFile(const Header& header, const std::vector<Document>& documents)
{
    LineWriter w(header.encoding);
    w.bytes().reserve(qsizetype(documents.size()) * 1400 + 512);
    w.line(u"1CClientBankExchange");
    w.pair(QStringLiteral("ВерсияФормата"), QStringLiteral("1.03"));
    w.pair(QStringLiteral("Кодировка"), encodingName(header.encoding));
    w.pair(QStringLiteral("Отправитель"), senderName());
    w.pair(QStringLiteral("Получатель"), QString());
    w.pair(QStringLiteral("ДатаСоздания"), fileDate(header.created.date()));
    w.pair(QStringLiteral("ВремяСоздания"),
           header.created.time().toString(QStringLiteral("HH:mm:ss")));
    w.pair(QStringLiteral("ДатаНачала"), fileDate(header.from));
    w.pair(QStringLiteral("ДатаКонца"), fileDate(header.to));
    for (const QString& account : header.accounts)
        w.pair(QStringLiteral("РасчСчет"), account);
    // Each kind is listed once, in order of first appearance: documents of kinds 7, 1, 7 give 7,
    // 1.
    std::vector<int> kinds;
    for (const Document& d : documents)
        if (std::find(kinds.begin(), kinds.end(), d.kind) == kinds.end())
            kinds.push_back(d.kind);
    for (int kind : kinds)
        if (const KindDef* k = kindDef(kind))
            w.pair(QStringLiteral("Документ"), QString::fromUtf8(k->section));

    // The keys as texts and as the bytes of "Key=", made once for all documents.
    std::vector<QString> keyNames;
    std::vector<QByteArray> keyBytes;
    for (const Key& key : documentKeys()) {
        keyNames.push_back(QString::fromUtf8(key.key));
        // Dereferenced at once, so every key name must have codes in the chosen encoding.
        keyBytes.push_back(*encode(QString(keyNames.back() + u'='), header.encoding));
    }
    // Budget keys are told by address below, which needs them to be the tail of the documentKeys()
    // array.
    const Key* budgetFirst = budgetKeys().data();

    // The sections of each piece of the documents made on a thread of their own, then put
    // after the header in the documents' order.
    std::vector<QByteArray> sections(piecesFor(documents.size()));
    // Each piece stores into its own element of a vector already at full size, so the pieces need
    // no lock.
    inPieces(documents.size(), [&](std::size_t piece, std::size_t from, std::size_t to) {
        LineWriter s(header.encoding);
        s.bytes().reserve(qsizetype(to - from) * 1400);
        QString scratch;
        for (std::size_t n = from; n < to; ++n) {
            const Document& d = documents[n];
            const KindDef* k = kindDef(d.kind);
            if (!k)
                continue;
            s.pair(QStringLiteral("СекцияДокумент"), QString::fromUtf8(k->section));
            const bool budget = hasBudget(d);
            std::size_t i = 0;
            for (const Key& key : documentKeys()) {
                // Counted before the skips below, so `at` stays in step with the key when one is
                // passed over.
                const std::size_t at = i++;
                if (!(key.kinds & k->bit))
                    continue;
                if (&key >= budgetFirst && !budget)
                    continue;
                const QStringView value = fileValueView(key, d, scratch);
                // A required key is written even when empty, as "Key="; an empty optional one
                // leaves no line.
                if (key.required || !value.isEmpty())
                    s.pair(keyBytes[at], keyNames[at], value);
            }
            s.line(u"КонецДокумента");
        }
        sections[piece] = std::move(s.bytes());
    });
    for (const QByteArray& piece : sections)
        w.bytes() += piece;
    w.line(u"КонецФайла");
    return std::move(w.bytes());
}

void saveAtomically(const QString& path, const QByteArray& bytes)
{
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExchangeError(
            QStringLiteral("Не удалось создать файл %1: %2").arg(shown, file.errorString()));
    // The order matters: flush() hands Qt's buffer to the system, and fsync() then forces it to
    // the disk before the rename.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        // Read before cancelWriting(), which sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw ExchangeError(QStringLiteral("Не удалось записать файл %1: %2").arg(shown, reason));
    }
    if (!file.commit())
        throw ExchangeError(
            QStringLiteral("Не удалось записать файл %1: %2").arg(shown, file.errorString()));
    // The rename itself lasts once the folder is flushed.
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced here, so a folder that can't be opened raises no error.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace exchange
