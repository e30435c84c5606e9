#include "docpage.h"

#include "pagetables.h"

#include <QApplication>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <optional>
#include <rules/account_key.h>
#include <rules/amount.h>
#include <rules/fun.h>
#include <rules/requisites.h>
#include <rules/text.h>
#include <store/datasource.h>
#include <store/errors.h>
#include <store/ruletext.h>
#include <store/table.h>
#include <ui/bankfill.h>
#include <ui/dbcontrols.h>
#include <ui/guard.h>
#include <utility>
#include <vector>

// The page itself: its construction from the tables of pagetables.cpp, its table events, the row
// commands, the exit checks and the picks. The arrangement of the controls is in pagelayout.cpp.

namespace docs {

namespace {

/// Runs `operation`; a failure of it shows `message` in the error box, the engine's text as the
/// box's detailed text. A silent abort passes through.
template <class F> void wrapped(ui::Dialogs& dialogs, const char* message, F&& operation)
{
    ui::reportedAs(dialogs, QString::fromUtf8(message), std::forward<F>(operation));
}

/// The widget that takes the focus for a control (the text box of a date edit).
QWidget* focusTarget(QWidget* control)
{
    if (auto* d = qobject_cast<ui::DateEdit*>(control))
        return d->lineEdit();
    return control;
}

} // namespace

// ---------------------------------------------------------------------------------------------

DocPage::DocPage(int kind, ui::AppContext& context, QWidget* parent)
    : QWidget(parent), data_(store::docKindDef(kind)), kind_(&kindEntry(kind)),
      column_(kind_->column), ctx_(context), table_(context.tables.document(kind)),
      tableAlive_(table_), source_(context.tables.documentSource(kind))
{
    setObjectName(QString::fromUtf8(kind_->page));
    buildControls();
    buildLayout();
    buildTabOrder();
    installTableEvents();
}

DocPage::~DocPage()
{
    if (!tableAlive_)
        return;
    table_->afterInsert = nullptr;
    table_->afterEdit = nullptr;
    table_->beforeDelete = nullptr;
}

const char* DocPage::name(const FieldEntry& entry) const
{
    return entry.name[column_];
}

QWidget* DocPage::wayOfSendingBox() const
{
    return vid_;
}

QWidget* DocPage::control(const QString& field) const
{
    return controls_.value(field.toLower(), nullptr);
}

void DocPage::buildControls()
{
    for (const auto& f : kFields) {
        const char* objectName = name(f);
        if (!objectName)
            continue;
        const QString field = QString::fromUtf8(f.field);
        QWidget* w = nullptr;
        switch (f.ctl) {
        case Ctl::Edit: {
            auto* e = new ui::DbEdit(source_, field, this);
            e->setGrey(f.grey);
            // A cut amount is another amount: a paste too long for the field is refused.
            if (f.check == Check::Amount)
                e->setLongPasteRefused(
                    [this] { ctx_.dialogs->warning(QString::fromUtf8(kAmountError)); });
            w = e;
            break;
        }
        case Ctl::Memo: {
            auto* m = new ui::DbMemo(source_, field, this);
            m->setGrey(f.grey);
            w = m;
            break;
        }
        case Ctl::Date: {
            auto* d = new ui::DbDateEdit(source_, field, this);
            d->setGrey(f.grey);
            w = d;
            break;
        }
        case Ctl::Combo:
            vid_ = new ui::DbComboBox(source_, field, kWaysOfSending, this);
            w = vid_;
            break;
        }
        w->setObjectName(QString::fromUtf8(objectName));
        compact(w);
        if (f.hint) {
            const QString tip = QString::fromUtf8(f.hint);
            w->setStatusTip(tip);
            if (auto* d = qobject_cast<ui::DateEdit*>(w)) {
                d->lineEdit()->setStatusTip(tip);
                d->calendarButton()->setStatusTip(tip);
            }
        }
        controls_.insert(field.toLower(), w);

        if (f.check != Check::None) {
            auto run = [this, &f] { runExit(f); };
            if (auto* e = qobject_cast<ui::DbEdit*>(w))
                connect(e, &ui::DbEdit::left, this, run);
        }
    }

    for (const auto& p : kPicks) {
        auto* b = new QPushButton(QString::fromUtf8(p.caption), this);
        b->setObjectName(QString::fromUtf8(p.name[column_]));
        b->setStatusTip(QString::fromUtf8(p.hint));
        b->setAutoDefault(false);
        compact(b);
        buttons_.insert(&p, b);
        connect(b, &QPushButton::clicked, this,
                [this, &p] { ui::guard(*ctx_.dialogs, [&] { pickClick(p); }); });
    }
}

void DocPage::buildTabOrder()
{
    std::vector<std::pair<int, QWidget*>> chain;
    for (const auto& f : kFields)
        if (name(f) && f.tab[column_] > 0)
            chain.emplace_back(f.tab[column_], focusTarget(control(QString::fromUtf8(f.field))));
    for (const auto& p : kPicks)
        chain.emplace_back(p.tab[column_], buttons_.value(&p));
    std::sort(chain.begin(), chain.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
    for (const auto& link : chain)
        tabChain_.push_back(link.second);
}

bool DocPage::focusNextPrevChild(bool next)
{
    // Qt's own chain would go on from the last control to whatever follows it in creation
    // order, and from there round a loop that never reaches the way of sending again.
    const QWidget* focus = QApplication::focusWidget();
    auto holds = [focus](const QWidget* w) { return focus == w || w->isAncestorOf(focus); };
    if (focus && !tabChain_.empty()) {
        if (next && holds(tabChain_.back())) {
            tabChain_.front()->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (!next && holds(tabChain_.front())) {
            tabChain_.back()->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

// ---------------------------------------------------------------------------------------------
// Table events: TablPlatAfterInsert, TableTrebAfterInsert, TableTrebPorAfterInsert and the
// AfterEdit and BeforeDelete handlers named in kKinds.

void DocPage::installTableEvents()
{
    table_->afterInsert = [this](store::Table& t) { afterInsert(t); };
    table_->afterEdit = [this](store::Table& t) { afterEdit(t); };
    table_->beforeDelete = [this](store::Table& t) { beforeDelete(t); };
}

void DocPage::afterInsert(store::Table& t)
{
    t.proposeNumber(QStringLiteral("N_pp"), ctx_.globals->lastNumber + 1);
    t.setDate(QStringLiteral("Data"), ctx_.clock->today());
    t.setText(QStringLiteral("Vid"), QString::fromUtf8(kWayDefault));
    focusWayOfSending();
}

void DocPage::afterEdit(store::Table&)
{
    focusWayOfSending();
}

void DocPage::focusWayOfSending()
{
    // An edit opened by the user's typing leaves the caret where the user types: moving it to
    // the way of sending would send the rest of the keys into the wrong field.
    if (source_->isAutoEditing())
        return;
    // This move is the program's, not the user leaving a field: the control left hands its
    // text to the row, but its check does not run. Otherwise "Новый" pressed with the caret in
    // the amount would report the new row's empty amount and keep the caret there.
    const QScopedValueRollback quiet(checking_, true);
    vid_->setFocus(Qt::OtherFocusReason);
}

void DocPage::beforeDelete(store::Table&)
{
    if (!ctx_.dialogs->question(QString::fromUtf8(kind_->deleteQuestion)))
        throw store::SilentAbort();
}

// ---------------------------------------------------------------------------------------------
// Row commands.

bool DocPage::editing() const
{
    const store::State s = source_->state();
    return s == store::State::Edit || s == store::State::Insert;
}

void DocPage::newwExecute()
{
    table_->setIndex(QString::fromUtf8(data_->dateIndex));
    table_->last();
    ctx_.globals->lastNumber = table_->isEmpty() ? 0 : table_->integer(QStringLiteral("N_pp"));
    if (table_->state() == store::State::Browse)
        wrapped(*ctx_.dialogs, kind_->insertFailed, [&] { table_->insert(); });
}

void DocPage::dublExecute()
{
    // The number of the last row in the order active now.
    const store::Bookmark mark = table_->bookmark();
    table_->last();
    const int lastNumber = table_->isEmpty() ? 0 : table_->integer(QStringLiteral("N_pp"));
    if (mark.isValid())
        table_->gotoBookmark(mark);

    // Every field of the current row but the identity, the number and the date.
    struct Value
    {
        QString field;
        store::FieldType type;
        QString text;
        QDate date;
    };
    std::vector<Value> values;
    for (const auto& f : table_->def().fields) {
        const QString field = QString::fromUtf8(f.name);
        if (f.type == store::FieldType::AutoInc || field == u"N_pp" || field == u"Data")
            continue;
        Value v{field, f.type, {}, {}};
        if (f.type == store::FieldType::Date)
            v.date = table_->isNull(field) ? QDate() : table_->date(field);
        else
            v.text = table_->text(field);
        values.push_back(std::move(v));
    }

    table_->setIndex(QString::fromUtf8(data_->dateIndex));
    if (table_->state() != store::State::Browse)
        return;
    wrapped(*ctx_.dialogs, kDuplicateFailed, [&] {
        table_->insert();
        table_->proposeNumber(QStringLiteral("N_pp"), lastNumber + 1);
        for (const auto& v : values) {
            if (v.type == store::FieldType::Date)
                table_->setDate(v.field, v.date);
            else
                table_->setText(v.field, v.text);
        }
    });
}

void DocPage::redExecute()
{
    table_->setIndex(QString::fromUtf8(data_->dateIndex));
    if (table_->state() == store::State::Browse)
        wrapped(*ctx_.dialogs, kEditFailed, [&] { table_->edit(); });
}

void DocPage::savExecute()
{
    if (editing() && kind_->kind == 1)
        budgetChecks();
    // A refused row stays pending as typed, so that saving can be tried again or cancelled.
    if (editing())
        wrapped(*ctx_.dialogs, kSaveFailed, [&] { table_->post(); });
}

void DocPage::bakExecute()
{
    if (editing())
        table_->cancel();
}

void DocPage::dellExecute()
{
    if (source_->state() == store::State::Browse)
        table_->remove();
}

void DocPage::delallExecute()
{
    if (!ctx_.dialogs->okCancelWarning(QString::fromUtf8(kDeleteAllQuestion)))
        return;
    const QString index = table_->indexName();
    const qint64 mark = table_->bookmark().id;
    table_->close();
    table_->setExclusive(true);
    try {
        table_->open();
        table_->emptyTable();
    } catch (...) {
        // The table goes back to shared use at once, so that the page keeps working. The first
        // failure is the reason the user is told, once, by the caller's guard: when the other
        // program keeps the file from being opened at all, reopening fails for the same reason.
        try {
            reopenShared(index, mark);
        } catch (...) {
        }
        throw;
    }
    reopenShared(index, 0);
}

void DocPage::reopenShared(const QString& index, qint64 mark)
{
    if (table_->isOpen())
        table_->close();
    table_->setExclusive(false);
    table_->open();
    table_->setIndex(index);
    if (mark != 0)
        table_->gotoBookmark(store::Bookmark{mark});
}

// ---------------------------------------------------------------------------------------------
// Exit checks: DBEdit4Exit, DBEdit32Exit, DBEdit52Exit, DBEdit69Exit (amount), DBEdit7Exit,
// DBEdit10Exit, DBEdit35Exit, DBEdit38Exit, DBEdit55Exit, DBEdit58Exit (BIK), DBEdit13Exit,
// DBEdit41Exit, DBEdit61Exit (account), as kFields names them.

void DocPage::runExit(const FieldEntry& entry)
{
    // The focus moves that a check makes itself (its box, the focus back on the amount) run no
    // further checks.
    if (checking_)
        return;
    const QScopedValueRollback busy(checking_, true);
    ui::guard(*ctx_.dialogs, [&] {
        switch (entry.check) {
        case Check::Amount:
            amountExit(entry);
            break;
        case Check::Bik:
            bikExit(entry);
            break;
        case Check::Account:
            accountExit(entry);
            break;
        case Check::Inn:
        case Check::Kpp: {
            const std::string value =
                store::ruleText(table_->text(QString::fromUtf8(entry.field)));
            informFaults(entry.check == Check::Inn ? rules::InnFaults(value, entry.other)
                                                   : rules::KppFaults(value, entry.other));
            break;
        }
        case Check::None:
            break;
        }
    });
}

void DocPage::informFaults(const std::vector<std::string>& faults)
{
    for (const std::string& fault : faults)
        ctx_.dialogs->information(QString::fromStdString(fault));
}

void DocPage::budgetChecks()
{
    // Informs only: the row is stored as typed all the same.
    auto text = [this](const char* field) {
        return store::ruleText(table_->text(QString::fromUtf8(field)));
    };
    const std::string status = text("Status"), kbk = text("KBK"), oktmo = text("OKTMO"),
                      basis = text("Osn"), period = text("Period"), number = text("NumDoc"),
                      date = text("DateDoc"), type = text("TypePl");
    informFaults(rules::BudgetFaults({status, kbk, oktmo, basis, period, number, date, type}));
    if (!rules::Trim(status).empty())
        informFaults(rules::UinFaults(text("Kod")));
}

void DocPage::refocus(QWidget* control)
{
    control->setFocus(Qt::OtherFocusReason);
}

void DocPage::amountExit(const FieldEntry& entry)
{
    if (!editing())
        return;
    QWidget* amount = control(QString::fromUtf8(entry.field));
    const QString text = table_->text(QString::fromUtf8(entry.field));
    const std::optional<double> value = rules::ParseAmount(store::ruleText(text));
    auto reject = [&] {
        ctx_.dialogs->warning(QString::fromUtf8(kAmountError));
        refocus(amount);
    };
    if (!value) {
        reject();
        return;
    }
    // A parsed amount replaces the old words, also when it has none: none for 10^12 and more or
    // below a hundredth of a kopeck (a typing error, warned of here), none for what the rules
    // refuse (reported by the guard). The control of the words shows the field again.
    QString words;
    bool unspoken = false;
    std::exception_ptr refused;
    try {
        words = QString::fromStdString(rules::SumInWords(*value));
    } catch (const rules::AmountOutOfRange&) {
        unspoken = true;
    } catch (...) {
        refused = std::current_exception();
    }
    table_->setText(QString::fromUtf8(entry.other), words);
    if (refused)
        std::rethrow_exception(refused);
    if (unspoken)
        reject();
}

void DocPage::bikExit(const FieldEntry& entry)
{
    auto* edit = qobject_cast<QLineEdit*>(control(QString::fromUtf8(entry.field)));
    if (rules::Utf8Length(rules::Trim(store::ruleText(edit->text()))) != 9)
        ctx_.dialogs->information(QString::fromUtf8(kBikError));
    else
        ui::fillFromBik(ctx_.tables.Banks, *ctx_.dialogs, *table_,
                        {entry.field, entry.bank[0], entry.bank[1]});
}

void DocPage::accountExit(const FieldEntry& entry)
{
    auto* account = qobject_cast<QLineEdit*>(control(QString::fromUtf8(entry.field)));
    auto* bik = qobject_cast<QLineEdit*>(control(QString::fromUtf8(entry.other)));
    const std::string typed = rules::Trim(store::ruleText(account->text()));
    if (rules::CheckAccountKey(rules::Trim(store::ruleText(bik->text())), typed) != typed)
        ctx_.dialogs->information(QString::fromUtf8(kAccountError));
}

// ---------------------------------------------------------------------------------------------
// Pick handlers: Button4Click, Button7Click, Button10Click (payer), Button1Click, Button5Click,
// Button8Click (recipient), Button2Click, Button6Click, Button9Click (purpose), as kPicks names
// them.

void DocPage::pickClick(const PickEntry& entry)
{
    if (!editing())
        return;
    if (!ctx_.picker->pick(entry.group, this))
        return;
    store::Table* directory = entry.group == ui::PickGroup::Payer       ? ctx_.tables.Firma
                              : entry.group == ui::PickGroup::Recipient ? ctx_.tables.Pol
                                                                        : ctx_.tables.Nazn;
    const bool empty = directory->isEmpty();
    for (const Copy& c : entry.copies)
        table_->setText(QString::fromUtf8(c.to),
                        empty ? QString() : directory->text(QString::fromUtf8(c.from)));
}

} // namespace docs
