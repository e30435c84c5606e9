/*
 * Fills a data directory with sample payers, recipients and payment purposes, and with a small BIK
 * directory when the file for one exists. The samples are constant tables whose account and ИНН
 * literals pass through the rules functions as each row is built, so they can be edited without
 * working out control digits by hand. Payers and recipients name their bank by its index in one
 * shared list, which supplies the BIK, the bank name and the correspondent account. The three
 * plain tables are opened, filled and closed in turn; the BIK directory comes last, through a
 * replacement that ends in a commit.
 */
#include "demorows.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <rules/account_key.h>
#include <rules/requisites.h>
#include <store/replacement.h>
#include <store/schema.h>
#include <store/table.h>

namespace demo {

using store::Replacement;
using store::Table;
using store::tableDef;
using store::TableId;

namespace {

// The account with its control key put right for the bank's BIK.
QString keyed(const char* bik, const char* account)
{
    return QString::fromStdString(rules::CheckAccountKey(bik, account));
}

// A correspondent account is keyed with the digits of the clearing centre: "0" and BIK positions
// 5 and 6.
QString keyedCorr(const char* bik, const char* account)
{
    std::string centre(bik);
    // Blanks the last three digits, so 044525101 becomes 044525000 and banks that differ only
    // there share one centre. replace() throws std::out_of_range for a BIK shorter than six
    // characters.
    centre.replace(6, 3, "000");
    return QString::fromStdString(rules::CheckAccountKey(centre, account));
}

// The ИНН with its control digits put right.
QString innOf(const char* inn)
{
    // An ИНН of 10 digits ends in one control digit and one of 12 digits in two, so only the tail
    // of a literal can differ from the result.
    return QString::fromStdString(rules::InnWithControl(inn));
}

struct Bank
{
    const char* name;
    const char* bik;
    const char* corr;
};

// Payers and recipients refer to these rows by position, so add new banks at the end: inserting
// one earlier would move accounts to another BIK.
const Bank kBanks[] = {
    {"ПАО «Банк Северный», г. Москва", "044525101", "30101810000000000101"},
    {"АО «Волжский кредит», г. Самара", "043601207", "30101810000000000207"},
    {"ПАО «Уральский расчётный банк», г. Екатеринбург", "046577314", "30101810000000000314"},
    // A treasury, as the directory below lists it: its "correspondent" account is the single
    // treasury account.
    {"ОТДЕЛЕНИЕ САМАРА БАНКА РОССИИ//УФК по Самарской области, г. Самара", "013601205",
     "40102810545370000036"},
};

// The BIK directory of the demo: the banks above as the directory lists them, with a treasury,
// a deleted and a restricted participant to try the warnings with.
struct DirectoryBank
{
    const char* bik;
    const char* name;
    const char* nnp;
    const char* ptType;
    const char* account; ///< keyed below; "" none
    // The account is stored as written, without going through keyedCorr().
    bool treasury;
    const char* deleted;    ///< date it left, "" active
    const char* restricted; ///< "CODE date", "" none
};

// Nothing links these rows to kBanks: a BIK, name or account changed there has to be changed here
// too.
const DirectoryBank kDirectory[] = {
    {"044525101", "ПАО «Банк Северный»", "Москва", "20", "30101810000000000101", false, "", ""},
    {"043601207", "АО «Волжский кредит»", "Самара", "20", "30101810000000000207", false, "", ""},
    {"046577314", "ПАО «Уральский расчётный банк»", "Екатеринбург", "20", "30101810000000000314",
     false, "", ""},
    {"044525122", "Филиал «Столичный» ПАО «Уральский расчётный банк»", "Москва", "30",
     "30101810000000000122", false, "", ""},
    {"013601205", "ОТДЕЛЕНИЕ САМАРА БАНКА РОССИИ//УФК по Самарской области", "Самара", "52",
     "40102810545370000036", true, "", ""},
    {"044525777", "АО «Прежний банк»", "Москва", "20", "", false, "2026-03-02", ""},
    {"046577555", "ООО «Банк Исетский»", "Екатеринбург", "20", "30101810000000000555", false, "",
     "LWRS 2026-11-20"},
};

void post(Table& t, std::initializer_list<std::pair<const char*, QString>> values)
{
    // Fields are set between insert() and post(), by name, so their order in the list does not
    // matter.
    t.insert();
    for (const auto& [field, value] : values)
        t.setText(QLatin1String(field), value);
    t.post();
}

} // namespace

void addRows(const QString& dir)
{
    Table firma(TableId::Firma);
    firma.setDirectory(dir);
    firma.open();
    struct Payer
    {
        const char* name;
        const char* inn;
        const char* kpp;
        const char* account;
        // Index into kBanks, used without a range check.
        int bank;
    };
    const Payer payers[] = {
        {"ООО \"Северный ветер\"", "7701234560", "770101001", "40702810000000001234", 0},
        {"ИП Кузнецова Анна Сергеевна", "631204567891", "", "40802810000000000077", 1},
        {"АО \"Уралтехснаб\"", "6658123456", "665801001", "40702810000000004521", 2},
    };
    for (const auto& p : payers) {
        const Bank& b = kBanks[p.bank];
        // The account is keyed with the BIK stored beside it, so both must come from the same
        // bank. Names hold Cyrillic and are read as UTF-8; the codes are plain digits, for which
        // Latin-1 is enough.
        post(firma, {{"Name_pl", QString::fromUtf8(p.name)},
                     {"INN_pl", innOf(p.inn)},
                     {"KPP_pl", QString::fromLatin1(p.kpp)},
                     {"Sch_pl", keyed(b.bik, p.account)},
                     {"NameBank_pl", QString::fromUtf8(b.name)},
                     {"BIK_pl", QString::fromLatin1(b.bik)},
                     {"SchBank_pl", keyedCorr(b.bik, b.corr)}});
    }
    firma.close();

    Table pol(TableId::Pol);
    pol.setDirectory(dir);
    pol.open();
    struct Recipient
    {
        const char* name;
        const char* note;
        const char* inn;
        const char* kpp;
        const char* account;
        int bank;
    };
    // Index 3 is the treasury in kBanks, used by the tax payment alone; the others use banks 0 to
    // 2.
    const Recipient recipients[] = {
        {"ООО \"Техноком\"", "Поставщик оргтехники", "7728456123", "772801001",
         "40702810000000003388", 0},
        {"АО \"Волгаэнергосбыт\"", "Электроэнергия, договор № 118-Э", "6316098765", "631601001",
         "40702810000000000450", 1},
        {"ИП Смирнов Олег Петрович", "Аренда склада", "631987654321", "", "40802810000000000912",
         1},
        {"ООО \"Медиа-Сервис\"", "Реклама и полиграфия", "6671234987", "667101001",
         "40702810000000007001", 2},
        {"ГУП \"Городской водоканал\"", "Водоснабжение офиса", "7705001122", "770501001",
         "40602810000000000015", 0},
        {"ООО \"Альфа-Трейд\"", "Канцелярские товары", "6658765432", "665801001",
         "40702810000000002600", 2},
        // The single tax payment: КБК 18201061201010000510, status 01 (02 for a tax agent).
        {"Казначейство России (ФНС России)", "Единый налоговый платеж", "7727406020", "770801001",
         "03100643000000018500", 3},
    };
    for (const auto& r : recipients) {
        const Bank& b = kBanks[r.bank];
        post(pol, {{"Name_pol", QString::fromUtf8(r.name)},
                   {"Prim", QString::fromUtf8(r.note)},
                   {"Sch_pol", keyed(b.bik, r.account)},
                   {"INN_pol", innOf(r.inn)},
                   {"KPP_pol", QString::fromLatin1(r.kpp)},
                   {"BIK_pol", QString::fromLatin1(b.bik)},
                   {"NameBank_pol", QString::fromUtf8(b.name)},
                   {"SchBank_pol", keyedCorr(b.bik, b.corr)}});
    }
    pol.close();

    Table nazn(TableId::Nazn);
    nazn.setDirectory(dir);
    nazn.open();
    const char* const purposes[] = {
        "Оплата по счёту № 45 от 12.01.2026 за канцелярские товары. В т.ч. НДС 20%",
        "Аренда складского помещения за январь 2026 г. по договору № 7-А. НДС не облагается",
        "Оплата электроэнергии по договору № 118-Э. В т.ч. НДС 20%",
        "Предоплата за оргтехнику по счёту № 312 от 20.01.2026. В т.ч. НДС 20%",
        "Оплата услуг водоснабжения за декабрь 2025 г. В т.ч. НДС 20%",
        "Оплата рекламных услуг по договору № 19/26. НДС не облагается",
    };
    for (const char* p : purposes)
        post(nazn, {{"Pr_naz", QString::fromUtf8(p)}});
    nazn.close();

    // Without the file the BIK directory is skipped silently, and the rows posted above stay.
    if (!QFileInfo::exists(QDir(dir).filePath(QLatin1String(tableDef(TableId::Banks).file))))
        return;
    Replacement banks(dir, TableId::Banks, 3000);
    const QDate edDate(2026, 12, 18);
    for (const auto& b : kDirectory) {
        // The missing account is tested first, so that neither a treasury nor a keyed account is
        // made from nothing.
        const QString account = !*b.account  ? QString()
                                : b.treasury ? QString::fromLatin1(b.account)
                                             : keyedCorr(b.bik, b.account);
        // "LWRS 2026-11-20" splits into a code and a date. Text that does not give exactly two
        // parts counts as no restriction, so a second space would drop it.
        const QStringList restriction = QString::fromLatin1(b.restricted).split(u' ');
        const bool restricted = restriction.size() == 2;
        // Values go by position here, not by field name as in post(), so leaving one out shifts
        // all that follow. A leaving date selects PSDL, as for 044525777 with 2026-03-02; without
        // one the row gets PSAC and an invalid QDate.
        banks.add({QString::fromLatin1(b.bik), QString::fromUtf8(b.name), QStringLiteral("г"),
                   QString::fromUtf8(b.nnp), account, QString::fromLatin1(b.ptType),
                   QString::fromLatin1(*b.deleted ? "PSDL" : "PSAC"), QDate(2018, 1, 1),
                   QDate::fromString(QString::fromLatin1(b.deleted), Qt::ISODate),
                   restricted ? restriction[0] : QString(),
                   restricted ? QDate::fromString(restriction[1], Qt::ISODate) : QDate(), edDate});
    }
    // Reached only after every row has been added; an exception in the loop leaves the function
    // before it.
    banks.commit();
}

} // namespace demo
