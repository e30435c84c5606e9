// The six form layouts: their settings, every element drawn where its layout row puts it with
// the text it should carry, a few positions worked out by hand, and layouts that must not load.

#include "printtest.h"

#include <QtTest>
#include <functional>
#include <print/layoutparser.h>

using namespace print;
using printtest::record;

namespace {

// One test case per form, looked up by its short key in cases(). The tests build the report from
// it, print the single row and compare the recording with the layout and with the texts in filled.
struct FormCase
{
    QString layout;
    // Builds a new report over the caller's dataset. The dataset goes in by reference, so callers
    // declare it before the report and it is destroyed after it.
    std::function<std::unique_ptr<ReportForm>(store::Dataset&)> make;
    QVariantMap row;
    QHash<QString, QString> filled; // labels set by the program → expected text
};

// The keys are the values of the "form" column in the data tables below. Looking up a key that is
// not here gives an empty FormCase rather than an error, so a new form needs its entry here before
// it gets test rows.
const QHash<QString, FormCase>& cases()
{
    static const QHash<QString, FormCase> c{
        {"order",
         {layouts::kPaymentOrder,
          [](store::Dataset& d) { return std::make_unique<TPpp>(d); },
          printtest::documentRow(),
          {{"QRL", "1234-50"}, {"QRLabel2", "05.03.2001"}, {"QRLabel3", ""}, {"QRDBText42", "5"}}}},
        {"demand",
         {layouts::kPaymentDemand,
          [](store::Dataset& d) { return std::make_unique<TReportTreb>(d); },
          printtest::demandRow(),
          {{"QRL", "500="},
           {"QRLabel2", "05.03.2001"},
           {"QRLabel25", ""},
           {"QRLabel28", "01.02.2002"},
           {"QRLabel37", ""}}}},
        {"demandorder",
         {layouts::kDemandOrder,
          [](store::Dataset& d) { return std::make_unique<TReportPor>(d); },
          printtest::demandOrderRow(),
          {{"QRL", "1000-5"},
           {"QRL1", "250="},
           {"QRLabel2", "05.03.2001"},
           {"QRLabel45", ""},
           {"QRLabel46", "06.04.2003"}}}},
        {"payers",
         {layouts::kPayers,
          [](store::Dataset& d) { return std::make_unique<Tpr_firma>(d); },
          printtest::payerRow("ООО \"Ромашка\""),
          {}}},
        {"recipients",
         {layouts::kRecipients,
          [](store::Dataset& d) { return std::make_unique<Tpp_pol>(d); },
          printtest::recipientRow(1),
          {}}},
        {"purposes",
         {layouts::kPurposes,
          [](store::Dataset& d) { return std::make_unique<Tpp_naz>(d); },
          QVariantMap{{"Pr_naz", "Оплата по договору"}},
          {}}},
    };
    return c;
}

// Undoes line wrapping so that texts compare regardless of where the box broke them: the lines
// "Оплата по" and "договору" become "Оплата по договору". A break inside a word would leave a
// space there and the comparison would fail.
QString words(const QStringList& lines)
{
    return lines.join(QLatin1Char(' ')).simplified();
}

// Compares millimetres to a tenth of a millimetre.
bool near(double a, double b)
{
    // Lets through half a tenth, as left by halving a size or by rounding, with a little room for
    // floating point: 55.85 matches 55.8, while 55.9 does not.
    return std::abs(a - b) < 0.051;
}

// The result points into def and lives only as long as def does. It is null when no band holds the
// element.
const Band* bandOf(const ReportDef& def, const QString& element)
{
    for (const auto& b : def.bands)
        for (const auto& e : b.elements)
            if (e.name == element)
                return &b;
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test and fills its table from the slot with the same name
// plus _data, once per table row. Renaming one of a pair without the other cuts the test off from
// its rows.
class LayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void settings_data();
    void settings();
    void elementsWhereTheLayoutPutsThem_data();
    void elementsWhereTheLayoutPutsThem();
    void positionsOnThePaper_data();
    void positionsOnThePaper();
    void badLayouts_data();
    void badLayouts();
};

void LayoutTest::settings_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<bool>("landscape");
    // 150 stands for 15.0 mm.
    QTest::addColumn<QList<int>>("margins"); // top, bottom, left, right in tenths
    QTest::addColumn<bool>("printIfEmpty");
    // Heights are in tenths of a millimetre too, and the list is in layout order, so swapped bands
    // fail as well as resized ones.
    QTest::addColumn<QStringList>("bands"); // name:height
    // Summed over all bands of the form. This count is what notices an element lost from a layout,
    // because elementsWhereTheLayoutPutsThem takes its rows from the layout and would simply have
    // one row fewer.
    QTest::addColumn<int>("elements");

    QTest::newRow("order") << "order"
                           << "TPpp" << false << QList<int>{150, 100, 200, 100} << false
                           << QStringList{"PageHeaderBand1:2068"} << 105;
    QTest::newRow("demand") << "demand"
                            << "TReportTreb" << false << QList<int>{150, 100, 200, 100} << true
                            << QStringList{"DetailBand1:2715"} << 110;
    QTest::newRow("demandorder") << "demandorder"
                                 << "TReportPor" << false << QList<int>{150, 50, 200, 100} << true
                                 << QStringList{"DetailBand1:2736"} << 117;
    QTest::newRow("payers") << "payers"
                            << "Tpr_firma" << false << QList<int>{100, 100, 200, 100} << true
                            << QStringList{"TitleBand1:93", "DetailBand1:529"} << 16;
    QTest::newRow("recipients") << "recipients"
                                << "Tpp_pol" << true << QList<int>{100, 100, 200, 100} << true
                                << QStringList{"TitleBand1:63", "ColumnHeaderBand1:60",
                                               "DetailBand1:93"}
                                << 16;
    QTest::newRow("purposes") << "purposes"
                              << "Tpp_naz" << false << QList<int>{100, 100, 200, 100} << true
                              << QStringList{"TitleBand1:71", "DetailBand1:48"} << 3;
}

void LayoutTest::settings()
{
    QFETCH(QString, form);
    const ReportDef& def = cachedLayout(cases()[form].layout);
    QTEST(def.formClass, "formClass");
    QTEST(def.page.landscape, "landscape");
    QFETCH(QList<int>, margins);
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments; the font comparison below needs them for the same reason.
    QCOMPARE((QList<int>{def.page.top, def.page.bottom, def.page.left, def.page.right}), margins);
    QTEST(def.page.printIfEmpty, "printIfEmpty");
    QStringList bands;
    int elements = 0;
    for (const auto& b : def.bands) {
        bands << QStringLiteral("%1:%2").arg(b.name).arg(b.height);
        elements += int(b.elements.size());
    }
    QTEST(bands, "bands");
    QTEST(elements, "elements");
    // Has no column because all six forms must have the same default.
    QCOMPARE(def.defaultFont, (FontStyle{"Arial", 10}));
}

void LayoutTest::elementsWhereTheLayoutPutsThem_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("element");
    // One row per element, read from the layouts themselves, so an added element is tested without
    // a change here. With the counts expected in settings_data that makes 105 + 110 + 117 + 16 +
    // 16 + 3 = 367 rows.
    for (const QString form :
         {"order", "demand", "demandorder", "payers", "recipients", "purposes"})
        for (const auto& b : cachedLayout(cases()[form].layout).bands)
            for (const auto& e : b.elements)
                QTest::addRow("%s:%s", qPrintable(form), qPrintable(e.name)) << form << e.name;
}

// Each element of each form with a row that fits every box: drawn at its band's corner plus its
// left and top, in its size (auto-size: its text's width), with the whole of its text.
void LayoutTest::elementsWhereTheLayoutPutsThem()
{
    QFETCH(QString, form);
    QFETCH(QString, element);
    const FormCase& c = cases()[form];
    MemoryDataset data({c.row});
    auto f = c.make(data);
    const Recording rec = record(f->report());
    QCOMPARE(rec.pages, 1);

    const ReportDef& def = f->report().def();
    const Element& e = *def.find(element);
    const Band* band = bandOf(def, element);
    // Takes the first drawn band of that name and measures from where it was really drawn. This
    // test therefore checks places within a band only; where the bands themselves land on the
    // paper is checked by positionsOnThePaper.
    const DrawnBand* placed = nullptr;
    for (const auto& b : rec.bands)
        if (b.name == band->name && !placed)
            placed = &b;
    // A failed QVERIFY leaves the test function, so the null pointer is not used below.
    QVERIFY(placed);
    const double x = placed->rect.x() + e.left / 10.0;
    const double y = placed->rect.y() + e.top / 10.0;
    // The layout keeps tenths, the recording millimetres.
    const double w = e.width / 10.0, h = e.height / 10.0;

    if (e.isText()) {
        const DrawnText* t = rec.text(element);
        QVERIFY(t);
        QVERIFY2(near(t->box.x(), x) && near(t->box.y(), y),
                 qPrintable(QStringLiteral("at %1,%2 instead of %3,%4")
                                .arg(t->box.x())
                                .arg(t->box.y())
                                .arg(x)
                                .arg(y)));
        // An auto-size box takes its width from the text, so the layout's width says nothing about
        // it; its corner and height must still match.
        if (!e.autoSize)
            QVERIFY(near(t->box.width(), w));
        QVERIFY(near(t->box.height(), h));
        // The caption is the expected text unless the element shows a field of the row or is set
        // by a rule. A rule without an entry in filled expects "?", so forgetting the entry fails
        // the test instead of passing unnoticed. An entry of "" means the label must be recorded,
        // but empty.
        QString expected = e.text;
        if (e.kind == ElementKind::DataText)
            expected = c.row.value(e.field).toString();
        else if (e.rule.isSet())
            expected = c.filled.value(e.name, QStringLiteral("?"));
        QCOMPARE(words(t->lines), expected.simplified());
        QCOMPARE(t->lines.size(), t->laidOut); // nothing of it was cut
        QCOMPARE(t->font, e.font);
        QCOMPARE(t->opaque, !e.transparent);
        QCOMPARE(t->framed, e.frame);
        return;
    }
    const DrawnShape* s = rec.shape(element);
    QVERIFY(s);
    QCOMPARE(s->pen, e.penWidth * Renderer::kPenUnitMm);
    if (e.kind == ElementKind::Rectangle) {
        QCOMPARE(s->kind, DrawnShape::Rectangle);
        QVERIFY(near(s->rect.x(), x) && near(s->rect.y(), y));
        QVERIFY(near(s->rect.width(), w) && near(s->rect.height(), h));
        QCOMPARE(s->filled, e.fill);
    } else if (e.kind == ElementKind::HLine) {
        // A line runs through the middle of its box, not along its edge: a box 1.0 high at y 10.0
        // gives a line at 10.5 over the full width.
        QVERIFY(near(s->line.y1(), y + h / 2) && near(s->line.y2(), y + h / 2));
        QVERIFY(near(s->line.x1(), x) && near(s->line.x2(), x + w));
    } else {
        // Takes every kind that is neither text, rectangle nor horizontal line, so a new kind of
        // shape needs its own branch above.
        QVERIFY(near(s->line.x1(), x + w / 2) && near(s->line.x2(), x + w / 2));
        QVERIFY(near(s->line.y1(), y) && near(s->line.y2(), y + h));
    }
}

// The expected places are written out here instead of being computed from the layout. A length
// misread by the parser would shift both sides of elementsWhereTheLayoutPutsThem alike, but it
// shows up here.
void LayoutTest::positionsOnThePaper_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("element");
    QTest::addColumn<double>("x"); // mm from the paper's left edge
    QTest::addColumn<double>("y"); // mm from the paper's top edge
    QTest::addColumn<QString>("text");

    // Worked out by hand: page margin + band offset + the element's place in its band.
    QTest::newRow("order: amount") << "order"
                                   << "QRL" << 136.0 << 55.8 << "1234-50";
    // With margins of 20.0 left and 15.0 top and a single band, this puts the label 89.6 from the
    // left and 13.4 from the top of its band.
    QTest::newRow("order: date") << "order"
                                 << "QRLabel2" << 109.6 << 28.4 << "05.03.2001";
    QTest::newRow("order: title") << "order"
                                  << "QRLabel29" << 20.0 << 28.3 << "ПЛАТЕЖНОЕ ПОРУЧЕНИЕ №";
    QTest::newRow("order: M.P.") << "order"
                                 << "QRLabel54" << 40.1 << 195.1 << "М.П.";
    QTest::newRow("demand: form number") << "demand"
                                         << "QRLabel32" << 181.9 << 15.3 << "0401061";
    QTest::newRow("demand: sent") << "demand"
                                  << "QRLabel28" << 138.5 << 180.6 << "01.02.2002";
    // 14.7 is 0.3 above the 15.0 top margin where the form's only band starts, so the element has
    // a negative top. It must be drawn there and not be moved down to the band's edge.
    QTest::newRow("demand: above paper top")
        << "demand"
        << "QRLabel1" << 20.0 << 14.7 << "Поступ. в банк плат.";
    QTest::newRow("demandorder: to pay") << "demandorder"
                                         << "QRL1" << 131.1 << 189.9 << "250=";
    QTest::newRow("demandorder: title 2")
        << "demandorder"
        << "QRLabel39" << 21.1 << 26.1 << "ТРЕБОВАНИЕ-ПОРУЧЕНИЕ №";
    // The title band pushes the detail band down: 10.0 margin + 9.3 title + 12.7 within the detail
    // band.
    QTest::newRow("payers: INN below title") << "payers"
                                             << "QRDBText2" << 77.2 << 32.0 << "7701234567";
    QTest::newRow("recipients: heading") << "recipients"
                                         << "QRLabel6" << 230.3 << 17.0 << "Корсчет / БИК";
    // Two bands come before this one: 10.0 margin + 6.3 title + 6.0 column header + 4.0 within the
    // detail band.
    QTest::newRow("recipients: BIK") << "recipients"
                                     << "QRDBText7" << 230.0 << 26.3 << "044583001";
    QTest::newRow("purposes: text") << "purposes"
                                    << "QRDBText1" << 20.0 << 17.1 << "Оплата по договору";
}

void LayoutTest::positionsOnThePaper()
{
    QFETCH(QString, form);
    QFETCH(QString, element);
    QFETCH(double, x);
    QFETCH(double, y);
    const FormCase& c = cases()[form];
    MemoryDataset data({c.row});
    auto f = c.make(data);
    const Recording rec = record(f->report());
    const DrawnText* t = rec.text(element);
    QVERIFY(t);
    QVERIFY2(near(t->box.x(), x) && near(t->box.y(), y),
             qPrintable(QStringLiteral("at %1,%2").arg(t->box.x()).arg(t->box.y())));
    QTEST(words(t->lines), "text");
}

void LayoutTest::badLayouts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // a part of the error

    const QString head =
        "form:\tT\tRep1\nband:\tB\tdetail\t180.0\t10.0\n"
        "Element\tKind\tContent\tLeft\tTop\tWidth\tHeight\tFont (pt)\tAlign\tNotes\n";
    QTest::newRow("unknown kind") << head + "E1\tcircle\t\t0.0\t0.0\t1.0\t1.0\t\t\t\n"
                                  << "строка 4: вид элемента «circle»";
    // Lengths are held in whole tenths of a millimetre, so a second decimal must be refused rather
    // than rounded away.
    QTest::newRow("length with two decimals")
        << head + "E1\tlabel\t\"a\"\t0.05\t0.0\t1.0\t1.0\t8\tleft\t\n"
        << "«0.05» не длина";
    QTest::newRow("caption without quotes")
        << head + "E1\tlabel\tabc\t0.0\t0.0\t1.0\t1.0\t8\tleft\t\n"
        << "ожидался текст в кавычках";
    // Unquoted content of the form "name of field" is taken as a fill rule, so this one fails on
    // the rule's name and not on the missing quotes as the row above does.
    QTest::newRow("unknown fill rule")
        << head + "E1\tlabel\tAmountWords of S\t0.0\t0.0\t1.0\t1.0\t8\tleft\t\n"
        << "у E1 неизвестное правило AmountWords";
    QTest::newRow("line with text")
        << head + "E1\thorizontal line\t\"a\"\t0.0\t0.0\t1.0\t1.0\t\t\t\n"
        << "не бывает текста";
    QTest::newRow("unknown note") << head + "E1\tlabel\t\"a\"\t0.0\t0.0\t1.0\t1.0\t8\tleft\tblink\n"
                                  << "примечание «blink»";
    QTest::newRow("unknown style")
        << head + "E1\tlabel\t\"a\"\t0.0\t0.0\t1.0\t1.0\t8 wide\tleft\t\n"
        << "начертание «wide»";
    // Elements are looked up by name, in the layout as well as in the recording, so a name may
    // occur only once.
    QTest::newRow("twice the same name")
        << head + "E1\tlabel\t\"a\"\t0.0\t0.0\t1.0\t1.0\t8\tleft\t\nE1\tlabel\t\"b\"\t0.0\t0.0\t1."
                  "0\t1.0\t8\tleft\t\n"
        << "строка 5: элемент E1 уже есть";
    QTest::newRow("element before the header")
        << "band:\tB\tdetail\t180.0\t10.0\nE1\tlabel\t\"a\"\t0.0\t0.0\t1.0\t1.0\t8\tleft\t\n"
        << "строка 2: элемент до заголовка";
    QTest::newRow("no band") << "form:\tT\tRep1\n"
                             << "нет ни одной полосы";
}

void LayoutTest::badLayouts()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // Only LayoutError counts as a refusal; an exception of another type is not caught here.
    try {
        parseLayout(text, "test.tsv");
        QFAIL("the layout was accepted");
    } catch (const LayoutError& e) {
        const QString what = QString::fromUtf8(e.what());
        // The message must also name the file, which is the second argument given to parseLayout.
        QVERIFY2(what.contains(message) && what.contains("test.tsv"), qPrintable(what));
    }
}

// The moc file has to be included below because a class with Q_OBJECT is defined in this .cpp and
// not in a header.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
