#include "realseams.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace ui {

namespace {

QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

MessageBoxDialogs::MessageBoxDialogs(QWidget* parent) : parent_(parent) {}

void MessageBoxDialogs::error(const QString& text)
{
    ask(parent_, QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok,
        QMessageBox::Ok);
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

bool DesktopLauncher::open(const QString& filePath)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}

} // namespace ui
