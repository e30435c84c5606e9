#pragma once

#include "seams.h"

#include <QPointer>

namespace ui {

/// The message boxes of the program: QMessageBox with the icon and buttons each kind names.
class MessageBoxDialogs : public Dialogs
{
public:
    explicit MessageBoxDialogs(QWidget* parent = nullptr);
    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool question(const QString& text) override;
    bool okCancelWarning(const QString& text) override;

private:
    QPointer<QWidget> parent_;
};

/// The system date.
class SystemClock : public Clock
{
public:
    QDate today() const override;
};

/// Opens a file in the desktop's viewer for its type (QDesktopServices).
class DesktopLauncher : public Launcher
{
public:
    bool open(const QString& filePath) override;
};

} // namespace ui
