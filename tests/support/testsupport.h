#pragma once
// Test doubles and fixtures shared by the UI tests: scripted message boxes, a fixed clock, a
// recording launcher and picker, and a temporary data directory with the six tables open.

#include <store/datasource.h>
#include <store/query.h>
#include <store/schema.h>
#include <ui/appcontext.h>
#include <ui/errorsink.h>
#include <ui/seams.h>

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
};

/// Records every box and answers questions from a script (default: Yes / OK).
class ScriptedDialogs : public ui::Dialogs
{
public:
    QList<Shown> shown;
    std::deque<bool> answers;
    bool defaultAnswer = true;

    void error(const QString& t) override { shown.append({Shown::Error, t}); }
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
    bool open(const QString& path) override { opened << path; return result; }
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

/// A temporary data directory with the six empty tables, opened under their initial indexes,
/// with data sources, the print query and an AppContext over test doubles.
class TestData
{
public:
    TestData()
    {
        store::createDataFiles(dir.path());
        globals.dataDir = dir.path();
        using store::TableId;
        auto make = [&](TableId id, store::Table*& t, store::DataSource*& s) {
            tables.push_back(std::make_unique<store::Table>(id));
            t = tables.back().get();
            t->setDirectory(dir.path());
            sources.push_back(std::make_unique<store::DataSource>(t));
            s = sources.back().get();
        };
        auto& T = context.tables;
        make(TableId::Firma, T.Firma, T.Firma_);
        make(TableId::Nazn, T.Nazn, T.Nazn_);
        make(TableId::Pol, T.Pol, T.Pol_);
        make(TableId::Plat, T.TablPlat, T.TablPlat_);
        make(TableId::PlatTreb, T.TableTreb, T.DataSourceTreb);
        make(TableId::PlatTrebPor, T.TableTrebPor, T.SourceTrebPor);
        query = std::make_unique<store::Query>();
        query->setDirectory(dir.path());
        T.Qpp = query.get();
        context.globals = &globals;
        context.dialogs = &dialogs;
        context.clock = &clock;
        context.launcher = &launcher;
        context.picker = &picker;
        // Errors that the bound controls report go to the scripted boxes, never a real one.
        ui::setErrorDialogs(&dialogs);
    }

    ~TestData() { ui::setErrorDialogs(nullptr); }

    /// Opens the six tables (in start-up order) and moves the documents to their last rows.
    void openAll()
    {
        for (auto& t : tables) t->open();
        context.tables.TablPlat->last();
        context.tables.TableTreb->last();
        context.tables.TableTrebPor->last();
    }

    QTemporaryDir dir;
    ui::Globals globals;
    ScriptedDialogs dialogs;
    FixedClock clock;
    RecordingLauncher launcher;
    ScriptedPicker picker;
    ui::AppContext context;
    std::vector<std::unique_ptr<store::Table>> tables;
    std::vector<std::unique_ptr<store::DataSource>> sources;
    std::unique_ptr<store::Query> query;
};

} // namespace testsupport
