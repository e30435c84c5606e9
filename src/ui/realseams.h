#pragma once

#include "seams.h"

#include <QPointer>
#include <QString>

namespace ui {

/// The message boxes of the program: QMessageBox with the icon and buttons each kind names.
class MessageBoxDialogs : public Dialogs
{
public:
    explicit MessageBoxDialogs(QWidget* parent = nullptr);
    void error(const QString& text) override;
    void error(const QString& text, const QString& details) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    bool question(const QString& text) override;
    bool okCancelWarning(const QString& text) override;

private:
    QPointer<QWidget> parent_;
};

/// The toolkit's file dialogs; the save dialog asks before an existing file is replaced.
class ToolkitFileDialogs : public FileDialogs
{
public:
    QString saveFile(const QString& title, const QString& suggested, const QString& filter,
                     QWidget* parent) override;
    QString openFile(const QString& title, const QString& directory, const QString& filter,
                     QWidget* parent) override;
};

/// The system date.
class SystemClock : public Clock
{
public:
    QDate today() const override;
};

/// Opens a file in the desktop's viewer for its type through the desktop's opener (xdg-open),
/// and tells from the opener's exit status whether an application took it. The opener is
/// waited for at most `waitMs`; one that runs longer has started the application.
class DesktopLauncher : public Launcher
{
public:
    explicit DesktopLauncher(QString program = QStringLiteral("xdg-open"), int waitMs = 3000);
    bool open(const QString& filePath) override;
    QString failure() const override;

private:
    QString program_;
    int waitMs_;
    QString failure_;
};

/// The desktop's folder dialog.
class FolderDialogChooser : public FolderChooser
{
public:
    QString chooseFolder(const QString& title, QWidget* parent) override;
};

/// A modal window with the report as read-only text and a "Закрыть" button.
class TextReportViewer : public ReportViewer
{
public:
    void showReport(const QString& title, const QString& text, QWidget* parent) override;
};

} // namespace ui
