/*
 * Builds the field maps that feed the print forms and runs a report so that a test can inspect its
 * layout. documentRow is the base: demandRow and demandOrderRow copy it, then overwrite or add
 * keys, while payerRow and recipientRow build smaller rows of their own. A test puts such rows
 * behind a report and passes the report to record, which returns the Recording by value.
 */
#pragma once
// Sample rows and helpers shared by the print tests.

#include <QDate>
#include <QVariantMap>
#include <print/forms.h>
#include <print/memorydataset.h>
#include <print/renderer.h>

namespace printtest {

/// A payment order (and the common part of the demands) whose every text fits its box.
inline QVariantMap documentRow()
{
    // Types are mixed on purpose of the fields: N is an int, Data a QDate, S is text with a point.
    // Sp_pl is present but holds a null QVariant.
    return {
        {"N", 7},
        {"N_pp", "42"},
        {"Data", QDate(2001, 3, 5)},
        {"Vid", "электронно"},
        {"S_p", "Одна тысяча двести тридцать четыре рубля 50 копеек"},
        {"INN_pl", "7701234567"},
        {"Name_pl", "ООО \"Ромашка\""},
        {"S", "1234.50"},
        {"Sch_pl", "40702810400000000001"},
        {"NameBank_pl", "АКБ \"Надежный\" г. Москва"},
        {"BIK_pl", "044525225"},
        {"SchBank_pl", "30101810400000000225"},
        {"BIK_pol", "044583001"},
        {"SchBank_pol", "30101810500000000001"},
        {"NameBank_pol", "Банк получателя г. Тверь"},
        {"INN_pol", "6901000001"},
        {"Name_pol", "ЗАО \"Василек\""},
        {"Sch_pol", "40702810900000000002"},
        {"Vid_op", "01"},
        {"Naz_pl", "11"},
        {"Kod", "5"},
        {"Sp_pl", QVariant()},
        {"Ocher", "6"},
        {"Naz", "Оплата по счету № 15 от 01.03.2001"},
        {"Rez", "р"},
        {"KPP_pl", "770101001"},
        {"KPP_pol", "690101001"},
        {"Status", "01"},
        {"KBK", "18201061201010000510"},
        {"OKTMO", "45382000"},
        {"Osn", "ТП"},
        {"Period", "МС.02.2026"},
        {"NumDoc", "0"},
        {"DateDoc", "0"},
        {"TypePl", ""},
    };
}

inline QVariantMap demandRow()
{
    QVariantMap r = documentRow();
    r["S"] = "500";
    r["Uslovie"] = "Без акцепта";
    r["Srok"] = "5";
    r["Data_doc"] = QDate(2002, 2, 1);
    // The key exists with a null value here, while demandOrderRow puts a date under it, so the two
    // rows cover both states.
    r["Data_kar"] = QVariant();
    return r;
}

inline QVariantMap demandOrderRow()
{
    QVariantMap r = documentRow();
    r["S"] = "1000.5";
    r["S_op"] = "250";
    r["S_opp"] = "Двести пятьдесят рублей 00 копеек";
    r["Srok"] = "5";
    r["Data_kar"] = QDate(2003, 4, 6);
    return r;
}

// Only the name varies; Kk is 1 in every row, so two payer rows share it.
inline QVariantMap payerRow(const QString& name)
{
    return {{"Kk", 1},
            {"Name_pl", name},
            {"INN_pl", "7701234567"},
            {"Sch_pl", "40702810400000000001"},
            {"NameBank_pl", "АКБ \"Надежный\""},
            {"BIK_pl", "044525225"},
            {"SchBank_pl", "30101810400000000225"}};
}

inline QVariantMap recipientRow(int i)
{
    // The number is padded to five digits, so 7 gives "Получатель 00007" and names sort as text in
    // numeric order up to 99999.
    return {{"N", i},
            {"Name_pol", QStringLiteral("Получатель %1").arg(i, 5, 10, QLatin1Char('0'))},
            {"Prim", "поставщик"},
            {"Sch_pol", "40702810900000000002"},
            {"INN_pol", "6901000001"},
            {"BIK_pol", "044583001"},
            {"NameBank_pol", "Банк получателя"},
            {"SchBank_pol", "30101810500000000001"}};
}

/// One run of a report, laid out and recorded without drawing.
inline print::Recording record(print::Report& report)
{
    print::Recording rec;
    print::Renderer renderer(report);
    // The renderer gets the address of rec, so this must come before run, and rec is declared
    // first to outlive the renderer.
    renderer.setRecording(&rec);
    print::LayoutOnlySurface surface;
    rec.pages = renderer.run(surface);
    return rec;
}

} // namespace printtest
