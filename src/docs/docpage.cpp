#include "docpage.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <rules/account_key.h>
#include <rules/amount.h>
#include <rules/fun.h>
#include <rules/text.h>
#include <stdexcept>
#include <store/datasource.h>
#include <store/errors.h>
#include <store/table.h>
#include <ui/dbcontrols.h>
#include <ui/guard.h>
#include <utility>
#include <vector>

namespace docs {

// ---------------------------------------------------------------------------------------------
// What the three kinds differ in. Columns of every per-kind array: p1 (payment order, kind 1),
// p6 (payment demand, kind 7), p7 (payment demand-order, kind 8).

enum class Ctl
{
    Edit,
    Memo,
    Date,
    Combo
};

enum class Check
{
    None,
    Amount, ///< amount in figures: words into `other` (through its memo when it has one)
    Bik,    ///< nine characters
    Account ///< control key against the BIK control of field `other`
};

using PerKind = std::array<const char*, 3>;

struct FieldEntry
{
    const char* field;
    PerKind name; ///< objectName of the control; nullptr: the kind has no such field
    Ctl ctl;
    bool grey;              ///< grey controls are skipped by Tab
    const char* hint;       ///< status tip; nullptr: none
    const char* label;      ///< caption beside the control; nullptr: none or per kind (KindEntry)
    std::array<int, 3> tab; ///< position in the Tab order, 1-based; 0: not reached by Tab
    PerKind onExit;         ///< exit handler name
    Check check;
    const char* other; ///< Amount: the words field; Account: the BIK field
};

// clang-format off
const std::vector<FieldEntry> kFields{
    // field          p1              p6              p7              kind        grey   hint                                          label
    {"N_pp",         {"DBEdit1",     "DBEdit29",     "DBEdit49"},    Ctl::Edit,  true,  "Введите номер платежного поручения",         nullptr,
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"Data",         {"DBDateEdit1", "DBDateEdit3",  "DBDateEdit7"}, Ctl::Date,  true,  "Укажите дату документа",                     "Дата  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"Vid",          {"DBComboBox1", "DBComboBox2",  "DBComboBox3"}, Ctl::Combo, false, "Укажите вид оплаты ",                        nullptr,
                     {1, 1, 1},   {}, Check::None, nullptr},
    {"S_p",          {"DBMemo1",     "DBMemo3",      "DBMemo6"},     Ctl::Memo,  true,  "Сумма прописью ",                            nullptr,
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"INN_pl",       {"DBEdit2",     "DBEdit30",     "DBEdit50"},    Ctl::Edit,  true,  "Введите ИНН плательщика",                    "ИНН  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"Name_pl",      {"DBEdit3",     "DBEdit31",     "DBEdit51"},    Ctl::Edit,  true,  "Укажите наименование плательщика ",          "Плательщик  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"S",            {"DBEdit4",     "DBEdit32",     "DBEdit52"},    Ctl::Edit,  false, "Укажите сумму платежа числом",               "Сумма  ",
                     {2, 4, 3},   {"DBEdit4Exit", "DBEdit32Exit", "DBEdit52Exit"}, Check::Amount, "S_p"},
    {"Sch_pl",       {"DBEdit5",     "DBEdit33",     "DBEdit53"},    Ctl::Edit,  true,  "Введите счет плательщика",                   "Сч.N  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"NameBank_pl",  {"DBEdit6",     "DBEdit34",     "DBEdit54"},    Ctl::Edit,  true,  "Укажите банк плательщика",                   "Банк плательщика  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"BIK_pl",       {"DBEdit7",     "DBEdit35",     "DBEdit55"},    Ctl::Edit,  true,  "Введите БИК банка плательщика",              "БИК  ",
                     {0, 0, 0},   {"DBEdit7Exit", "DBEdit35Exit", "DBEdit55Exit"}, Check::Bik, nullptr},
    {"SchBank_pl",   {"DBEdit8",     "DBEdit36",     "DBEdit56"},    Ctl::Edit,  true,  "Введите корсчет банка плательщика",          "Сч.N  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"NameBank_pol", {"DBEdit9",     "DBEdit37",     "DBEdit57"},    Ctl::Edit,  true,  "Введите наименование банка получателя",      "Банк получателя  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"BIK_pol",      {"DBEdit10",    "DBEdit38",     "DBEdit58"},    Ctl::Edit,  true,  "Укажите БИК банка получателя",               "БИК  ",
                     {0, 0, 0},   {"DBEdit10Exit", "DBEdit38Exit", "DBEdit58Exit"}, Check::Bik, nullptr},
    {"SchBank_pol",  {"DBEdit11",    "DBEdit39",     "DBEdit59"},    Ctl::Edit,  true,  "Введите корсчет банка получателя",           "Сч.N  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"INN_pol",      {"DBEdit12",    "DBEdit40",     "DBEdit60"},    Ctl::Edit,  true,  "Введите ИНН получателя",                     "ИНН  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"Sch_pol",      {"DBEdit13",    "DBEdit41",     "DBEdit61"},    Ctl::Edit,  true,  "Введите счет получателя",                    "Сч.N  ",
                     {0, 0, 0},   {"DBEdit13Exit", "DBEdit41Exit", "DBEdit61Exit"}, Check::Account, "BIK_pol"},
    {"Name_pol",     {"DBEdit14",    "DBEdit42",     "DBEdit62"},    Ctl::Edit,  true,  "Укажите наименование получателя",            "Получатель   ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"Vid_op",       {"DBEdit15",    "DBEdit43",     "DBEdit63"},    Ctl::Edit,  false, "Вид операции",                               "Вид.оп.  ",
                     {5, 7, 6},   {}, Check::None, nullptr},
    {"Naz_pl",       {"DBEdit16",    "DBEdit44",     "DBEdit64"},    Ctl::Edit,  false, nullptr,                                      "Наз.пл.  ",
                     {6, 8, 7},   {}, Check::None, nullptr},
    {"Kod",          {"DBEdit17",    "DBEdit45",     "DBEdit65"},    Ctl::Edit,  false, nullptr,                                      "Код  ",
                     {7, 9, 8},   {}, Check::None, nullptr},
    {"Ocher",        {"DBEdit18",    "DBEdit46",     "DBEdit66"},    Ctl::Edit,  false, "Очередность платежа",                        "Очер.плат.  ",
                     {8, 10, 9},  {}, Check::None, nullptr},
    {"Sp_pl",        {"DBDateEdit2", "DBDateEdit4",  "DBDateEdit8"}, Ctl::Date,  false, "Укажите дату платежа",                       "Срок плат.  ",
                     {9, 11, 10}, {}, Check::None, nullptr},
    {"Rez",          {"DBEdit19",    "DBEdit47",     "DBEdit67"},    Ctl::Edit,  false, nullptr,                                      "Рез. поле   ",
                     {10, 12, 11}, {}, Check::None, nullptr},
    {"Naz",          {"DBMemo2",     "DBMemo4",      "DBMemo7"},     Ctl::Memo,  false, "Введите назначение платежа",                 "Назначение  ",
                     {12, 14, 13}, {}, Check::None, nullptr},
    {"Uslovie",      {nullptr,       "DBMemo5",      nullptr},       Ctl::Memo,  false, "Сумма прописью ",                            "Условие\nоплаты",
                     {0, 2, 0},   {}, Check::None, nullptr},
    {"Srok",         {nullptr,       "DBEdit48",     "DBEdit68"},    Ctl::Edit,  false, "Укажите сумму платежа числом",               "Срок для\nакцепта",
                     {0, 3, 2},   {}, Check::None, nullptr},
    {"Data_doc",     {nullptr,       "DBDateEdit5",  nullptr},       Ctl::Date,  false, "Укажите дату платежа",                       "Дата отсылки\nдокументов",
                     {0, 15, 0},  {}, Check::None, nullptr},
    {"Data_kar",     {nullptr,       "DBDateEdit6",  "DBDateEdit9"}, Ctl::Date,  false, "Укажите дату платежа",                       "Дата помеще-\nния в картотеку",
                     {0, 16, 15}, {}, Check::None, nullptr},
    {"S_op",         {nullptr,       nullptr,        "DBEdit69"},    Ctl::Edit,  false, "Укажите сумму платежа числом",               "Сумма к оплате",
                     {0, 0, 14},  {nullptr, nullptr, "DBEdit69Exit"}, Check::Amount, "S_opp"},
};
// clang-format on

struct Copy
{
    const char* from; ///< field of the directory row
    const char* to;   ///< field of the document row
};

struct PickEntry
{
    ui::PickGroup group;
    PerKind name;
    const char* caption;
    const char* hint;
    std::array<int, 3> tab;
    PerKind onClick;
    std::vector<Copy> copies; ///< in this order; the copy replaces, never merges
};

// clang-format off
const std::vector<PickEntry> kPicks{
    {ui::PickGroup::Payer,     {"Button4", "Button7", "Button10"}, "Плательщик", "Щелкните для выбора плательщика",
     {3, 5, 4},   {"Button4Click", "Button7Click", "Button10Click"},
     {{"INN_pl", "INN_pl"}, {"Name_pl", "Name_pl"}, {"Sch_pl", "Sch_pl"},
      {"NameBank_pl", "NameBank_pl"}, {"BIK_pl", "BIK_pl"}, {"SchBank_pl", "SchBank_pl"}}},
    {ui::PickGroup::Recipient, {"Button1", "Button5", "Button8"},  "Получатель", "Щелкните для выбора получателя",
     {4, 6, 5},   {"Button1Click", "Button5Click", "Button8Click"},
     {{"BIK_pol", "BIK_pol"}, {"SchBank_pol", "SchBank_pol"}, {"NameBank_pol", "NameBank_pol"},
      {"INN_pol", "INN_pol"}, {"Name_pol", "Name_pol"}, {"Sch_pol", "Sch_pol"}}},
    {ui::PickGroup::Purpose,   {"Button2", "Button6", "Button9"},  "Назначение", "Щелкните для выбора назначения",
     {11, 13, 12}, {"Button2Click", "Button6Click", "Button9Click"},
     {{"Pr_naz", "Naz"}}},
};
// clang-format on

struct KindEntry
{
    int kind;
    int column; ///< column of the per-kind arrays
    const char* page;
    const char* title;    ///< caption of the number
    const char* vidLabel; ///< caption of the way of sending
    const char* insertFailed;
    const char* deleteQuestion;
    // Table event handlers of the kind's table.
    const char* afterInsert;
    const char* afterEdit;
    const char* beforeDelete;
};

// clang-format off
const std::array<KindEntry, 3> kKinds{{
    {1, 0, "p1", "ПЛАТЕЖНОЕ ПОРУЧЕНИЕ N ",                   "Вид оплаты  ",
     "Вставить запись запись не удалось.", "Удалить платежное поручение?",
     "TablPlatAfterInsert",     "TablPlatAfterEdit",     "TablPlatBeforeDelete"},
    {7, 1, "p6", "ПЛАТЕЖНОЕ ТРЕБОВАНИЕ N ",                  "Вид платежа  ",
     "Вставить запись не удалось.",        "Удалить платежное требование?",
     "TableTrebAfterInsert",    "TableTrebAfterEdit",    "TableTrebBeforeDelete"},
    {8, 2, "p7", "ПЛАТЕЖНОЕ \nТРЕБОВАНИЕ- ПОРУЧЕНИЕ N ",      "Вид оплаты  ",
     "Вставить запись не удалось.",        "Удалить платежное требование-поручение?",
     "TableTrebPorAfterInsert", "TableTrebPorAfterEdit", "TableTrebPorBeforeDelete"},
}};
// clang-format on

const QStringList kWaysOfSending{QStringLiteral("почтой"), QStringLiteral("телеграфом"),
                                 QStringLiteral("электронно")};

const char* const kWayDefault = "электронно";
const char* const kAmountError = "Ошибка при вводе суммы.";
const char* const kBikError = "Бик должен содержать 9 знаков.";
const char* const kAccountError = "Счет получателя введен не правильно.";
const char* const kDuplicateFailed = "Продублировать запись не удалось.";
const char* const kEditFailed = "Запись не перешла в режим редактирования.";
const char* const kSaveFailed = "Запись не сохранена.";
const char* const kDeleteAllQuestion = "Будут уничтожены все данные. Продолжить?";

namespace {

const KindEntry& kindEntry(int kind)
{
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return k;
    throw std::invalid_argument("DocPage: unknown document kind");
}

std::string utf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

/// Runs `operation`; a failure of it shows `message` in the error box instead of the engine's
/// text. A silent abort passes through.
template <class F> void wrapped(ui::Dialogs& dialogs, const char* message, F&& operation)
{
    try {
        operation();
    } catch (const store::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        dialogs.error(QString::fromUtf8(message));
    }
}

QFrame* line(QFrame::Shape shape)
{
    auto* f = new QFrame;
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QLabel* caption(const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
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

void DocPage::compact(QWidget* w) const
{
    // The form has many rows: single-line controls a little lower than the style's default,
    // memos from two lines, date boxes wide enough for the whole date.
    const QFontMetrics fm(font());
    const int line = fm.height() + 6;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->setMinimumHeight(fm.lineSpacing() * 2 + 8);
    } else if (auto* date = qobject_cast<ui::DateEdit*>(w)) {
        date->setFixedHeight(line);
        date->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00.00.0000")) +
                              date->calendarButton()->sizeHint().width() + 10);
    } else {
        w->setFixedHeight(line);
    }
}

void DocPage::buildLayout()
{
    auto ctl = [this](const char* field) { return control(QString::fromUtf8(field)); };
    auto label = [](const char* field) -> const char* {
        for (const auto& f : kFields)
            if (qstrcmp(f.field, field) == 0)
                return f.label;
        return "";
    };
    auto button = [this](ui::PickGroup g) -> QPushButton* {
        for (const auto& p : kPicks)
            if (p.group == g)
                return buttons_.value(&p);
        return nullptr;
    };
    const bool demand = kind_->kind == 7;
    const bool demandOrder = kind_->kind == 8;

    // Columns: 0 left caption, 1 left field, 2 the vertical line, 3 right caption, 4 right field,
    // 5 second right caption, 6 second right field.
    auto* g = new QGridLayout(this);
    g->setContentsMargins(6, 3, 6, 3);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(1);
    g->setColumnStretch(1, 5);
    g->setColumnStretch(4, 1);
    g->setColumnStretch(6, 1);
    int row = 0;
    auto hline = [&] { g->addWidget(line(QFrame::HLine), row++, 0, 1, 7); };
    auto vline = [&](int from, int rows) { g->addWidget(line(QFrame::VLine), from, 2, rows, 1); };
    auto right = [&](int r, const char* field) {
        g->addWidget(caption(label(field)), r, 3);
        g->addWidget(ctl(field), r, 4, 1, 3);
    };
    auto captionWith = [](QLabel* l, QWidget* w) {
        auto* box = new QHBoxLayout;
        box->setSpacing(6);
        box->addWidget(l);
        box->addWidget(w);
        box->addStretch(1);
        return box;
    };

    // 1. Title and number, date, way of sending.
    {
        auto* box = new QHBoxLayout;
        box->setSpacing(3);
        auto* title = caption(kind_->title);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        box->addWidget(title);
        ctl("N_pp")->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 6 + 12);
        box->addWidget(ctl("N_pp"));
        box->addSpacing(6);
        box->addWidget(caption(label("Data")));
        box->addWidget(ctl("Data"));
        box->addSpacing(6);
        box->addWidget(caption(kind_->vidLabel));
        vid_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        vid_->setMinimumContentsLength(8);
        box->addWidget(vid_, 1);
        g->addLayout(box, row++, 0, 1, 7);
    }
    hline();

    // Demands: condition of payment and term for acceptance.
    if (demand) {
        g->addWidget(caption(label("Uslovie")), row, 0);
        g->addWidget(ctl("Uslovie"), row, 1);
        vline(row, 1);
        right(row, "Srok");
        g->setRowStretch(row, 1);
        ++row;
        hline();
    }

    // 2. Amount in words.
    {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        box->addWidget(caption("Сумма  "));
        box->addWidget(caption("прописью  "));
        box->addStretch(1);
        g->addLayout(box, row, 0);
        if (demandOrder) {
            g->addWidget(ctl("S_p"), row, 1);
            vline(row, 1);
            g->addWidget(caption(label("Srok")), row, 3, Qt::AlignTop);
            g->addWidget(ctl("Srok"), row, 4, 1, 3, Qt::AlignTop);
        } else {
            g->addWidget(ctl("S_p"), row, 1, 1, 6);
        }
        g->setRowStretch(row, 1);
        ++row;
    }
    hline();

    // 3. Payer.
    {
        const int top = row;
        g->addWidget(caption(label("INN_pl")), row, 0);
        g->addWidget(ctl("INN_pl"), row, 1);
        right(row, "S");
        ++row;
        g->addWidget(ctl("Name_pl"), row, 0, 1, 2);
        right(row, "Sch_pl");
        ++row;
        g->addLayout(captionWith(caption(label("Name_pl")), button(ui::PickGroup::Payer)), row, 0,
                     1, 2);
        ++row;
        vline(top, row - top);
    }
    hline();

    // 4. Payer's bank.
    {
        const int top = row;
        g->addWidget(ctl("NameBank_pl"), row, 0, 1, 2);
        right(row, "BIK_pl");
        ++row;
        g->addWidget(caption(label("NameBank_pl")), row, 0, 1, 2);
        right(row, "SchBank_pl");
        ++row;
        vline(top, row - top);
    }
    hline();

    // 5. Recipient's bank.
    {
        const int top = row;
        g->addWidget(ctl("NameBank_pol"), row, 0, 1, 2);
        right(row, "BIK_pol");
        ++row;
        g->addLayout(captionWith(caption(label("NameBank_pol")), button(ui::PickGroup::Recipient)),
                     row, 0, 1, 2);
        right(row, "SchBank_pol");
        ++row;
        vline(top, row - top);
    }
    hline();

    // 6. Recipient, with the codes grid on the right.
    {
        const int top = row;
        g->addWidget(caption(label("INN_pol")), row, 0);
        g->addWidget(ctl("INN_pol"), row, 1);
        right(row, "Sch_pol");
        ++row;
        g->addWidget(ctl("Name_pol"), row, 0, 2, 2);
        const char* codes[3][2] = {{"Vid_op", "Ocher"}, {"Naz_pl", "Sp_pl"}, {"Kod", "Rez"}};
        for (int i = 0; i < 3; ++i) {
            g->addWidget(caption(label(codes[i][0])), row + i, 3);
            g->addWidget(ctl(codes[i][0]), row + i, 4);
            g->addWidget(caption(label(codes[i][1])), row + i, 5);
            g->addWidget(ctl(codes[i][1]), row + i, 6);
        }
        g->addWidget(caption(label("Name_pol")), row + 2, 0, 1, 2);
        row += 3;
        vline(top, row - top);
    }
    hline();

    // 7. Purpose.
    {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(caption(label("Naz")));
        box->addWidget(button(ui::PickGroup::Purpose));
        box->addStretch(1);
        if (demand) {
            // A shorter memo, the two dates of the demand to its right. The dates stand in a
            // block of their own at the top of the row, so that the memo grows with the window.
            auto* dates = new QGridLayout;
            dates->setContentsMargins(0, 0, 0, 0);
            dates->setHorizontalSpacing(g->horizontalSpacing());
            dates->setVerticalSpacing(g->verticalSpacing());
            int line = 0;
            for (const char* f : {"Data_doc", "Data_kar"}) {
                dates->addWidget(caption(label(f)), line, 0);
                dates->addWidget(ctl(f), line, 1);
                ++line;
            }
            dates->setColumnStretch(0, 1);
            dates->setRowStretch(line, 1);
            g->addLayout(box, row, 0);
            g->addWidget(ctl("Naz"), row, 1);
            vline(row, 1);
            g->addLayout(dates, row, 3, 1, 4);
            g->setRowStretch(row, 2);
            ++row;
        } else {
            g->addLayout(box, row, 0);
            g->addWidget(ctl("Naz"), row, 1, 1, 6);
            g->setRowStretch(row, demandOrder ? 2 : 3);
            ++row;
        }
    }

    // Demand-orders: the amount to pay and the date of placing in the card file.
    if (demandOrder) {
        hline();
        g->addLayout(captionWith(caption(label("S_op")), ctl("S_op")), row, 0, 1, 2);
        vline(row, 1);
        g->addWidget(caption(label("Data_kar")), row, 3, 1, 3);
        g->addWidget(ctl("Data_kar"), row, 6);
        ++row;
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
    t.setInteger(QStringLiteral("N_pp"), ctx_.globals->lastNumber + 1);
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
        table_->setInteger(QStringLiteral("N_pp"), lastNumber + 1);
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
        // The table goes back to shared use at once, so that the page keeps working; the
        // failure itself still reaches the error box.
        const std::exception_ptr failure = std::current_exception();
        try {
            reopenShared(index, mark);
        } catch (...) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                ctx_.dialogs->error(QString::fromUtf8(e.what()));
            }
            throw;
        }
        throw;
    }
    table_->close();
    table_->setExclusive(false);
    table_->open();
    table_->setIndex(index);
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
    checking_ = true;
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
        case Check::None:
            break;
        }
    });
    checking_ = false;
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
    const std::optional<double> value = rules::ParseAmount(utf8(text));
    auto reject = [&] {
        ctx_.dialogs->warning(QString::fromUtf8(kAmountError));
        refocus(amount);
    };
    if (!value) {
        reject();
        return;
    }
    const QString wordsField = QString::fromUtf8(entry.other);
    auto* memo = qobject_cast<ui::DbMemo*>(control(wordsField));
    if (memo)
        memo->clearText();
    std::string words;
    try {
        words = rules::SumInWords(*value);
    } catch (const rules::AmountOutOfRange&) {
        // No words for it (10^12 and more, or below a hundredth of a kopeck): a typing error.
        reject();
        return;
    }
    if (memo)
        memo->addLine(QString::fromStdString(words));
    else
        table_->setText(wordsField, QString::fromStdString(words));
}

void DocPage::bikExit(const FieldEntry& entry)
{
    auto* edit = qobject_cast<QLineEdit*>(control(QString::fromUtf8(entry.field)));
    if (rules::Utf8Length(rules::Trim(utf8(edit->text()))) != 9)
        ctx_.dialogs->information(QString::fromUtf8(kBikError));
}

void DocPage::accountExit(const FieldEntry& entry)
{
    auto* account = qobject_cast<QLineEdit*>(control(QString::fromUtf8(entry.field)));
    auto* bik = qobject_cast<QLineEdit*>(control(QString::fromUtf8(entry.other)));
    const std::string typed = rules::Trim(utf8(account->text()));
    if (rules::CheckAccountKey(rules::Trim(utf8(bik->text())), typed) != typed)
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
