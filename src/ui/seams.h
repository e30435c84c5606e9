#pragma once

#include <QDate>
#include <QString>

class QWidget;

namespace ui {

/// Modal message boxes. The real one uses QMessageBox; tests use ScriptedDialogs.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    virtual void error(const QString& text) = 0;       ///< error icon, OK (also the standard error box)
    /// The error box with the reason behind it as the box's detailed text.
    virtual void error(const QString& text, const QString& details)
    {
        (void)details;
        error(text);
    }
    virtual void warning(const QString& text) = 0;     ///< warning icon, OK
    virtual void information(const QString& text) = 0; ///< information icon, OK
    virtual bool question(const QString& text) = 0;    ///< question icon, Yes/No; true on Yes only
    virtual bool okCancelWarning(const QString& text) = 0; ///< warning icon, OK/Cancel; true on OK only
};

/// Today's date.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
};

/// Opens files in the desktop's viewers (help page, spreadsheet).
class Launcher
{
public:
    virtual ~Launcher() = default;
    /// Returns false when no application could be started for the file; failure() then says why.
    virtual bool open(const QString& filePath) = 0;
    /// Why the last open() failed, in Russian; empty when it did not.
    virtual QString failure() const { return {}; }
};

/// The folder dialog. The real one is the desktop's; tests answer it.
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    /// The folder the user chose; "" when cancelled.
    virtual QString chooseFolder(const QString& title, QWidget* parent) = 0;
};

/// A report of many lines, shown modally in a window of its own. The real one is a read-only
/// text window with a close button; tests record it.
class ReportViewer
{
public:
    virtual ~ReportViewer() = default;
    virtual void showReport(const QString& title, const QString& text, QWidget* parent) = 0;
};

/// Asks for a file to write or to read. The real one uses the toolkit's file dialogs.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    /// The file to write, "" when the user cancelled. `suggested` is the path offered. An
    /// existing file comes back only once the user agreed to replace it.
    virtual QString saveFile(const QString& title, const QString& suggested, const QString& filter,
                             QWidget* parent) = 0;
    /// An existing file to read, "" when the user cancelled.
    virtual QString openFile(const QString& title, const QString& directory, const QString& filter,
                             QWidget* parent) = 0;
};

/// The directory group a document pick button fills.
enum class PickGroup
{
    Payer,     ///< dialog v_pl over Firma
    Recipient, ///< dialog v_pol over Pol
    Purpose    ///< dialog v_naz over Nazn
};

/// Creates the pick dialog of a group, shows it modally and frees it. The dialog moves the
/// current row of its directory table; the answer is OK (true) or cancel (false).
class Picker
{
public:
    virtual ~Picker() = default;
    virtual bool pick(PickGroup group, QWidget* parent) = 0;
};

} // namespace ui
