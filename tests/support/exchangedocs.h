#pragma once
// Documents for the tests of the bank exchange file: one that passes every check, to vary.

#include <exchange/format.h>
#include <rules/account_key.h>
#include <store/dockinds.h>
#include <store/table.h>
#include <vector>

namespace testsupport::exchangedocs {

inline QString keyed(const char* bik, const char* account)
{
    return QString::fromStdString(rules::CheckAccountKey(bik, account));
}

inline QString keyedCorr(const char* bik, const char* account)
{
    std::string centre(bik);
    centre.replace(6, 3, "000");
    return QString::fromStdString(rules::CheckAccountKey(centre, account));
}

inline const QString kPayerAccount = keyed("044525101", "40702810000000001234");

/// A document of `kind` that passes every check; `number`, `date` and `amount` vary it.
inline exchange::Document validDocument(int kind, int number, const QString& date,
                                        const QString& amount)
{
    exchange::Document d;
    d.kind = kind;
    auto& f = d.fields;
    f["N_pp"] = QString::number(number);
    f["Data"] = date;
    f["S"] = amount;
    f["Vid"] = "электронно";
    f["INN_pl"] = "7707083893";
    f["Name_pl"] = "ООО \"Северный ветер\"";
    f["Sch_pl"] = kPayerAccount;
    f["NameBank_pl"] = "ПАО «Банк Северный», г. Москва";
    f["BIK_pl"] = "044525101";
    f["SchBank_pl"] = keyedCorr("044525101", "30101810000000000101");
    f["INN_pol"] = "7704123450";
    f["Name_pol"] = "АО \"Волгаэнергосбыт\"";
    f["Sch_pol"] = keyed("043601207", "40702810000000000450");
    f["NameBank_pol"] = "АО «Волжский кредит», г. Самара";
    f["BIK_pol"] = "043601207";
    f["SchBank_pol"] = keyedCorr("043601207", "30101810000000000207");
    f["Vid_op"] = kind == 1 ? "01" : "02";
    f["Naz_pl"] = "1";
    f["Ocher"] = "5";
    f["Naz"] = "Оплата электроэнергии по договору № 118-Э. В т.ч. НДС 20%";
    if (kind == 1) {
        f["Kod"] = "0";
        f["Sp_pl"] = "";
    } else {
        f["Uslovie"] = "1\nс акцептом";
        f["Srok"] = "5";
        f["Data_doc"] = "18.12.2026";
        f["Sp_pl"] = "30.12.2026";
    }
    return d;
}

/// The document with its bank names in quotes that code page 866 has.
inline exchange::Document dosSafe(exchange::Document d)
{
    for (const char* f : {"NameBank_pl", "NameBank_pol"})
        d.fields[f].replace("«", "\"").replace("»", "\"");
    return d;
}

/// Stores the documents' fields, those the tables have, as they are, in the tables of `dir`.
inline void storeDocuments(const QString& dir, const std::vector<exchange::Document>& docs)
{
    for (const auto& d : docs) {
        store::Table t(store::docKindDef(d.kind)->table);
        t.setDirectory(dir);
        t.open();
        t.insert();
        for (std::size_t f = 0; f < exchange::kFieldCount; ++f) {
            const QString name = QLatin1String(exchange::fieldName(exchange::Field(f)));
            if (t.hasField(name) && !d[exchange::Field(f)].isEmpty())
                t.setText(name, d[exchange::Field(f)]);
        }
        t.post();
    }
}

} // namespace testsupport::exchangedocs
