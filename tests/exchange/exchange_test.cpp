// The exchange file: documents out and back field for field, the checks before writing, the
// reader's tolerance and its refusals, duplicates, and the selection.
#include "exchangetest.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <exchange/checks.h>
#include <exchange/errors.h>
#include <exchange/import.h>
#include <exchange/reader.h>
#include <exchange/selection.h>
#include <exchange/writer.h>
#include <functional>
#include <rules/fun.h>

using exchange::Document;
using exchange::Encoding;
using exchangetest::DataDir;
using exchangetest::kPayerAccount;
using exchangetest::validDocument;

namespace {

// Documents made by validDocument are stored in a table, selected, checked, written to bytes and
// imported again, and each test looks at one stretch of that path. fileOf writes documents under
// one fixed header; textOf and bytesOf turn the bytes into text and back, so that a test can vary
// a correct file before it is imported into a table from a DataDir. The two dates here are both
// the period in that header and the period the selection tests ask for, so moving them changes the
// expected header lines and the selected documents together.
const QDate kFrom(2026, 12, 1), kTo(2026, 12, 31);

// The creation time is fixed and not taken from the clock, because the golden file and the header
// lines expected in HeaderSectionsAndLineEnds are compared exactly. The account list names
// kPayerAccount alone, even where a test writes documents of another payer account.
exchange::Header header(Encoding e)
{
    exchange::Header h;
    h.encoding = e;
    h.created = QDateTime(QDate(2026, 12, 20), QTime(10, 15, 30));
    h.from = kFrom;
    h.to = kTo;
    h.accounts = {kPayerAccount};
    return h;
}

// Writes without calling checkDocuments first, so a test can write documents that the checks would
// report. A character that the encoding lacks still ends in an ExchangeError from writeFile.
QByteArray fileOf(const std::vector<Document>& docs, Encoding e = Encoding::Windows)
{
    return exchange::writeFile(header(e), docs);
}

int rows(const store::Table& t)
{
    return t.recordCount();
}

// A file's text as lines, to vary and write back in the file's encoding.
QString textOf(const QByteArray& bytes, Encoding e = Encoding::Windows)
{
    return exchange::decode(bytes, e);
}

// The text must consist of characters the encoding has, because the result of encode is
// dereferenced directly. Keep that in mind when adding a variant with new text.
QByteArray bytesOf(const QString& text, Encoding e = Encoding::Windows)
{
    return *exchange::encode(text, e);
}

} // namespace

// --- round trip -----------------------------------------------------------------------------

class RoundTrip : public ::testing::TestWithParam<std::tuple<int, Encoding>>
{
};

// Runs once for each pair of kind and encoding, four times in all. The comparison is between what
// was selected from the source table and what is selected from the target, so both sides have been
// through a table.
TEST_P(RoundTrip, EveryFieldComesBack)
{
    const auto [kind, encoding] = GetParam();
    DataDir from, to;
    // Number 12 is put in before number 3, and as text "12" would also sort before "3". The
    // selection passes only if it orders by numeric value.
    std::vector<Document> docs = {validDocument(kind, 12, "05.12.2026", "1234.50"),
                                  validDocument(kind, 3, "20.12.2026", "840.00")};
    docs[1].fields["Name_pol"] = "ИП Фёдоров Пётр Семёнович";
    docs[1].fields["Naz"] = "Аренда склада за декабрь; без НДС";
    docs[1].fields["Vid"] = "почтой";
    // Done before the documents are stored, so that the source holds just what the Dos encoding
    // can carry. A character such as « is reported for that encoding, as the OutsideDos case
    // shows.
    if (encoding == Encoding::Dos)
        for (auto& d : docs)
            d = exchangetest::dosSafe(d);
    from.add(docs);

    auto source = from.open(kind);
    const std::vector<Document> out =
        exchange::selectDocuments(*source, kind, kFrom, kTo, kPayerAccount);
    // An assertion and not an expectation, since the next line reads out[0].
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text("N_pp"), "3"); // number order
    ASSERT_TRUE(exchange::checkDocuments(out, encoding).empty());

    // The target is a table in a directory of its own. Importing into the source would find both
    // documents already stored and skip them.
    auto target = to.open(kind);
    const auto report = exchange::importFile(*target, kind, fileOf(out, encoding));
    EXPECT_EQ(report.read, 2);
    EXPECT_EQ(report.added, 2);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_TRUE(report.renumbered.empty());

    const std::vector<Document> back =
        exchange::selectDocuments(*target, kind, kFrom, kTo, kPayerAccount);
    ASSERT_EQ(back.size(), 2u);
    // The list of fields to compare comes from the code under test, for the kind and the table
    // definition, so a field added there is compared here without a change to the test.
    const auto fields = exchange::documentFields(kind, target->def());
    for (std::size_t i = 0; i < back.size(); ++i) {
        for (const QString& f : fields)
            EXPECT_EQ(back[i].fields.value(f), out[i].fields.value(f)) << f.toStdString();
    }
    // The amount in words is made on the way in.
    for (target->first(); !target->eof(); target->next())
        EXPECT_EQ(target->text("S_p").toStdString(),
                  rules::SumInWords(target->text("S").toDouble()));
}

INSTANTIATE_TEST_SUITE_P(KindsAndEncodings, RoundTrip,
                         ::testing::Combine(::testing::Values(1, 7),
                                            ::testing::Values(Encoding::Windows, Encoding::Dos)));

// --- what is written ------------------------------------------------------------------------

TEST(Writer, HeaderSectionsAndLineEnds)
{
    // The amount has one decimal on purpose: "1234.5" has to appear in the file as 1234.50.
    Document d = validDocument(7, 8, "05.12.2026", "1234.5");
    // A key and its value take one line of the file, so the line break in the purpose has to
    // become a space. Written as it is, it would leave a second line without a key.
    d.fields["Naz"] = "Первая строка\nвторая строка";
    const QByteArray bytes = fileOf({d});
    const QString text = textOf(bytes);
    const QStringList lines = text.split("\r\n");
    // Each CR LF contains one LF, so the two counts are equal only when no LF stands without a CR
    // before it.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "every line ends with CR LF";
    EXPECT_EQ(lines.mid(0, 10),
              (QStringList{"1CClientBankExchange", "ВерсияФормата=1.03", "Кодировка=Windows",
                           "Отправитель=Квиталь", "Получатель=", "ДатаСоздания=20.12.2026",
                           "ВремяСоздания=10:15:30", "ДатаНачала=01.12.2026",
                           "ДатаКонца=31.12.2026", "РасчСчет=" + kPayerAccount}));
    EXPECT_TRUE(lines.contains("Документ=Платежное требование"));
    EXPECT_TRUE(lines.contains("СекцияДокумент=Платежное требование"));
    EXPECT_TRUE(lines.contains("Сумма=1234.50"));
    // The party line joins the INN and the name in one value. The NameOnlyInParty case reads the
    // name back out of it when the separate name key is absent.
    EXPECT_TRUE(lines.contains("Плательщик=ИНН 7707083893 ООО \"Северный ветер\""));
    // The bank's name and its city go under two keys. The NoBankCity case imports a file without
    // the second one and gets the name alone.
    EXPECT_TRUE(lines.contains("ПлательщикБанк1=ПАО «Банк Северный»"));
    EXPECT_TRUE(lines.contains("ПлательщикБанк2=г. Москва"));
    // The file has the word with a capital letter, while the Version102 case finds it in the table
    // in lower case.
    EXPECT_TRUE(lines.contains("ВидПлатежа=Электронно"));
    // Each line of the payment condition gets a numbered key. There are three at most, which is
    // why the FourConditionLines case is reported before writing.
    EXPECT_TRUE(lines.contains("УсловиеОплаты1=1"));
    EXPECT_TRUE(lines.contains("УсловиеОплаты2=с акцептом"));
    EXPECT_TRUE(lines.contains("НазначениеПлатежа=Первая строка вторая строка"));
    EXPECT_FALSE(text.contains("СтатусСоставителя")) << "a demand has no budget block";
    EXPECT_FALSE(text.contains("УсловиеОплаты3")) << "an optional key without a value";
    // The empty last element is what split leaves after a final CR LF, so this also proves that
    // the closing line is terminated.
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"КонецДокумента", "КонецФайла", ""}));
}

// A tax payment of the current form, byte for byte as the bank receives it.
TEST(Writer, GoldenTaxPayment)
{
    Document d = validDocument(1, 57, "18.12.2026", "125000");
    auto& f = d.fields;
    f["KPP_pl"] = "770101001";
    f["INN_pol"] = "7727406020";
    f["KPP_pol"] = "770801001";
    f["Name_pol"] = "Казначейство России (ФНС России)";
    f["NameBank_pol"] = "ОКЦ № 2 ГУ Банка России//УФК по г. Москве, г. Москва";
    f["BIK_pol"] = "004525987";
    // The account goes through keyed together with the BIK, because the control key inside an
    // account number is computed from both. Changing one without the other makes the check below
    // fail.
    f["Sch_pol"] = exchangetest::keyed("004525987", "03100643000000017300");
    f["SchBank_pol"] = "40102810545370000003";
    f["Naz_pl"] = "";
    f["Kod"] = "0";
    f["Naz"] = "Единый налоговый платеж";
    // A filled status makes this a budget payment, for which the further tax fields are required.
    // Those with nothing to tell hold "0" and not an empty string.
    f["Status"] = "01";
    f["KBK"] = "18201061201010000510";
    f["OKTMO"] = "0";
    for (const char* field : {"Osn", "Period", "NumDoc", "DateDoc"})
        f[field] = "0";
    // Checked first, so that the stored sample is a document which the checks let through to the
    // file.
    ASSERT_TRUE(exchange::checkDocuments({d}, Encoding::Windows).empty());

    QFile golden(KVITAL_GOLDEN_ORDER);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray bytes = fileOf({d});
    // Setting the variable rewrites the stored sample with the present output. The file must exist
    // already, as it has been opened for reading above. The inner scope ends before the
    // comparison, which closes the output and flushes it, and nothing has been read from golden
    // until then, so the comparison sees the new bytes.
    if (qEnvironmentVariableIsSet("KVITAL_WRITE_GOLDEN")) {
        QFile out(KVITAL_GOLDEN_ORDER);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    EXPECT_EQ(bytes, golden.readAll());
}

// The same character is refused twice, by the writer with an exception and by the checks with an
// entry. The entry names the field by its label for the user and not by the column name "Naz", and
// quotes the character.
TEST(Writer, RefusesACharacterTheEncodingLacks)
{
    Document d = validDocument(1, 1, "05.12.2026", "10");
    d.fields["Naz"] = "Сумма ≤ 100 руб.";
    EXPECT_THROW(fileOf({d}), exchange::ExchangeError);
    const auto faults = exchange::checkDocuments({d}, Encoding::Windows);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].field, "Назначение платежа");
    EXPECT_TRUE(faults[0].what.contains("≤"));
}

// Thousands of documents are checked and written in pieces side by side: the file is the
// header, every document's section as it is written alone, in the documents' order, and the
// end; the faults come in the documents' order, and a character refused names the first one.
TEST(Writer, ManyDocumentsKeepTheirOrderInTheFileAndTheFaults)
{
    // Needed for its length: in this encoding the ten letters and CR LF make 12 bytes, which are
    // cut from the end of each file written alone.
    const QByteArray endBytes = *exchange::encode(u"КонецФайла\r\n", Encoding::Windows);
    std::vector<Document> docs;
    QByteArray expected;
    for (int i = 0; i < 5000; ++i) {
        docs.push_back(validDocument(1, i + 1, "05.12.2026", QString::number(i + 1) + ".25"));
        const QByteArray alone = fileOf({docs.back()});
        const qsizetype section =
            alone.indexOf(*exchange::encode(u"СекцияДокумент=", Encoding::Windows));
        // The part before the first section is taken once, from the first file. It serves for all
        // 5000 documents because they are of one kind and the header is the same.
        if (expected.isEmpty())
            expected = alone.left(section);
        // Keeps the bytes between the header and the end line. With the section starting at byte
        // 300 of a 1000-byte file, that is 1000 - 300 - 12 = 688 bytes.
        expected += alone.mid(section, alone.size() - section - endBytes.size());
    }
    expected += endBytes;
    EXPECT_EQ(fileOf(docs), expected);

    std::vector<std::size_t> spoiled;
    // Spoils 13 documents, at indexes 3, 400, 797 and so on up to 4767, so the entries come from
    // all along the list and their order can be compared.
    for (std::size_t i = 3; i < docs.size(); i += 397) {
        docs[i].fields["S"] = "0";
        spoiled.push_back(i);
    }
    std::vector<std::size_t> found;
    for (const auto& f : exchange::checkDocuments(docs, Encoding::Windows))
        found.push_back(f.document);
    EXPECT_EQ(found, spoiled);

    // These two indexes are not among the spoilt ones. Document 3 still has a zero amount when the
    // file is written, yet the error has to be about document 10: the writer refuses characters,
    // while amounts are a matter for checkDocuments.
    docs[10].fields["Naz"] = "первый ≤";
    docs[4800].fields["Naz"] = "второй ≤";
    // Caught by hand and not with EXPECT_THROW, because the message has to be read to see which of
    // the two documents it quotes.
    try {
        fileOf(docs);
        ADD_FAILURE() << "written";
    } catch (const exchange::ExchangeError& e) {
        EXPECT_TRUE(e.message().contains("первый ≤")) << e.message().toStdString();
    }
}

TEST(Writer, SavesWholeOverTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("1c_to_kl.txt");
    exchange::saveAtomically(path, "old");
    exchange::saveAtomically(path, "new contents");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new contents");
    // One name in the listing means that saving left no second visible file beside the target,
    // after a first save and after one over an existing file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"1c_to_kl.txt"});
    // A folder that does not exist is not created; the failure comes out as an ExchangeError like
    // the other refusals.
    EXPECT_THROW(exchange::saveAtomically(dir.filePath("no/such/folder/x.txt"), "x"),
                 exchange::ExchangeError);
}

// --- checks before writing ------------------------------------------------------------------

struct FaultCase
{
    // Becomes part of the test's name through the generator at the end of the list, so it must be
    // unique there and made of letters and digits.
    const char* name;
    int kind;
    Encoding encoding;
    std::function<void(Document&)> spoil;
    // The label expected in the entry, in the words of the form, not the column that spoil
    // changes.
    const char* field;
    const char* what; // a part of the text
};

class Checks : public ::testing::TestWithParam<FaultCase>
{
};

// Two documents go in and the second alone is spoilt, so the index, number and date in the entry
// must be those of the second, and withoutFaults must keep the first.
TEST_P(Checks, NameTheField)
{
    const FaultCase& c = GetParam();
    std::vector<Document> docs = {validDocument(c.kind, 1, "05.12.2026", "100.00"),
                                  validDocument(c.kind, 2, "06.12.2026", "200.00")};
    // Comes before spoil. Afterwards it could undo the character that OutsideDos puts in, and
    // without it the ordinary documents would bring entries of their own.
    if (c.encoding == Encoding::Dos)
        for (auto& d : docs)
            d = exchangetest::dosSafe(d);
    c.spoil(docs[1]);
    const auto faults = exchange::checkDocuments(docs, c.encoding);
    // Exactly one entry: a spoilt value must be reported for one reason. An empty amount, for
    // example, is told as not filled in and not as unreadable too.
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].document, 1u);
    // For the case without a number the empty text converts to 0, and for the case without a date
    // the next line expects an invalid QDate. The entry has to hold these same values.
    EXPECT_EQ(faults[0].number, docs[1].text("N_pp").toInt());
    EXPECT_EQ(faults[0].date, QDate::fromString(docs[1].text("Data"), "dd.MM.yyyy"));
    EXPECT_EQ(faults[0].field, QString::fromUtf8(c.field));
    EXPECT_TRUE(faults[0].what.contains(QString::fromUtf8(c.what))) << faults[0].what.toStdString();
    const auto valid = exchange::withoutFaults(docs, faults);
    ASSERT_EQ(valid.size(), 1u);
    EXPECT_EQ(valid[0].text("N_pp"), "1");
}

// Makes a spoil function for one field. The two pointers are captured and read later, when the
// test runs, so they must be string literals or live as long.
const auto set = [](const char* field, const char* value) {
    return [=](Document& d) { d.fields[field] = QString::fromUtf8(value); };
};

// Each case breaks one rule and leaves the others satisfied. WrongKey keeps the account's 20
// digits and spoils just the key. WrongInn ends in 4 where the control digit is 3: for 770708389
// the weighted sum is 267, and 267 mod 11 is 3. ShortPersonInn has 11 digits, which is neither the
// 10 of an organisation nor the 12 of a person.
INSTANTIATE_TEST_SUITE_P(
    FaultyDocuments, Checks,
    ::testing::Values(
        FaultCase{"AmountNotANumber", 1, Encoding::Windows, set("S", "12,50"), "Сумма",
                  "не читается"},
        FaultCase{"AmountZero", 1, Encoding::Windows, set("S", "0"), "Сумма", "больше нуля"},
        FaultCase{"AmountThreeDecimals", 1, Encoding::Windows, set("S", "10.555"), "Сумма",
                  "двух знаков"},
        FaultCase{"AmountEmpty", 7, Encoding::Windows, set("S", ""), "Сумма", "не заполнено"},
        FaultCase{"NoDate", 1, Encoding::Windows, set("Data", ""), "Дата", "не заполнено"},
        FaultCase{"NoNumber", 7, Encoding::Windows, set("N_pp", ""), "Номер", "не заполнено"},
        FaultCase{"ShortBik", 1, Encoding::Windows, set("BIK_pl", "04452510"),
                  "БИК банка плательщика", "9 цифр"},
        FaultCase{"ShortAccount", 7, Encoding::Windows, set("Sch_pol", "4070281000000000045"),
                  "Счет получателя", "20 цифр"},
        FaultCase{"WrongKey", 1, Encoding::Windows, set("Sch_pol", "40702810900000000450"),
                  "Счет получателя", "ключ"},
        FaultCase{"NoRecipientName", 1, Encoding::Windows, set("Name_pol", ""),
                  "Наименование получателя", "не заполнено"},
        FaultCase{"NoOperation", 7, Encoding::Windows, set("Vid_op", ""), "Вид операции",
                  "не заполнено"},
        FaultCase{"BankWithoutCity", 1, Encoding::Windows,
                  set("NameBank_pol", "АО Волжский кредит"), "Город банка получателя", "город"},
        FaultCase{"OutsideWindows", 7, Encoding::Windows, set("Name_pol", "ООО «Ξ-Трейд»"),
                  "Наименование получателя", "Ξ"},
        FaultCase{"OutsideDos", 1, Encoding::Dos, set("Name_pl", "ООО «Ветер»"),
                  "Наименование плательщика", "«"},
        FaultCase{"WrongInn", 1, Encoding::Windows, set("INN_pol", "7707083894"), "ИНН получателя",
                  "контрольное число"},
        FaultCase{"ShortPersonInn", 7, Encoding::Windows, set("INN_pl", "50010073225"),
                  "ИНН плательщика", "12"},
        FaultCase{"BadKpp", 7, Encoding::Windows, set("KPP_pol", "77080100"), "КПП получателя",
                  "КПП"},
        FaultCase{"BudgetWithoutKbk", 1, Encoding::Windows,
                  [](Document& d) {
                      // The status calls for the budget fields, and the lines below fill the
                      // others, so the missing KBK is the one thing left to report.
                      d.fields["Status"] = "01";
                      d.fields["OKTMO"] = "45348000";
                      for (const char* f : {"Osn", "Period", "NumDoc", "DateDoc"})
                          d.fields[f] = "0";
                  },
                  "Поля 101–110", "КБК"},
        FaultCase{"FourConditionLines", 7, Encoding::Windows, set("Uslovie", "1\n2\n3\n4"),
                  "Условие оплаты", "трёх строк"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- reading --------------------------------------------------------------------------------

struct Variant
{
    const char* name;
    std::function<QString(QString)> change;
    const char* field;    // a field to look at after the import
    const char* expected; // its value
};

class Reading : public ::testing::TestWithParam<Variant>
{
};

// The starting point is a file from our own writer, changed in one respect, so a failure points to
// that change. The number has to stay 4, which also shows that nothing was renumbered in the empty
// table.
TEST_P(Reading, TakesTheVariant)
{
    const Variant& v = GetParam();
    const QString text = v.change(textOf(fileOf({validDocument(1, 4, "05.12.2026", "99.90")})));
    DataDir data;
    auto table = data.open(1);
    const auto report = exchange::importFile(*table, 1, bytesOf(text));
    EXPECT_EQ(report.added, 1);
    table->first();
    EXPECT_EQ(table->text("N_pp"), "4");
    EXPECT_EQ(table->text(v.field), QString::fromUtf8(v.expected));
}

// The expected values show what the reader does with each variant: a whole amount is stored as
// "840" without added decimals, a purpose in numbered parts is joined with a space, and a name
// missing from its own key is taken from the party line without the INN.
INSTANTIATE_TEST_SUITE_P(
    Files, Reading,
    ::testing::Values(
        Variant{"LineFeedsOnly", [](QString t) { return t.replace("\r\n", "\n"); }, "S", "99.90"},
        Variant{
            "NoBankCity",
            [](QString t) { return t.remove(QRegularExpression("ПлательщикБанк2=[^\r]*\r\n")); },
            "NameBank_pl", "ПАО «Банк Северный»"},
        Variant{"UnknownKeyAndBlankLines",
                [](QString t) {
                    // The inserted text begins at the start of the amount's line, so its first CR
                    // LF gives a blank line. Two extra keys and another blank line follow, and
                    // then the amount as it was.
                    return t.replace(
                        "Сумма=", "\r\nДатаСписано=06.12.2026\r\nНовыйКлюч=что-то\r\n\r\nСумма=");
                },
                "Name_pol", "АО \"Волгаэнергосбыт\""},
        Variant{"YoSpelling",
                [](QString t) { return t.replace("=Платежное поручение", "=Платёжное поручение"); },
                "INN_pol", "7704123450"},
        Variant{"Version102", [](QString t) { return t.replace("=1.03", "=1.02"); }, "Vid",
                "электронно"},
        Variant{"NameOnlyInParty",
                [](QString t) { return t.remove(QRegularExpression("Плательщик1=[^\r]*\r\n")); },
                "Name_pl", "ООО \"Северный ветер\""},
        Variant{"WholeAmount", [](QString t) { return t.replace("Сумма=99.90", "Сумма=840"); }, "S",
                "840"},
        Variant{"PurposeInParts",
                [](QString t) {
                    return t.replace(
                        QRegularExpression("НазначениеПлатежа=[^\r]*"),
                        "НазначениеПлатежа1=Оплата по счёту\r\nНазначениеПлатежа2=№ 5");
                },
                "Naz", "Оплата по счёту № 5"}),
    [](const auto& info) { return std::string(info.param.name); });

// The encoding is not passed to readFile, which has to learn it from the header before the
// Cyrillic section title can be compared.
TEST(Reading, DosFileAsItsHeaderSays)
{
    const QByteArray bytes =
        fileOf({exchangetest::dosSafe(validDocument(7, 4, "05.12.2026", "5.00"))}, Encoding::Dos);
    const auto file = exchange::readFile(bytes);
    EXPECT_EQ(file.encoding, Encoding::Dos);
    ASSERT_EQ(file.sections.size(), 1u);
    EXPECT_EQ(file.sections[0].kind, "Платежное требование");
}

struct Malformed
{
    const char* name;
    std::function<QString(QString)> change;
    // Counted from 1, in the text after the change and not in the one before it.
    int line;
};

class Refused : public ::testing::TestWithParam<Malformed>
{
};

// The table holds one document beforehand and must hold one afterwards. In cases such as BadAmount
// the first document of the file is good and the second is not, so adding documents as they are
// read would leave two rows.
TEST_P(Refused, WithTheLineAndNothingAdded)
{
    const Malformed& m = GetParam();
    const QString text = textOf(fileOf(
        {validDocument(1, 4, "05.12.2026", "99.90"), validDocument(1, 5, "06.12.2026", "10.00")}));
    DataDir data;
    data.add({validDocument(1, 1, "01.12.2026", "1.00")});
    auto table = data.open(1);
    try {
        exchange::importFile(*table, 1, bytesOf(m.change(text)));
        FAIL() << "not refused";
    } catch (const exchange::ExchangeError& e) {
        EXPECT_EQ(e.line(), m.line) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Строка %1: ").arg(m.line)));
    }
    EXPECT_EQ(rows(*table), 1);
}

// The file of two orders: header lines 1-11, the first section 12-47... found by key below.
int lineOf(const QString& text, const QString& start, int nth = 1)
{
    const QStringList lines = text.split("\r\n");
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start) && --nth == 0)
            return i + 1;
    return -1;
}

QString cutAfter(const QString& text, int line)
{
    return text.split("\r\n").mid(0, line).join("\r\n") + "\r\n";
}

// The same two documents as in the Refused test. The expected line numbers below are worked out on
// this text, so the two lists must be changed together.
const auto kTwo = [] {
    return textOf(fileOf(
        {validDocument(1, 4, "05.12.2026", "99.90"), validDocument(1, 5, "06.12.2026", "10.00")}));
};

// A file cut short is reported one line after the last it has, hence the + 1. SectionNotClosed
// removes 16 characters, the 14 letters of the closing line and its CR LF. Everything after moves
// up by one, so the second section's start, where the open section is noticed, is at its old line
// minus 1. The changes to dates and amounts keep the number of lines, so their lines stay as
// computed.
INSTANTIATE_TEST_SUITE_P(
    Files, Refused,
    ::testing::Values(
        Malformed{"NoMarker", [](QString t) { return t.mid(t.indexOf("\r\n") + 2); }, 1},
        Malformed{"TruncatedInSection",
                  [](QString t) { return cutAfter(t, lineOf(t, "Сумма=", 2)); },
                  lineOf(kTwo(), "Сумма=", 2) + 1},
        Malformed{"TruncatedBeforeEnd",
                  [](QString t) { return cutAfter(t, lineOf(t, "КонецДокумента", 2)); },
                  lineOf(kTwo(), "КонецДокумента", 2) + 1},
        Malformed{"SectionNotClosed",
                  [](QString t) { return t.replace(t.indexOf("КонецДокумента"), 16, ""); },
                  lineOf(kTwo(), "СекцияДокумент", 2) - 1},
        Malformed{"BadDate", [](QString t) { return t.replace("Дата=06.12.2026", "Дата=6.12.26"); },
                  lineOf(kTwo(), "Дата=06.12.2026")},
        Malformed{"BadAmount", [](QString t) { return t.replace("Сумма=10.00", "Сумма=10,00"); },
                  lineOf(kTwo(), "Сумма=10.00")},
        Malformed{"UnknownVersion", [](QString t) { return t.replace("=1.03", "=2.00"); }, 2},
        Malformed{"NotKeyValue", [](QString t) { return t.replace("Сумма=10.00", "Сумма 10.00"); },
                  lineOf(kTwo(), "Сумма=10.00")}),
    [](const auto& info) { return std::string(info.param.name); });

// --- duplicates and numbers -----------------------------------------------------------------

TEST(Import, SkipsWhatIsStoredAndRenumbersWhereTaken)
{
    DataDir data;
    data.add(
        {validDocument(1, 4, "05.12.2026", "99.90"), validDocument(1, 9, "01.03.2026", "1.00")});
    auto table = data.open(1);
    Document otherAmount = validDocument(1, 4, "05.12.2026", "100.00");
    Document lastYear = validDocument(1, 9, "10.12.2025", "7.00");
    // In order: the first is stored already and skipped. The second differs in amount, so it is
    // new, but number 4 is taken and it gets 10. The third repeats the second and is recognised by
    // the number in the file, although the second was stored as 10. The fourth keeps its 9, as
    // that number is held in 2026 and not in 2025.
    const QByteArray file =
        fileOf({validDocument(1, 4, "05.12.2026", "99.90"), otherAmount, otherAmount, lastYear});
    const auto report = exchange::importFile(*table, 1, file);
    EXPECT_EQ(report.read, 4);
    EXPECT_EQ(report.added, 2);
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_TRUE(report.skipped[0].what.contains("уже есть"));
    EXPECT_TRUE(report.skipped[1].what.contains("повторяет"));
    // Number 4 is taken in 2026: the year's highest (9) plus one. 9 of 2025 is free.
    ASSERT_EQ(report.renumbered.size(), 1u);
    EXPECT_EQ(report.renumbered[0].number, 4);
    EXPECT_TRUE(report.renumbered[0].what.contains("10"));
    EXPECT_EQ(rows(*table), 4);
    // lastAdded is the record's id in the table, which a bookmark can be made from; it leads to
    // the last document added, not the last one read.
    table->gotoBookmark({report.lastAdded});
    EXPECT_EQ(table->text("N_pp"), "9");
    EXPECT_EQ(table->text("Data"), "10.12.2025");

    // The header's period is December 2026, and this document is dated 2025. It is still found as
    // stored, so the search for duplicates must not be limited to the period that the header
    // states.
    const auto again = exchange::importFile(*table, 1, fileOf({lastYear}));
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.skipped.size(), 1u);
    EXPECT_EQ(rows(*table), 4);
    EXPECT_TRUE(report.text().contains("Добавлено: 2"));
}

TEST(Import, ANumberIsTakenOnlyInTheYearThatHoldsIt)
{
    DataDir data;
    data.add({validDocument(1, 4, "05.12.2025", "1.00"), validDocument(1, 4, "05.12.2026", "1.00"),
              validDocument(1, 5, "06.12.2026", "1.00"), validDocument(1, 5, "06.12.2024", "1.00"),
              validDocument(1, 7, "07.12.2026", "1.00")});
    auto table = data.open(1);
    // Other amounts or another payer's account: none of them is stored. Only 5 of 2024 and 4
    // of 2026 have numbers that their years hold.
    Document otherPayer = validDocument(1, 4, "05.12.2026", "1.00");
    // Same number, date and amount as a stored document. The other account makes it a different
    // document, yet its number still counts as taken: accounts separate duplicates but not
    // numbers.
    otherPayer.fields["Sch_pl"] = exchangetest::keyed("044525101", "40702810000000009999");
    const auto report = exchange::importFile(
        *table, 1,
        fileOf({validDocument(1, 8, "01.12.2026", "2.00"), validDocument(1, 5, "01.12.2024", "2.00"),
                validDocument(1, 4, "01.12.2024", "2.00"), validDocument(1, 6, "01.12.2026", "2.00"),
                validDocument(1, 7, "01.12.2025", "2.00"), otherPayer}));
    EXPECT_EQ(report.added, 6);
    EXPECT_TRUE(report.skipped.empty());
    ASSERT_EQ(report.renumbered.size(), 2u);
    EXPECT_EQ(report.renumbered[0].number, 5);
    EXPECT_EQ(report.renumbered[0].date, QDate(2024, 12, 1));
    // 2024 itself goes no higher than 5. The new number follows the highest of all years,
    // including those this import has added, and the next one continues from it with 10.
    EXPECT_TRUE(report.renumbered[0].what.contains("9")); // the highest, 8 of this file, plus one
    EXPECT_EQ(report.renumbered[1].number, 4);
    EXPECT_TRUE(report.renumbered[1].what.contains("10"));
}

TEST(Import, ALargeFileIsRefusedAtItsFirstFaultyDocument)
{
    std::vector<Document> docs;
    for (int i = 0; i < 3000; ++i)
        docs.push_back(validDocument(1, i + 1, "05.12.2026", "10.00"));
    QString text = textOf(fileOf(docs));
    // The amounts of the 1000th and the 2900th document spoilt (documents read on several
    // threads at once): the first one is told.
    const QString key = QStringLiteral("\nСумма=");
    int line = 0;
    qsizetype at = -1;
    // Walks from one amount to the next; starting from -1 makes the first search begin at 0.
    for (int n = 1; n <= 2900; ++n) {
        at = text.indexOf(key, at + 1);
        ASSERT_GE(at, 0);
        // Five characters replace the five of "10.00", so the length of the text and the line
        // count do not change.
        if (n == 1000 || n == 2900)
            text.replace(at + key.size(), 5, QStringLiteral("1x.00"));
        if (n == 1000)
            line = int(text.left(at + 1).count(u'\n')) + 1;
    }
    DataDir data;
    data.add({validDocument(1, 1, "01.12.2026", "1.00")});
    auto table = data.open(1);
    try {
        exchange::importFile(*table, 1, bytesOf(text));
        FAIL() << "not refused";
    } catch (const exchange::ExchangeError& e) {
        EXPECT_EQ(e.line(), line) << e.message().toStdString();
    }
    EXPECT_EQ(rows(*table), 1);
}

// The numbers asked for lie thousands apart and in two years, and a taken number must be found
// wherever it is. 3 becomes 5001, and 201 becomes 5002 and not 202, although 2025 has nothing
// above 201.
TEST(Import, NumbersFarApartAreEachFoundTaken)
{
    DataDir data;
    data.add({validDocument(1, 3, "05.12.2026", "1.00"), validDocument(1, 200, "05.12.2026", "1.00"),
              validDocument(1, 201, "05.12.2025", "1.00"), validDocument(1, 5000, "05.12.2026", "1.00")});
    auto table = data.open(1);
    // Other amounts, so none is stored already: 3 and 201 (of 2025) are taken, 200 of 2025 and
    // 4999 are free.
    const auto report = exchange::importFile(
        *table, 1,
        fileOf({validDocument(1, 3, "01.12.2026", "2.00"), validDocument(1, 200, "01.12.2025", "2.00"),
                validDocument(1, 201, "01.12.2025", "2.00"),
                validDocument(1, 4999, "01.12.2026", "2.00")}));
    EXPECT_EQ(report.added, 4);
    ASSERT_EQ(report.renumbered.size(), 2u);
    EXPECT_EQ(report.renumbered[0].number, 3);
    EXPECT_EQ(report.renumbered[1].number, 201);
    EXPECT_TRUE(report.renumbered[1].what.contains("5002")); // after 5001 given to 3
}

// The header names kPayerAccount alone, so the second account can be known just from the
// documents. Two are skipped and the third is added, which brings the table from two rows to
// three.
TEST(Import, DuplicatesAreFoundUnderEachPayerAccountOfTheFile)
{
    const QString other = exchangetest::keyed("044525101", "40702810000000009999");
    // Takes the document by value and returns the changed copy, so it can be used inside the lists
    // below.
    auto under = [](Document d, const QString& account) {
        d.fields["Sch_pl"] = account;
        return d;
    };
    DataDir data;
    data.add({validDocument(1, 4, "01.12.2026", "1.00"),
              under(validDocument(1, 5, "02.12.2026", "3.00"), other)});
    auto table = data.open(1);
    // Stored under either account, on the file's first day and on its last: skipped. The same
    // number, date and amount under the other account: a document of its own.
    const auto report = exchange::importFile(
        *table, 1,
        fileOf({validDocument(1, 4, "01.12.2026", "1.00"),
                under(validDocument(1, 5, "02.12.2026", "3.00"), other),
                under(validDocument(1, 4, "01.12.2026", "1.00"), other)}));
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].number, 4);
    EXPECT_EQ(report.skipped[1].number, 5);
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(rows(*table), 3);
}

TEST(Import, TakesOnlyThePagesKind)
{
    DataDir data;
    auto table = data.open(7);
    // The replacement changes the title both in the header and in the section, which makes a file
    // with a kind that the table does not hold. Such a document counts as read and is listed as
    // skipped with its title; it does not cause the file to be refused.
    const QString text = textOf(fileOf({validDocument(1, 1, "05.12.2026", "1.00"),
                                        validDocument(7, 2, "05.12.2026", "2.00")}))
                             .replace("=Платежное поручение", "=Банковский ордер");
    const auto report = exchange::importFile(*table, 7, bytesOf(text));
    EXPECT_EQ(report.read, 2);
    EXPECT_EQ(report.added, 1);
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_TRUE(report.skipped[0].what.contains("Банковский ордер"));
}

// --- the selection --------------------------------------------------------------------------

TEST(Selection, PeriodAccountAndNumberOrder)
{
    DataDir data;
    Document otherAccount = validDocument(1, 2, "10.12.2026", "1.00");
    otherAccount.fields["Sch_pl"] = exchangetest::keyed("044525101", "40702810000000009999");
    // Numbers 7 and 5 lie on the first and last day of the period and must be included; 1 and 6
    // lie one day outside it. Number 2 is within the dates but under another account. The three
    // that remain have dates in a different order from their numbers, so 3, 5, 7 cannot come from
    // sorting by date.
    data.add({validDocument(1, 7, "01.12.2026", "1.00"), validDocument(1, 5, "31.12.2026", "1.00"),
              validDocument(1, 1, "30.11.2026", "1.00"), validDocument(1, 6, "01.01.2027", "1.00"),
              otherAccount, validDocument(1, 3, "15.12.2026", "1.00")});
    auto table = data.open(1);
    // The index and the position are set to known values first, since the selection has to leave
    // both as it found them for whoever else is using the table.
    table->setIndex("pl_n_pp");
    table->last();
    const qint64 before = table->bookmark().id;
    const auto docs = exchange::selectDocuments(*table, 1, kFrom, kTo, kPayerAccount);
    QStringList numbers;
    for (const auto& d : docs)
        numbers << d.text("N_pp");
    EXPECT_EQ(numbers, (QStringList{"3", "5", "7"}));
    EXPECT_EQ(table->indexName(), "pl_n_pp");
    EXPECT_EQ(table->bookmark().id, before);
}
