#include "realseams.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QSpacerItem>
#include <QTimer>

namespace ui {

namespace {

// Room beside a title for the window system's icon and buttons.
constexpr int kTitleBarRoom = 140;

QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton,
                                const QString& details = {})
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    if (!details.isEmpty())
        box.setDetailedText(details);
    // A box as narrow as a short question would cut its title: it is made wide enough for the
    // whole title (in a bold face, as title bars mostly draw it).
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleBarRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

MessageBoxDialogs::MessageBoxDialogs(QWidget* parent) : parent_(parent) {}

void MessageBoxDialogs::error(const QString& text)
{
    ask(parent_, QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

void MessageBoxDialogs::error(const QString& text, const QString& details)
{
    ask(parent_, QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok,
        QMessageBox::Ok, details);
}

void MessageBoxDialogs::warning(const QString& text)
{
    ask(parent_, QMessageBox::Warning, QStringLiteral("Предупреждение"), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

void MessageBoxDialogs::information(const QString& text)
{
    ask(parent_, QMessageBox::Information, QStringLiteral("Информация"), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

bool MessageBoxDialogs::question(const QString& text)
{
    return ask(parent_, QMessageBox::Question, QStringLiteral("Подтверждение"), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool MessageBoxDialogs::okCancelWarning(const QString& text)
{
    return ask(parent_, QMessageBox::Warning, QStringLiteral("Предупреждение"), text,
               QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

QDate SystemClock::today() const
{
    return QDate::currentDate();
}

DesktopLauncher::DesktopLauncher(QString program, int waitMs)
    : program_(std::move(program)), waitMs_(waitMs)
{
}

bool DesktopLauncher::open(const QString& filePath)
{
    failure_.clear();
    // The opener runs without a shell, the file as its one argument. Its exit status tells
    // whether an application took the file; it is waited for a short while, with the window
    // repainted meanwhile but no command of the user's taken. An opener that still runs then
    // runs the application itself and is left to it.
    auto* process = new QProcess(qApp);
    process->setProgram(program_);
    process->setArguments({filePath});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start();
    if (!process->waitForStarted(waitMs_)) {
        failure_ = QStringLiteral("Программа %1 не запущена: %2")
                       .arg(program_, process->errorString());
        delete process;
        return false;
    }

    QEventLoop loop;
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs_, &loop, &QEventLoop::quit);
    if (process->state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (process->state() != QProcess::NotRunning) {
        // Still running: the application has the file. The process object goes with it.
        QObject::connect(process, &QProcess::readyReadStandardError, process,
                         [process] { process->readAllStandardError(); });
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!ok) {
        // The opener's last word says why (a desktop's opener tries several ways first).
        const QStringList lines = QString::fromLocal8Bit(process->readAllStandardError())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString said = lines.isEmpty() ? QString() : lines.last().trimmed().left(400);
        failure_ = process->exitStatus() == QProcess::NormalExit
                       ? QStringLiteral("Программа %1 завершилась с кодом %2.")
                             .arg(program_)
                             .arg(process->exitCode())
                       : QStringLiteral("Программа %1 завершилась аварийно.").arg(program_);
        if (!said.isEmpty())
            failure_ += QLatin1Char('\n') + said;
    }
    process->deleteLater();
    return ok;
}

QString DesktopLauncher::failure() const
{
    return failure_;
}

QString FolderDialogChooser::chooseFolder(const QString& title, QWidget* parent)
{
    return QFileDialog::getExistingDirectory(parent, title);
}

void TextReportViewer::showReport(const QString& title, const QString& text, QWidget* parent)
{
    QDialog window(parent);
    window.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&window);
    auto* view = new QPlainTextEdit(text, &window);
    view->setObjectName(QStringLiteral("report"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(view);
    auto* buttons = new QDialogButtonBox(&window);
    buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &window, &QDialog::accept);
    layout->addWidget(buttons);
    const QFontMetrics metrics(view->font());
    window.resize(qMin(metrics.averageCharWidth() * 100, 900),
                  qMin(metrics.lineSpacing() * (int(text.count(u'\n')) + 6) + 60, 600));
    window.exec();
}

QString ToolkitFileDialogs::saveFile(const QString& title, const QString& suggested,
                                     const QString& filter, QWidget* parent)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString ToolkitFileDialogs::openFile(const QString& title, const QString& directory,
                                     const QString& filter, QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, title, directory, filter);
}

} // namespace ui
