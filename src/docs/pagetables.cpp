/*
 * Holds the constant tables in which the three kinds of document differ, and two lookups over
 * them. A kind number leads through kindEntry to a row of kKinds, and the column of that row picks
 * the element of each per-kind array in kFields and kPicks. Where a control's name is nullptr, the
 * kind has no such field, and its Tab position is 0. Fields and pick buttons share one Tab
 * sequence per column: in p1 the amount S is 2, the payer button 3, the recipient button 4 and
 * Vid_op 5. Adding a stop therefore means renumbering in both tables.
 */
#include "pagetables.h"

#include <QByteArray>
#include <stdexcept>

namespace docs {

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
                     {0, 0, 0},   {"DBEdit2Exit", "DBEdit30Exit", "DBEdit50Exit"}, Check::Inn, "ИНН плательщика"},
    {"KPP_pl",       {"DBEdit70",    "DBEdit71",     "DBEdit72"},    Ctl::Edit,  true,  "Введите КПП плательщика",                    "КПП  ",
                     {0, 0, 0},   {"DBEdit70Exit", "DBEdit71Exit", "DBEdit72Exit"}, Check::Kpp, "КПП плательщика"},
    {"Name_pl",      {"DBEdit3",     "DBEdit31",     "DBEdit51"},    Ctl::Edit,  true,  "Укажите наименование плательщика ",          "Плательщик  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"S",            {"DBEdit4",     "DBEdit32",     "DBEdit52"},    Ctl::Edit,  false, "Укажите сумму платежа числом",               "Сумма  ",
                     {2, 4, 3},   {"DBEdit4Exit", "DBEdit32Exit", "DBEdit52Exit"}, Check::Amount, "S_p"},
    {"Sch_pl",       {"DBEdit5",     "DBEdit33",     "DBEdit53"},    Ctl::Edit,  true,  "Введите счет плательщика",                   "Сч.N  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"NameBank_pl",  {"DBEdit6",     "DBEdit34",     "DBEdit54"},    Ctl::Edit,  true,  "Укажите банк плательщика",                   "Банк плательщика  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"BIK_pl",       {"DBEdit7",     "DBEdit35",     "DBEdit55"},    Ctl::Edit,  true,  "Введите БИК банка плательщика",              "БИК  ",
                     {0, 0, 0},   {"DBEdit7Exit", "DBEdit35Exit", "DBEdit55Exit"}, Check::Bik, nullptr,
                     {"NameBank_pl", "SchBank_pl"}},
    {"SchBank_pl",   {"DBEdit8",     "DBEdit36",     "DBEdit56"},    Ctl::Edit,  true,  "Введите корсчет банка плательщика",          "Сч.N  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"NameBank_pol", {"DBEdit9",     "DBEdit37",     "DBEdit57"},    Ctl::Edit,  true,  "Введите наименование банка получателя",      "Банк получателя  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"BIK_pol",      {"DBEdit10",    "DBEdit38",     "DBEdit58"},    Ctl::Edit,  true,  "Укажите БИК банка получателя",               "БИК  ",
                     {0, 0, 0},   {"DBEdit10Exit", "DBEdit38Exit", "DBEdit58Exit"}, Check::Bik, nullptr,
                     {"NameBank_pol", "SchBank_pol"}},
    {"SchBank_pol",  {"DBEdit11",    "DBEdit39",     "DBEdit59"},    Ctl::Edit,  true,  "Введите корсчет банка получателя",           "Сч.N  ",
                     {0, 0, 0},   {}, Check::None, nullptr},
    {"INN_pol",      {"DBEdit12",    "DBEdit40",     "DBEdit60"},    Ctl::Edit,  true,  "Введите ИНН получателя",                     "ИНН  ",
                     {0, 0, 0},   {"DBEdit12Exit", "DBEdit40Exit", "DBEdit60Exit"}, Check::Inn, "ИНН получателя"},
    {"KPP_pol",      {"DBEdit73",    "DBEdit74",     "DBEdit75"},    Ctl::Edit,  true,  "Введите КПП получателя",                     "КПП  ",
                     {0, 0, 0},   {"DBEdit73Exit", "DBEdit74Exit", "DBEdit75Exit"}, Check::Kpp, "КПП получателя"},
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
    // The budget fields of a tax payment, in the order of the form's row under the recipient.
    {"Status",       {"DBEdit76",    nullptr,        nullptr},       Ctl::Edit,  false, "Статус плательщика (поле 101): 01 организация, 02 налоговый агент, 13 физическое лицо; пусто, если платеж не в бюджет", "101  ",
                     {11, 0, 0},  {}, Check::None, nullptr},
    {"KBK",          {"DBEdit77",    nullptr,        nullptr},       Ctl::Edit,  false, "Код бюджетной классификации (поле 104), 20 знаков", "КБК  ",
                     {12, 0, 0},  {}, Check::None, nullptr},
    {"OKTMO",        {"DBEdit78",    nullptr,        nullptr},       Ctl::Edit,  false, "Код ОКТМО (поле 105): 8 или 11 цифр или 0",  "ОКТМО  ",
                     {13, 0, 0},  {}, Check::None, nullptr},
    {"Osn",          {"DBEdit79",    nullptr,        nullptr},       Ctl::Edit,  false, "Основание платежа (поле 106): ТП, ЗД, ТР, ... или 0", "106  ",
                     {14, 0, 0},  {}, Check::None, nullptr},
    {"Period",       {"DBEdit80",    nullptr,        nullptr},       Ctl::Edit,  false, "Налоговый период (поле 107): МС.02.2026, КВ.01.2026, ГД.00.2026 или 0", "107  ",
                     {15, 0, 0},  {}, Check::None, nullptr},
    {"NumDoc",       {"DBEdit81",    nullptr,        nullptr},       Ctl::Edit,  false, "Номер документа-основания (поле 108) или 0", "108  ",
                     {16, 0, 0},  {}, Check::None, nullptr},
    {"DateDoc",      {"DBEdit82",    nullptr,        nullptr},       Ctl::Edit,  false, "Дата документа-основания (поле 109), ДД.ММ.ГГГГ, или 0", "109  ",
                     {17, 0, 0},  {}, Check::None, nullptr},
    {"TypePl",       {"DBEdit83",    nullptr,        nullptr},       Ctl::Edit,  false, "Тип платежа (поле 110)",                     "110  ",
                     {18, 0, 0},  {}, Check::None, nullptr},
    {"Naz",          {"DBMemo2",     "DBMemo4",      "DBMemo7"},     Ctl::Memo,  false, "Введите назначение платежа",                 "Назначение  ",
                     {20, 14, 13}, {}, Check::None, nullptr},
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

// clang-format off
const std::vector<PickEntry> kPicks{
    {ui::PickGroup::Payer,     {"Button4", "Button7", "Button10"}, "Плательщик", "Щелкните для выбора плательщика",
     {3, 5, 4},   {"Button4Click", "Button7Click", "Button10Click"},
     {{"INN_pl", "INN_pl"}, {"KPP_pl", "KPP_pl"}, {"Name_pl", "Name_pl"}, {"Sch_pl", "Sch_pl"},
      {"NameBank_pl", "NameBank_pl"}, {"BIK_pl", "BIK_pl"}, {"SchBank_pl", "SchBank_pl"}}},
    {ui::PickGroup::Recipient, {"Button1", "Button5", "Button8"},  "Получатель", "Щелкните для выбора получателя",
     {4, 6, 5},   {"Button1Click", "Button5Click", "Button8Click"},
     {{"BIK_pol", "BIK_pol"}, {"SchBank_pol", "SchBank_pol"}, {"NameBank_pol", "NameBank_pol"},
      {"INN_pol", "INN_pol"}, {"KPP_pol", "KPP_pol"}, {"Name_pol", "Name_pol"},
      {"Sch_pol", "Sch_pol"}}},
    {ui::PickGroup::Purpose,   {"Button2", "Button6", "Button9"},  "Назначение", "Щелкните для выбора назначения",
     {19, 13, 12}, {"Button2Click", "Button6Click", "Button9Click"},
     {{"Pr_naz", "Naz"}}},
};
// clang-format on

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

// Maps a kind number to its row of kKinds. The kind is neither a row index nor a column: 1, 7 and
// 8 have the columns 0, 1 and 2, so kind 7 yields the row with page "p6" and column 1, and it is
// this column that indexes name, tab and onExit. The result refers to the constant table itself
// and not to a copy, so the reference stays valid after the call and two calls with one kind give
// the same object.
const KindEntry& kindEntry(int kind)
{
    // The search goes by the kind member and not by position, so the order of the rows does not
    // matter to it. The column stored in a row does matter, since it has to agree with the order
    // p1, p6, p7 of the per-kind arrays. For kind 8 the loop passes the rows of 1 and 7 and
    // returns the third, whose column is 2. Kinds have to stay unique: of two rows with one
    // number, the second would not be reached.
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return k;
    // A reference has to name a real row, so there is no empty result to hand back, and falling
    // back to some row would give a page the controls and handlers of another kind. Take care not
    // to pass a column in place of a kind: 0 and 2 end here with the exception, but 1 is itself a
    // kind and quietly yields the payment order, column 0. A fourth kind takes more than a row in
    // kKinds, because PerKind and the tab arrays have exactly three elements.
    throw std::invalid_argument("DocPage: unknown document kind");
}

// Finds a caption by the name of the data field, not of a control: "KBK" gives "КБК  ", while
// "DBEdit77" matches no row. The trailing spaces belong to the table's text and are not trimmed
// here. A caption that is found is a string literal, so the caller neither frees nor changes it.
// kFields is a vector filled at program start, so the initializer of a static object in another
// source file must not rely on this function.
const char* fieldLabel(const char* field)
{
    // qstrcmp compares the characters; a plain == would compare addresses, and equal names held in
    // different buffers could fail to match. The match is exact and case-sensitive, which matters
    // for names that begin alike: "Naz" must not hit "Naz_pl", nor "S" hit "S_p", nor "Data" hit
    // "Data_doc". The scan stops at the first match, so a field needs a single row in kFields; a
    // second one would be ignored here.
    for (const auto& f : kFields)
        if (qstrcmp(f.field, field) == 0)
            return f.label;
    // Reached when no row carries the name, for example a misspelt one, or "Pr_naz", which kPicks
    // copies from a directory row and which is not a field in kFields. Unlike kindEntry, the
    // function does not throw, so a wrong name shows up as an absent caption and not as an error.
    // Compare the spelling with kFields when adding a call.
    return "";
}

} // namespace docs
