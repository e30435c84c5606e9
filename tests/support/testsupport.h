#pragma once
// Test doubles and fixtures shared by the UI tests: scripted message boxes, a fixed clock, a
// recording launcher and picker, and a temporary data directory with the six tables open.

#include <store/schema.h>
#include <ui/appcontext.h>
#include <ui/errorsink.h>
#include <ui/seams.h>
#include <ui/tableset.h>

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>

namespace testsupport {

/// What a box showed.
struct Shown
{
    enum Kind { Error, Warning, Information, Question, OkCancel } kind;
    QString text;
    QString details = {}; ///< the box's detailed text
};

/// Records every box and answers questions from a script (default: Yes / OK).
class ScriptedDialogs : public ui::Dialogs
{
public:
    QList<Shown> shown;
    std::deque<bool> answers;
    bool defaultAnswer = true;

    void error(const QString& t) override { shown.append({Shown::Error, t}); }
    void error(const QString& t, const QString& d) override { shown.append({Shown::Error, t, d}); }
    void warning(const QString& t) override { shown.append({Shown::Warning, t}); }
    void information(const QString& t) override { shown.append({Shown::Information, t}); }
    bool question(const QString& t) override { shown.append({Shown::Question, t}); return next(); }
    bool okCancelWarning(const QString& t) override { shown.append({Shown::OkCancel, t}); return next(); }

    QStringList texts() const
    {
        QStringList l;
        for (const auto& s : shown) l << s.text;
        return l;
    }
    void clear() { shown.clear(); }

private:
    bool next()
    {
        if (answers.empty()) return defaultAnswer;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
};

class FixedClock : public ui::Clock
{
public:
    QDate day{2026, 12, 20};
    QDate today() const override { return day; }
};

class RecordingLauncher : public ui::Launcher
{
public:
    QStringList opened;
    bool result = true;
    QString why; ///< failure() when result is false
    bool open(const QString& path) override { opened << path; return result; }
    QString failure() const override { return result ? QString() : why; }
};

/// Answers picks from a script; `onPick` may move the directory table as a user would.
class ScriptedPicker : public ui::Picker
{
public:
    QList<ui::PickGroup> asked;
    bool answer = true;
    std::function<void(ui::PickGroup)> onPick;
    bool pick(ui::PickGroup g, QWidget*) override
    {
        asked << g;
        if (onPick) onPick(g);
        return answer;
    }
};

/// Answers the file dialogs from a script ("" = cancelled) and records what each offered.
class ScriptedFiles : public ui::FileDialogs
{
public:
    std::deque<QString> answers;
    QStringList offered; ///< the suggested path or folder of each dialog, in order

    QString saveFile(const QString&, const QString& suggested, const QString&, QWidget*) override
    {
        offered << suggested;
        return next();
    }
    QString openFile(const QString&, const QString& directory, const QString&, QWidget*) override
    {
        offered << directory;
        return next();
    }

private:
    QString next()
    {
        if (answers.empty()) return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

/// A temporary data directory with the six empty tables, as the main window makes them (closed
/// until openAll()), with data sources, the print query and an AppContext over test doubles.
class TestData
{
public:
    TestData()
    {
        store::createDataFiles(dir.path());
        globals.dataDir = dir.path();
        tableSet.setDirectory(dir.path());
        context.tables = tableSet.tables();
        context.globals = &globals;
        context.dialogs = &dialogs;
        context.clock = &clock;
        context.launcher = &launcher;
        context.picker = &picker;
        context.files = &files;
        // Errors that the bound controls report go to the scripted boxes, never a real one.
        ui::setErrorDialogs(&dialogs);
    }

    ~TestData() { ui::setErrorDialogs(nullptr); }

    /// Opens the six tables (in start-up order) and moves the documents to their last rows.
    void openAll() { tableSet.openAll(); }

    QTemporaryDir dir;
    ui::Globals globals;
    ScriptedDialogs dialogs;
    FixedClock clock;
    RecordingLauncher launcher;
    ScriptedPicker picker;
    ScriptedFiles files;
    ui::TableSet tableSet;
    store::Query* const query = tableSet.query();
    ui::AppContext context;
};

} // namespace testsupport
