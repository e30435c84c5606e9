// The report windows and the report layer against what they draw: the labels the program fills,
// print-if-empty, wrapping and cutting, page breaks with the column header, stretching boxes,
// copies, a printer that cannot start, and a real PDF read back with pdftotext.

#include "printtest.h"

#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <print/output.h>
#include <print/printerror.h>
#include <ui/guard.h>

using namespace print;
using printtest::record;

namespace {

// Any name not listed gives the purposes form. The form works on the caller's dataset, so `data`
// must be declared before the form and outlive it.
std::unique_ptr<ReportForm> makeForm(const QString& form, store::Dataset& data)
{
    if (form == u"order")
        return std::make_unique<TPpp>(data);
    if (form == u"demand")
        return std::make_unique<TReportTreb>(data);
    if (form == u"demandorder")
        return std::make_unique<TReportPor>(data);
    if (form == u"payers")
        return std::make_unique<Tpr_firma>(data);
    if (form == u"recipients")
        return std::make_unique<Tpp_pol>(data);
    return std::make_unique<Tpp_naz>(data);
}

// One filled row for each form name that makeForm() knows. The fallback is a different one: here
// an unlisted name gives the payment order's row, there the purposes form, so a misspelt name
// would pair a form with the wrong data.
QVariantMap sampleRow(const QString& form)
{
    if (form == u"demand")
        return printtest::demandRow();
    if (form == u"demandorder")
        return printtest::demandOrderRow();
    if (form == u"payers")
        return printtest::payerRow("ООО \"Ромашка\"");
    if (form == u"recipients")
        return printtest::recipientRow(1);
    if (form == u"purposes")
        return {{"Pr_naz", "Оплата по договору"}};
    return printtest::documentRow();
}

// Puts wrapped lines back together with single spaces, so a check does not depend on the line
// breaks. "<not drawn>" stands for a missing drawing, as against one that was drawn empty.
QString words(const DrawnText* t)
{
    return t ? t->lines.join(QLatin1Char(' ')).simplified() : QStringLiteral("<not drawn>");
}

// A word of pdftotext -bbox output, in millimetres.
struct PdfWord
{
    QString text;
    // x and y are the left and top edges; y grows downwards from the top of the page, as in the
    // layouts.
    double x, y, right, bottom;
};

struct PdfPage
{
    double width = 0; // mm
    QList<PdfWord> words;
};

// Has pdftotext write its word boxes to standard output and picks them out with regular
// expressions. If the tool does not start or gives nothing, the list is empty, so callers check
// the number of pages first.
QList<PdfPage> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // The text group can stop at the first "<" because the tool escapes that character inside a
    // word.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // Anchored to the start because each piece is cut right after "<page ", where the width comes
    // first.
    static const QRegularExpression pageWidth(QStringLiteral("^width=\"([\\d.]+)\""));
    // PDF lengths are in points, 72 to the inch: an A4 width of 595.28 pt gives 595.28 * 25.4 / 72
    // = 210 mm.
    const double ptToMm = 25.4 / 72.0;
    QList<PdfPage> pages;
    // The piece before the first page is the document's head and is dropped.
    for (const QString& page : html.split(QStringLiteral("<page ")).mid(1)) {
        PdfPage pg;
        pg.width = pageWidth.match(page).captured(1).toDouble() * ptToMm;
        QList<PdfWord>& list = pg.words;
        for (auto it = word.globalMatch(page); it.hasNext();) {
            const auto m = it.next();
            QString text = m.captured(5);
            // The ampersand is restored last; done first, it would turn "&amp;lt;" into "&lt;" and
            // then into "<", which the page never held.
            text.replace("&quot;", "\"")
                .replace("&lt;", "<")
                .replace("&gt;", ">")
                .replace("&amp;", "&");
            list.append({text, m.captured(1).toDouble() * ptToMm, m.captured(2).toDouble() * ptToMm,
                         m.captured(3).toDouble() * ptToMm, m.captured(4).toDouble() * ptToMm});
        }
        pages.append(pg);
    }
    return pages;
}

// Returns the first exact match, so a word that stands on the page twice is measured at its first
// place in the tool's output. The pointer leads into `words` and is good only as long as that
// list; null when there is no match.
const PdfWord* findWord(const QList<PdfWord>& words, const QString& text)
{
    for (const auto& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace

class FormsTest : public QObject
{
    Q_OBJECT

private slots:
    void filledLabels_data();
    void filledLabels();
    void orderFillsAtCreationDemandsBeforeEachRun_data();
    void orderFillsAtCreationDemandsBeforeEachRun();
    void newLayoutFilledWithoutCode_data();
    void newLayoutFilledWithoutCode();
    void withoutRow_data();
    void withoutRow();
    void longPayerNameWrappedAndCut();
    void recipientsInLandscapeWithHeadingsOnEveryPage();
    void recipientsKeepShortPartsAfterHyphenAndMarkCuts();
    void stretchingInnGrowsPayerBand();
    void pdfReadBack_data();
    void pdfReadBack();
    void copiesOnPrinterThatCannotCopy();
    void printerThatCannotStart_data();
    void printerThatCannotStart();
};

// Each row puts one value into one field of the form's sample row and names the label that has to
// show it.
void FormsTest::filledLabels_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");

    QTest::newRow("order: 1234.50") << "order"
                                    << "S" << QVariant("1234.50") << "QRL"
                                    << "1234-50";
    // The fraction is not padded: the amount is a text, and the one digit typed is the one digit
    // printed.
    QTest::newRow("order: 1234.5 as typed") << "order"
                                            << "S" << QVariant("1234.5") << "QRL"
                                            << "1234-5";
    QTest::newRow("order: 1234") << "order"
                                 << "S" << QVariant("1234") << "QRL"
                                 << "1234=";
    QTest::newRow("order: blanks around") << "order"
                                          << "S" << QVariant(" 1234 ") << "QRL"
                                          << "1234=";
    // Zero kopecks count as none, so the sign is "=" just as for a plain "1234".
    QTest::newRow("order: 1234.00") << "order"
                                    << "S" << QVariant("1234.00") << "QRL"
                                    << "1234=";
    // A comma separates the kopecks as well as a point does.
    QTest::newRow("order: comma") << "order"
                                  << "S" << QVariant("1234,50") << "QRL"
                                  << "1234-50";
    QTest::newRow("order: empty amount") << "order"
                                         << "S" << QVariant("") << "QRL"
                                         << "=";
    QTest::newRow("order: date") << "order"
                                 << "Data" << QVariant(QDate(2001, 3, 5)) << "QRLabel2"
                                 << "05.03.2001";
    // A date that is not set leaves the label empty, where an empty amount still prints "=".
    QTest::newRow("order: empty term") << "order"
                                       << "Sp_pl" << QVariant() << "QRLabel3"
                                       << "";
    QTest::newRow("order: term") << "order"
                                 << "Sp_pl" << QVariant(QDate(2001, 3, 12)) << "QRLabel3"
                                 << "12.03.2001";
    QTest::newRow("demand: 500") << "demand"
                                 << "S" << QVariant("500") << "QRL"
                                 << "500=";
    QTest::newRow("demand: term") << "demand"
                                  << "Sp_pl" << QVariant(QDate(2002, 1, 9)) << "QRLabel25"
                                  << "09.01.2002";
    QTest::newRow("demand: documents sent")
        << "demand"
        << "Data_doc" << QVariant(QDate(2002, 2, 1)) << "QRLabel28"
        << "01.02.2002";
    QTest::newRow("demand: no card date") << "demand"
                                          << "Data_kar" << QVariant() << "QRLabel37"
                                          << "";
    QTest::newRow("demandorder: 1000.5") << "demandorder"
                                         << "S" << QVariant("1000.5") << "QRL"
                                         << "1000-5";
    QTest::newRow("demandorder: to pay 250") << "demandorder"
                                             << "S_op" << QVariant("250") << "QRL1"
                                             << "250=";
    QTest::newRow("demandorder: card date")
        << "demandorder"
        << "Data_kar" << QVariant(QDate(2003, 4, 6)) << "QRLabel46"
        << "06.04.2003";
    // A year below 1000 is printed without a leading zero, while day and month are padded to two
    // digits.
    QTest::newRow("demandorder: term") << "demandorder"
                                       << "Sp_pl" << QVariant(QDate(987, 7, 1)) << "QRLabel45"
                                       << "01.07.987";
}

void FormsTest::filledLabels()
{
    QFETCH(QString, form);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, label);
    QVariantMap row = sampleRow(form);
    // The value must be in the row before the form is made, because the payment order fills its
    // labels at creation.
    row[field] = value;
    MemoryDataset data({row});
    auto f = makeForm(form, data);
    const Recording rec = record(f->report());
    QTEST(words(rec.text(label)), "expected");
}

// The expected amounts tell the two moments of filling apart: 100 is in the row when the form is
// made, 200 when the report runs.
void FormsTest::orderFillsAtCreationDemandsBeforeEachRun_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("expected");
    QTest::newRow("order: as the form was created") << "order"
                                                    << "100=";
    QTest::newRow("demand: as the row is now") << "demand"
                                               << "200=";
    QTest::newRow("demand-order: as the row is now") << "demandorder"
                                                     << "200=";
}

void FormsTest::orderFillsAtCreationDemandsBeforeEachRun()
{
    QFETCH(QString, form);
    QVariantMap row = sampleRow(form);
    row["S"] = "100";
    // The dataset gets its own copy of the row, so setting S to 200 on the next line does not
    // reach it.
    MemoryDataset before({row});
    row["S"] = "200";
    MemoryDataset after({row});
    auto f = makeForm(form, before);
    // Exchanged between creation and run. A label filled in the constructor keeps "100=" from the
    // first dataset; one filled before each run reads the second and prints "200=".
    f->report().setDataset(&after);
    const Recording rec = record(f->report());
    QTEST(words(rec.text("QRL")), "expected");
}

// The same two moments as for the program's own forms, but here a line of the layout file chooses
// between them.
void FormsTest::newLayoutFilledWithoutCode_data()
{
    QTest::addColumn<bool>("beforePrint");
    QTest::addColumn<QString>("expected"); // amount, date
    QTest::newRow("once, when made") << false << "100= 05.03.2026";
    QTest::newRow("before every run") << true << "200= 06.03.2026";
}

void FormsTest::newLayoutFilledWithoutCode()
{
    // A layout the program has no class for: its rule labels are filled from the layout alone.
    QFETCH(bool, beforePrint);
    QTemporaryDir dir;
    const QString path = dir.filePath("notice.tsv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The columns are separated by tabs. %1 becomes either nothing or the before-print line, the
    // only difference between the two cases. The Content column names a rule and its field, such
    // as AmountFigures of S, and that is all that fills the label.
    file.write(
        QStringLiteral("form:\tTNotice\tRep1\n%1"
                       "band:\tB\tdetail\t180.0\t10.0\n"
                       "Element\tKind\tContent\tLeft\tTop\tWidth\tHeight\tFont (pt)\tAlign\tNotes\n"
                       "Sum\tlabel\tAmountFigures of S\t0.0\t0.0\t40.0\t4.5\t10\tleft\t\n"
                       "Due\tlabel\tPrintedDate of Sp_pl\t50.0\t0.0\t40.0\t4.5\t10\tleft\t\n")
            .arg(beforePrint ? "before-print:\tNoticeBeforePrint\n" : "")
            .toUtf8());
    // Closing flushes the text to disk; the form reads the layout by its path right after.
    file.close();
    MemoryDataset before({{{"S", "100"}, {"Sp_pl", QDate(2026, 3, 5)}}});
    MemoryDataset after({{{"S", "200"}, {"Sp_pl", QDate(2026, 3, 6)}}});
    // The base class itself, given a path instead of a built-in layout. At this point S is 100,
    // which a layout without the before-print line keeps.
    ReportForm form(path, before);
    form.report().setDataset(&after);
    const Recording rec = record(form.report());
    QTEST(words(rec.text("Sum")) + " " + words(rec.text("Due")), "expected");
}

// An entry of `filled` is the element's name, a colon and its text. The demands show "=" because
// their amount labels are computed even from an empty field; the demand-order has two such labels.
void FormsTest::withoutRow_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("filled"); // non-empty texts besides the fixed captions

    QTest::newRow("payment order prints nothing") << "order" << 0 << QStringList{};
    QTest::newRow("demand: blank form") << "demand" << 1 << QStringList{"QRL:="};
    QTest::newRow("demand-order: blank form")
        << "demandorder" << 1 << QStringList{"QRL:=", "QRL1:="};
    QTest::newRow("payer list: headings only") << "payers" << 1 << QStringList{};
    QTest::newRow("recipients: headings only") << "recipients" << 1 << QStringList{};
}

void FormsTest::withoutRow()
{
    QFETCH(QString, form);
    // A dataset without a single row, which is not the same as a row with empty fields.
    MemoryDataset data;
    auto f = makeForm(form, data);
    const Recording rec = record(f->report());
    QTEST(rec.pages, "pages");
    QStringList filled;
    int fixed = 0;
    for (const auto& t : rec.texts) {
        const Element* e = f->report().def().find(t.element);
        // A label without a rule and a memo carry text from the layout itself, so they must be
        // drawn word for word even with no data. Whatever else came out non-empty goes into the
        // list.
        if ((e->kind == ElementKind::Label && !e->rule.isSet()) || e->kind == ElementKind::Memo) {
            QCOMPARE(words(&t), e->text.simplified());
            ++fixed;
        } else if (!t.lines.isEmpty()) {
            filled << t.element + ":" + words(&t);
        }
    }
    QTEST(filled, "filled");
    // Captions appear exactly when there is a page: none for the payment order, at least one for
    // every other form.
    QCOMPARE(fixed > 0, rec.pages > 0);
}

void FormsTest::longPayerNameWrappedAndCut()
{
    QVariantMap row = printtest::documentRow();
    // About 300 characters, chosen to need more lines than the box of 19.2 mm can take.
    row["Name_pl"] = QString("Общество с ограниченной ответственностью \"Ромашка\" ").repeated(6);
    MemoryDataset data({row});
    TPpp form(data);
    const Recording rec = record(form.Rep1());
    const DrawnText* t = rec.text("QRDBText1");
    QVERIFY(t);
    QCOMPARE(t->box.size(), QSizeF(97.8, 19.2)); // the box does not grow
    QVERIFY(t->lines.size() >= 2);
    // `laidOut` counts the lines the whole text would need, `lines` only those drawn; the
    // difference is what was cut.
    QVERIFY2(t->lines.size() < t->laidOut, "the text should not fit");
    QVERIFY(t->lines.first().startsWith("Общество с ограниченной"));
    for (const QRectF& line : t->lineBoxes) {
        // The 0.01 mm absorbs rounding in the conversion between units.
        QVERIFY(line.bottom() <= t->box.bottom() + 0.01); // whole lines only
        QVERIFY(line.right() <= t->box.right() + 0.01);
    }
    // The next line would have crossed the box's bottom edge.
    const QRectF last = t->lineBoxes.last();
    // Takes the missing line to be as high as the last one drawn. Without this check a text cut
    // too early, with room left in the box, would also pass.
    QVERIFY(last.bottom() + last.height() > t->box.bottom());
}

void FormsTest::recipientsInLandscapeWithHeadingsOnEveryPage()
{
    QList<QVariantMap> rows;
    // Enough rows for at least three pages, so there is a first page, a middle one and a last one
    // to look at.
    for (int i = 1; i <= 60; ++i)
        rows << printtest::recipientRow(i);
    MemoryDataset data(rows);
    Tpp_pol form(data);
    const Recording rec = record(form.Rep1());

    QVERIFY(form.Rep1().settings().landscape);
    QVERIFY(rec.pages >= 3);
    int details = 0;
    for (int p = 0; p < rec.pages; ++p) {
        const auto bands = rec.bandsOn(p);
        QVERIFY(!bands.empty());
        // Walks through the bands of one page in the order they were drawn: the title on the first
        // page only, the column header, then details to the end.
        int b = 0;
        if (p == 0) {
            QCOMPARE(bands[b]->name, QString("TitleBand1"));
            // The band is at the top margin of 10 mm; the increment moves on to the column header.
            QCOMPARE(bands[b++]->rect.y(), 10.0);
        }
        QCOMPARE(bands[b]->name, QString("ColumnHeaderBand1"));
        // On the first page the header comes below the title, 6.3 mm lower: 10.0 + 6.3 = 16.3. On
        // later pages it takes the title's place at the margin.
        QCOMPARE(bands[b]->rect.y(), p == 0 ? 16.3 : 10.0);
        for (++b; b < int(bands.size()); ++b) {
            QCOMPARE(bands[b]->kind, BandKind::Detail);
            // Landscape A4 is 210 mm high, less a bottom margin of 10 mm.
            QVERIFY(bands[b]->rect.bottom() <= 200.0 + 0.01); // above the bottom margin
            ++details;
        }
    }
    // Together with the names checked below: no row is lost or printed twice at a page break.
    QCOMPARE(details, 60);
    int headings = 0;
    for (const auto& t : rec.texts)
        if (t.element == u"QRLabel2") {
            QCOMPARE(words(&t), QString("Наименование получателя"));
            // The first heading has to be on page 0, the next on page 1 and so on, which rules out
            // two on one page and none on another.
            QCOMPARE(t.page, headings++);
        }
    QCOMPARE(headings, rec.pages);
    // Rows in order, one two-line row each: account above INN, correspondent account above BIK.
    for (int i = 0; i < 60; ++i)
        QCOMPARE(words(rec.text("QRDBText1", i)),
                 QString("Получатель %1").arg(i + 1, 5, 10, QChar('0')));
    const DrawnText* bik = rec.text("QRDBText7");
    // Beyond 210 mm the box would be off a portrait sheet; 287 is the landscape width of 297 less
    // the right margin of 10.
    QVERIFY(bik->box.right() > 210.0 && bik->box.right() < 287.0); // on landscape paper
    QVERIFY(bik->box.top() > rec.text("QRDBText6")->box.top());
    // Generation leaves the dataset on its last row.
    QVERIFY(data.eof());
    // The row number is padded to five digits, so the 60th and last row reads 00060.
    QCOMPARE(data.text("Name_pol"), QString("Получатель 00060"));
}

void FormsTest::recipientsKeepShortPartsAfterHyphenAndMarkCuts()
{
    // Notes that end in "118-Э" (or "7-12") after a beginning that grows in small steps, so that
    // some of them reach the right edge of the note's box right at the hyphen.
    QList<QVariantMap> rows;
    for (int i = 0; i < 24; ++i) {
        // i / 2 dots go in before the number, from none to eleven, and each length occurs with
        // both endings: i = 4 gives two dots and "7-12", i = 5 two dots and "118-Э".
        QVariantMap row = printtest::recipientRow(i + 1);
        row["Prim"] = QString("Электроэнергия, договор") + QString(i / 2, QChar(u'.')) +
                      (i % 2 ? " № 118-Э" : " № 7-12");
        rows << row;
    }
    // The row after the 24 that fit: a note too long for its box, at index 24 in the recording.
    QVariantMap cut = printtest::recipientRow(25);
    cut["Prim"] = QString("Очень длинное примечание к получателю ").repeated(4);
    rows << cut;
    MemoryDataset data(rows);
    Tpp_pol form(data);
    const Recording rec = record(form.Rep1());

    for (int i = 0; i < 24; ++i) {
        const DrawnText* t = rec.text("QRDBText2", i);
        QVERIFY(t);
        const QString tail = i % 2 ? "118-Э" : "7-12";
        // None of these notes may be cut, otherwise the check of the last line would be looking at
        // the wrong piece of text.
        QVERIFY2(t->lines.size() == t->laidOut, qPrintable(t->text()));
        // The last line has to hold the whole ending. A break right after the hyphen would leave
        // only "Э" or "12" there and fail.
        QVERIFY2(t->lines.last().trimmed().endsWith(tail), qPrintable(t->text()));
    }
    // A note cut at the box's bottom says so at the cut, inside the box.
    const DrawnText* t = rec.text("QRDBText2", 24);
    QVERIFY(t->lines.size() < t->laidOut);
    QVERIFY2(t->lines.last().endsWith(QChar(0x2026)), qPrintable(t->text()));
    // The mark must not push the line past the right edge, so the text gives way to make room for
    // it.
    QVERIFY(t->lineBoxes.last().right() <= t->box.right() + 0.01);
    // Texts that fit are not marked.
    QVERIFY(!rec.text("QRDBText1", 24)->text().contains(QChar(0x2026)));
}

void FormsTest::stretchingInnGrowsPayerBand()
{
    QVariantMap longInn = printtest::payerRow("Б");
    // Twenty numbers in one field, more than two lines of the box; the last blank is trimmed so
    // that the text can be compared whole.
    longInn["INN_pl"] = QString("7701234567 ").repeated(20).trimmed();
    // The ordinary payer comes first and gives the normal sizes that the second one is measured
    // against.
    MemoryDataset data({printtest::payerRow("А"), longInn});
    Tpr_firma form(data);
    const Recording rec = record(form.Rep1());

    const DrawnText* normal = rec.text("QRDBText2", 0);
    const DrawnText* grown = rec.text("QRDBText2", 1);
    QCOMPARE(normal->box.height(), 4.5);
    QVERIFY(grown->box.height() > 4.5 * 2);
    QCOMPARE(grown->lines.size(), grown->laidOut); // nothing cut
    QCOMPARE(words(grown), longInn["INN_pl"].toString());

    // The height gained over the normal 4.5 mm. A box grown to 13.5 mm, say, gives 9.0: the band
    // then measures 52.9 + 9.0 = 61.9 mm, and an element laid out at 19.1 is drawn at 28.1 from
    // the band's top.
    const double growth = grown->box.height() - 4.5;
    std::vector<const DrawnBand*> details;
    for (const auto& b : rec.bands)
        if (b.kind == BandKind::Detail)
            details.push_back(&b);
    QCOMPARE(details.size(), size_t(2));
    QCOMPARE(details[0]->rect.height(), 52.9);
    QVERIFY(qAbs(details[1]->rect.height() - (52.9 + growth)) < 0.01);
    // The second band starts where the first one ends, with no gap or overlap.
    QVERIFY(qAbs(details[1]->rect.top() - details[0]->rect.bottom()) < 0.01);
    // What stood below the INN moves down with it; what stood beside it stays.
    const double top = details[1]->rect.top();
    QVERIFY(qAbs(rec.text("QRDBText3", 1)->box.top() - (top + 19.1 + growth)) < 0.01);
    QVERIFY(qAbs(rec.shape("QRShape3", 1)->line.y1() - (top + 50.45 + growth)) < 0.01);
    QVERIFY(qAbs(rec.text("QRLabel3", 1)->box.top() - (top + 12.7)) < 0.01);
}

// Each row names one word of the form's sample row or captions and where it has to stand. The
// paper width tells portrait (210) from landscape (297).
void FormsTest::pdfReadBack_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("word");
    QTest::addColumn<double>("x"); // left edge, mm from the paper's corner
    QTest::addColumn<double>("y"); // top of the line
    QTest::addColumn<double>("paperWidth");

    QTest::newRow("order: amount") << "order"
                                   << "1234-50" << 136.0 << 55.8 << 210.0;
    QTest::newRow("order: title") << "order"
                                  << "ПЛАТЕЖНОЕ" << 20.0 << 28.3 << 210.0;
    QTest::newRow("order: form number") << "order"
                                        << "0401060" << 188.5 << 16.1 << 210.0;
    QTest::newRow("order: payer") << "order"
                                  << "ООО" << 20.3 << 60.3 << 210.0;
    // The КПП of each side beside its ИНН; the budget row under the recipient.
    QTest::newRow("order: payer's KPP") << "order"
                                        << "770101001" << 79.0 << 55.8 << 210.0;
    QTest::newRow("order: recipient's KPP") << "order"
                                            << "690101001" << 79.0 << 115.7 << 210.0;
    QTest::newRow("order: recipient's INN") << "order"
                                            << "6901000001" << 28.4 << 115.7 << 210.0;
    // x is the edge of the centred text, not of its box, so it depends on the text's width as well
    // as on the layout.
    QTest::newRow("order: KBK") << "order"
                                << "18201061201010000510" << 22.9 << 145.4 << 210.0; // centred in its box
    QTest::newRow("order: purpose") << "order"
                                    << "Оплата" << 20.3 << 150.5 << 210.0;
    QTest::newRow("demand: payer's KPP") << "demand"
                                         << "770101001" << 79.0 << 65.5 << 210.0;
    QTest::newRow("demand: date of documents") << "demand"
                                               << "01.02.2002" << 138.5 << 180.6 << 210.0;
    QTest::newRow("demand-order: to pay") << "demandorder"
                                          << "250=" << 131.1 << 189.9 << 210.0;
    QTest::newRow("recipients: heading") << "recipients"
                                         << "Корсчет" << 230.3 << 17.0 << 297.0;
    // The 20-digit account, narrowed into its box, keeps clear of the bank's name beside it.
    QTest::newRow("recipients: account apart from the bank")
        << "recipients"
        << "40702810900000000002" << 134.8 << 22.3 << 297.0;
    QTest::newRow("payers: INN") << "payers"
                                 << "7701234567" << 77.2 << 32.0 << 210.0;
    QTest::newRow("purposes: text") << "purposes"
                                    << "Оплата" << 20.0 << 17.1 << 210.0;
}

// The one path onto a real PDF file: the words stand where the layout puts them and come back
// as the Cyrillic they were.
void FormsTest::pdfReadBack()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QFETCH(QString, form);
    QFETCH(QString, word);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, paperWidth);
    QTemporaryDir dir;
    // When the variable is set, the PDFs are written to that folder and stay there for a look. The
    // file is named after the form, so the cases of one form overwrite each other's file.
    const QString dump = qEnvironmentVariable("KVITAL_PRINT_DUMP");
    const QString pdf = (dump.isEmpty() ? dir.path() : dump) + "/" + form + ".pdf";
    MemoryDataset data({sampleRow(form)});
    auto f = makeForm(form, data);
    // The result is the number of pages; with a single row each of these forms fits on one.
    QCOMPARE(writePdf(f->report(), pdf), 1);

    const auto pages = pdfWords(pdf);
    QCOMPARE(pages.size(), 1);
    QVERIFY(qAbs(pages[0].width - paperWidth) < 0.1);
    const PdfWord* w = findWord(pages[0].words, word);
    QVERIFY2(w, qPrintable(word + " is not in the PDF"));
    // The tolerance is narrower across than down, 0.3 mm against 0.5.
    QVERIFY2(qAbs(w->x - x) < 0.3, qPrintable(QString("x %1").arg(w->x)));
    QVERIFY2(qAbs(w->y - y) < 0.5, qPrintable(QString("y %1").arg(w->y)));
}

void FormsTest::copiesOnPrinterThatCannotCopy()
{
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty())
        QSKIP("pdfinfo (poppler-utils) is not installed");
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("copies.pdf"));
    // The premise of the test: this printer will not multiply the pages itself, so the report has
    // to be written out three times.
    QVERIFY(!printer.supportsMultipleCopies());
    MemoryDataset data({printtest::documentRow()});
    TPpp form(data);
    form.Rep1().settings().copies = 3;
    // Counts the pages of one copy, so it is 1 although the file gets three.
    QCOMPARE(printReport(form.Rep1(), printer), 1);
    QCOMPARE(printer.copyCount(), 3); // offered again by the dialog

    QProcess info;
    info.start("pdfinfo", {dir.filePath("copies.pdf")});
    info.waitForFinished(30000);
    // Asked of the finished file, since neither the result nor the copy count shows how many pages
    // were written.
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput())
                .contains(QRegularExpression("Pages:\\s+3\\n")));
}

// `told` is searched for inside the message, while `cause` must equal the detailed text exactly.
void FormsTest::printerThatCannotStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("told");  // a part of the message
    QTest::addColumn<QString>("cause"); // the detailed text

    QTest::newRow("folder missing") << "/nonexistent-folder/kvital/out.pdf"
                                    << "файл «/nonexistent-folder/kvital/out.pdf» не удалось"
                                    << "Папки «/nonexistent-folder/kvital» нет.";
    // The test program's own file serves as the folder: it certainly exists and certainly is not
    // one.
    QTest::newRow("a file where the folder should be")
        << QCoreApplication::applicationFilePath() + "/out.pdf" << "не удалось создать"
        << "«" + QCoreApplication::applicationFilePath() + "» — не папка.";
    // What the print dialog offers on some desktops before a name is typed: the home folder.
    QTest::newRow("no file name") << QDir::homePath() + "/"
                                  << "не задано имя файла" << "";
}

// The user is told why nothing was printed, in words that point at what to change.
void FormsTest::printerThatCannotStart()
{
    QFETCH(QString, file);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    MemoryDataset data({printtest::documentRow()});
    TPpp form(data);
    try {
        // The failure has to arrive as a PrintError; a return without one goes on to QFAIL.
        printReport(form.Rep1(), printer);
        QFAIL("printing should not have started");
    } catch (const PrintError& e) {
        QVERIFY2(e.message().startsWith("Печать не началась"), qPrintable(e.message()));
        QFETCH(QString, told);
        QVERIFY2(e.message().contains(told), qPrintable(e.message()));
        // Where the message already says everything, as with the missing file name, the detailed
        // text must be empty.
        QTEST(ui::causesOf(e), "cause");
    }
}

QTEST_MAIN(FormsTest)
#include "forms_test.moc"
