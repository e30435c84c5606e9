/*
 * Lets the user pick a BIK directory file and loads it into the Banks table while a progress
 * window is shown. execute checks that the table is open and asks for the file; load runs
 * banks::load on a worker thread and waits in a local event loop, then shows the report or raises
 * the worker's failure on the calling thread.
 */
#include "bankload.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <banks/ed807.h>
#include <exception>
#include <store/table.h>

namespace dirs {

namespace {

constexpr int kSteps = 1000;

} // namespace

BankLoad::BankLoad(ui::AppContext& context, QWidget* window)
    : ctx_(context), window_(window)
{
}

bool BankLoad::available() const
{
    return ctx_.tables.Banks && ctx_.tables.Banks->isOpen();
}

void BankLoad::execute()
{
    if (!available())
        throw banks::ImportError(
            QStringLiteral("В папке данных нет справочника БИК (Banks.db): создайте его "
                           "программой kvital-mkdata."));
    const QString path = ctx_.files->openFile(
        QStringLiteral("Справочник БИК"), QString(),
        QStringLiteral("Справочник БИК (*.zip *.xml *.ZIP *.XML);;Все файлы (*)"), window_);
    // An empty path means the dialog was cancelled, and nothing happens.
    if (!path.isEmpty())
        load(path);
}

void BankLoad::load(const QString& path)
{
    // The empty button text leaves the window without a cancel button.
    QProgressDialog progress(QStringLiteral("Загружается справочник БИК..."), QString(), 0, kSteps,
                             window_);
    progress.setWindowTitle(QStringLiteral("Справочник БИК"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);

    // The file is read on a thread of its own; the window keeps drawing meanwhile.
    std::atomic<qint64> done{0};
    // Starts at 1 because the timer may divide by it before the first report.
    std::atomic<qint64> total{1};
    banks::Summary summary;
    std::exception_ptr failure;
    const QString dir = ctx_.globals ? ctx_.globals->dataDir : ctx_.tables.Banks->directory();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            summary = banks::load(dir, path, [&](qint64 d, qint64 t) {
                done = d;
                total = std::max<qint64>(t, 1);
            });
        } catch (...) {
            // An exception must not leave the thread's function, so it is kept here and raised
            // again after the wait.
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(50);
    // Scales bytes to steps: 512 of 2048 bytes gives 250 of 1000.
    QObject::connect(&tick, &QTimer::timeout, &progress,
                     [&] { progress.setValue(int(done * kSteps / total)); });
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    tick.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker writes to locals of this method by reference, so it must have ended before they
    // are read or destroyed.
    worker->wait();
    tick.stop();
    progress.setValue(kSteps);
    progress.close();

    if (failure)
        std::rethrow_exception(failure);
    ctx_.dialogs->information(banks::reportText(summary));
}

} // namespace dirs
