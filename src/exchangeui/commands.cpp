/*
 * Runs the two bank exchange commands from the first check to the closing message. Both begin with
 * pageTable and stop when it gives no table. Upload collects the user's choices in an
 * UploadRequest, has the documents selected and checked, drops the faulty ones with the user's
 * consent and writes the rest; load reads the chosen file whole and hands its bytes to importFile.
 * The folder of the last chosen file is the state the two commands share.
 */
#include "commands.h"

#include "faultsdialog.h"
#include "uploaddialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <exchange/errors.h>
#include <exchange/import.h>
#include <exchange/upload.h>
#include <store/errors.h>
#include <store/table.h>

namespace exchangeui {

namespace {

const QString kFilter = QStringLiteral("Файлы обмена с банком (*.txt);;Все файлы (*)");
const QString kBusy = QStringLiteral("Сохраните или отмените изменения документа.");

// Qt stacks override cursors, so each set needs exactly one restore; a copy would restore twice,
// hence no copying.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Every payer's account, the table left where it stood.
std::vector<PayerAccount> payerAccounts(store::Table& firma)
{
    std::vector<PayerAccount> out;
    // A walk would disturb a row being edited, so outside Browse the list is simply empty.
    if (!firma.isOpen() || firma.state() != store::State::Browse)
        return out;
    // Blocked until the return, so neither the walk nor the jump back to the bookmark reaches
    // whatever listens to the table.
    const QSignalBlocker quiet(&firma);
    const store::Bookmark mark = firma.bookmark();
    for (firma.first(); !firma.eof(); firma.next()) {
        const QString account = firma.text(QStringLiteral("Sch_pl")).trimmed();
        if (!account.isEmpty())
            out.push_back({account, firma.text(QStringLiteral("Name_pl")).trimmed()});
    }
    if (mark.isValid())
        firma.gotoBookmark(mark);
    return out;
}

// A long report is cut to what a box can show.
QString shortened(const QString& text, int lines = 40)
{
    QStringList l = text.split(u'\n');
    if (l.size() <= lines)
        return text;
    // With the limit of 40, a text of 45 lines keeps its first 40 and gains a last line that
    // counts the other 5.
    const qsizetype left = l.size() - lines;
    l = l.mid(0, lines);
    l << QStringLiteral("… и ещё строк: %1").arg(left);
    return l.join(u'\n');
}

} // namespace

ExchangeCommands::ExchangeCommands(ui::AppContext& ctx, QWidget* window)
    : ctx_(ctx), window_(window),
      folder_(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
{
}

// The page mode is used directly as the document kind, so a page has the commands exactly when
// kindDef knows its number.
bool ExchangeCommands::carries(int pageMode)
{
    return exchange::kindDef(pageMode) != nullptr;
}

// Returns null when the command can't run. Just the unfinished edit is explained to the user; an
// unknown page or a closed table is passed over silently, so callers return without a message of
// their own.
store::Table* ExchangeCommands::pageTable(int pageMode) const
{
    if (!carries(pageMode))
        return nullptr;
    store::Table* t = ctx_.tables.document(pageMode);
    if (!t || !t->isOpen())
        return nullptr;
    if (t->state() != store::State::Browse) {
        ctx_.dialogs->information(kBusy);
        return nullptr;
    }
    return t;
}

// Called as soon as a file is chosen, so the folder is kept even if the reading or writing then
// fails.
void ExchangeCommands::remember(const QString& file)
{
    folder_ = QFileInfo(file).absolutePath();
}

void ExchangeCommands::uploadExecute(int pageMode)
{
    store::Table* table = pageTable(pageMode);
    if (!table)
        return;
    const std::vector<PayerAccount> accounts = payerAccounts(*ctx_.tables.Firma);
    const QString current =
        table->isEmpty() ? QString() : table->text(QStringLiteral("Sch_pl")).trimmed();
    std::vector<PayerAccount> offered = accounts;
    // The current document may carry an account that is missing from the payers' table; it is put
    // first so its documents can still be uploaded. Both sides of the comparison are trimmed.
    if (!current.isEmpty() &&
        std::none_of(accounts.begin(), accounts.end(),
                     [&](const PayerAccount& a) { return a.account == current; }))
        offered.insert(offered.begin(),
                       {current, table->text(QStringLiteral("Name_pl")).trimmed()});
    if (offered.empty()) {
        ctx_.dialogs->information(
            QStringLiteral("Нет счета плательщика: заполните реквизиты фирмы."));
        return;
    }

    exchange::UploadRequest request;
    request.kind = pageMode;
    {
        // The dialog lives in this block alone: its choices are copied out before it is destroyed
        // and the file is asked for.
        UploadDialog dialog(offered, current, ctx_.clock->today(), window_);
        if (dialog.exec() != QDialog::Accepted)
            return;
        request.from = dialog.from();
        request.to = dialog.to();
        request.account = dialog.account();
        request.encoding = dialog.encoding();
    }
    if (request.from > request.to) {
        ctx_.dialogs->warning(QStringLiteral("Начало периода позже его конца."));
        return;
    }
    const QString path = ctx_.files->saveFile(
        QStringLiteral("Выгрузить в банк"), QDir(folder_).filePath(QStringLiteral("1c_to_kl.txt")),
        kFilter, window_);
    if (path.isEmpty())
        return;
    remember(path);
    request.created = QDateTime(ctx_.clock->today(), QTime::currentTime());

    exchange::Upload upload;
    {
        BusyCursor busy;
        upload = exchange::prepareUpload(*table, request);
    }
    if (upload.documents.empty()) {
        ctx_.dialogs->information(
            QStringLiteral("За период с %1 по %2 нет документов со счетом плательщика %3.")
                .arg(exchange::fileDate(request.from), exchange::fileDate(request.to),
                     request.account));
        return;
    }
    // Counted before the move below empties the list. The faulty documents are then found by
    // difference, not by the number of faults, as one document can have several: 10 found and 8
    // kept make 2 faulty.
    const int found = int(upload.documents.size());
    const std::vector<exchange::Document> documents =
        exchange::withoutFaults(std::move(upload.documents), upload.faults);
    if (!upload.faults.empty()) {
        FaultsDialog dialog(upload.faults, found, found - int(documents.size()), window_);
        // The second test keeps a file without documents from being written, whatever the dialog
        // returned.
        if (dialog.exec() != QDialog::Accepted || documents.empty())
            return;
    }
    try {
        // Declared inside the try, so unwinding restores the cursor before the handler shows its
        // message.
        BusyCursor busy;
        exchange::writeUpload(request, documents, path);
    } catch (const exchange::ExchangeError& e) {
        ctx_.dialogs->error(QStringLiteral("Файл не записан.\n") + e.message());
        return;
    }
    ctx_.dialogs->information(QStringLiteral("Выгружено документов: %1 в файл %2.")
                                  .arg(documents.size())
                                  .arg(QDir::toNativeSeparators(path)));
}

void ExchangeCommands::loadExecute(int pageMode)
{
    store::Table* table = pageTable(pageMode);
    if (!table)
        return;
    const QString path =
        ctx_.files->openFile(QStringLiteral("Загрузить из файла"), folder_, kFilter, window_);
    if (path.isEmpty())
        return;
    remember(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ctx_.dialogs->error(QStringLiteral("Не удалось открыть файл %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    exchange::ImportReport report;
    // The two kinds of error come from different sides, the file's contents and the table's
    // storage, so each gets its own message; both leave before `report` is used.
    try {
        BusyCursor busy;
        report = exchange::importFile(*table, pageMode, bytes);
    } catch (const exchange::ExchangeError& e) {
        ctx_.dialogs->error(QStringLiteral("Файл %1 не загружен, ничего не добавлено.\n%2")
                                .arg(QDir::toNativeSeparators(path), e.message()));
        return;
    } catch (const store::StoreError& e) {
        ctx_.dialogs->error(QStringLiteral("Документы не добавлены, таблица осталась прежней.\n") +
                            e.message());
        return;
    }
    // Zero means that no document was added, and the table then stays on its row.
    if (report.lastAdded != 0)
        table->gotoBookmark(store::Bookmark{report.lastAdded});
    ctx_.dialogs->information(shortened(report.text()));
}

} // namespace exchangeui
