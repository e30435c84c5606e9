#include "rowcommands.h"

#include <QWidget>
#include <exception>
#include <rules/requisites.h>
#include <rules/text.h>
#include <store/errors.h>
#include <store/ruletext.h>
#include <store/table.h>
#include <ui/dbcontrols.h>
#include <ui/guard.h>
#include <ui/seams.h>

namespace dirs::detail {

namespace {

bool pending(const store::Table& table)
{
    return table.state() == store::State::Edit || table.state() == store::State::Insert;
}

// Runs one engine step the command expects may fail; its failure is told in `message`, with the
// engine's text as the box's detailed text. A silent abort raised by an event handler goes on to
// the caller's guard.
template <typename Step> bool expectFailure(ui::Dialogs& dialogs, const char* message, Step&& step)
{
    return ui::reportedAs(dialogs, QString::fromUtf8(message), std::forward<Step>(step));
}

} // namespace

void insertRow(ui::Dialogs& dialogs, store::Table& table, QWidget* focus)
{
    expectFailure(dialogs, kInsertFailed, [&] {
        if (table.state() == store::State::Browse)
            table.insert();
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    });
}

void editRow(ui::Dialogs& dialogs, store::Table& table, QWidget* focus)
{
    expectFailure(dialogs, kEditFailed, [&] {
        if (table.state() == store::State::Browse)
            table.edit();
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
    });
}

void saveRow(ui::Dialogs& dialogs, store::Table& table)
{
    if (!pending(table))
        return;
    // A refused row stays pending as typed, so that the user can correct it and save again.
    expectFailure(dialogs, kPostFailed, [&] {
        // The command may come from a shortcut while the user is still typing.
        ui::flushFocusedControl();
        table.post();
    });
}

void cancelRow(store::Table& table)
{
    if (pending(table))
        table.cancel();
}

void deleteRow(store::Table& table)
{
    if (table.state() == store::State::Browse)
        table.remove();
}

void confirmDelete(ui::Dialogs& dialogs, const QString& question)
{
    if (!dialogs.question(question))
        throw store::SilentAbort();
}

void checkBik(ui::Dialogs& dialogs, const store::Table& table, const char* field)
{
    const std::string bik = rules::Trim(store::ruleText(table.text(QString::fromUtf8(field))));
    if (rules::Utf8Length(bik) != 9)
        dialogs.information(QString::fromUtf8(kBikLength));
}

void checkRequisite(ui::Dialogs& dialogs, const store::Table& table, const Requisites& fields,
                    bool kpp)
{
    const std::string value =
        store::ruleText(table.text(QString::fromUtf8(kpp ? fields.kpp : fields.inn)));
    const auto faults = kpp ? rules::KppFaults(value, fields.kppName)
                            : rules::InnFaults(value, fields.innName);
    for (const std::string& fault : faults)
        dialogs.information(QString::fromStdString(fault));
}

} // namespace dirs::detail
