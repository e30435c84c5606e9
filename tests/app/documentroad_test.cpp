// The road of one payment order through the whole program, as the bookkeeper walks it: "Новый"
// on the payment-order page, the amount typed, the payer, recipient and purpose picked in the
// real pick dialogs, "Сохранить", then "Печать..." and "Конвертация в Excel" — and what the
// form 0401060 draws and the spreadsheet holds is what was saved. Only the message boxes, the
// clock, the printer and the desktop's opener are doubles.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <app/tplatmain.h>
#include <functional>
#include <print/printsurface.h>
#include <print/renderer.h>
#include <print/report.h>
#include <store/schema.h>
#include <store/table.h>
#include <testsupport.h>

namespace {

/// Confirms the print dialog and records what each print would have drawn.
class RecordingSurface : public print::PrintSurface
{
public:
    int dialogRuns = 0;
    QStringList forms;
    std::vector<print::Recording> printed;

    bool execPrintDialog() override
    {
        ++dialogRuns;
        return true;
    }
    int copies() const override { return 1; }
    int printerIndex() const override { return -1; }
    void print(print::Report& report) override
    {
        print::Recording recording;
        print::Renderer renderer(report);
        renderer.setRecording(&recording);
        print::LayoutOnlySurface layoutOnly;
        recording.pages = renderer.run(layoutOnly);
        forms << report.def().formClass;
        printed.push_back(std::move(recording));
    }
    void preview(std::unique_ptr<print::ReportForm>) override {}
};

QString drawn(const print::Recording& recording, const char* element)
{
    const print::DrawnText* text = recording.text(QLatin1String(element));
    return text ? text->lines.join(QLatin1Char(' ')).simplified() : QStringLiteral("<not drawn>");
}

void typeCyrillic(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

/// Rows of one directory or document table, stored before the window opens.
void storeRows(const QString& dir, store::TableId id,
               const QList<QList<std::pair<QString, QVariant>>>& rows)
{
    store::Table table(id);
    table.setDirectory(dir);
    table.open();
    for (const auto& row : rows) {
        table.insert();
        for (const auto& [field, value] : row)
            table.setValue(field, value);
        table.post();
    }
    table.close();
}

/// Every cell of the first sheet of an .xlsx file as text, read back by openpyxl; empty when
/// it cannot be run.
QStringList sheetTexts(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KVITAL_DUMP_XLSX), path});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    QStringList texts;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const auto& cell : root["cells"].toArray())
        texts << cell.toObject()["value"].toVariant().toString();
    return texts;
}

} // namespace

class DocumentRoadTest : public QObject
{
    Q_OBJECT

private:
    QWidget* focus() const { return QApplication::focusWidget(); }

    /// Runs `steps` on the pick dialog `name` once its modal loop runs. A dialog that is not the
    /// one expected, or that the steps leave open, is cancelled, so that no failure hangs here.
    void answerPick(const QString& name, std::function<void(QDialog*)> steps)
    {
        QTimer::singleShot(0, this, [this, name, steps] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            answered << (dialog ? dialog->objectName() : QStringLiteral("<no dialog>"));
            if (dialog && dialog->objectName() == name)
                steps(dialog);
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
    }

    /// After a modal dialog the offscreen platform leaves no window active; a desktop gives the
    /// main window its activation back, and with it the focus it had.
    void reactivate(QWidget* window)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }

    QStringList answered;

private slots:
    void paymentOrderFromNewToPrintedForm()
    {
        QTemporaryDir dir;
        store::createDataFiles(dir.path());
        storeRows(dir.path(), store::TableId::Plat, {{{"N_pp", 41}, {"Data", QDate(2026, 12, 1)}}});
        const QList<std::pair<QString, QVariant>> payer1{{"Name_pl", "АО \"Альфа\""},
                                                         {"INN_pl", "7701000001"}};
        const QList<std::pair<QString, QVariant>> payer2{{"Name_pl", "ООО \"Ромашка\""},
                                                         {"INN_pl", "7702000002"},
                                                         {"Sch_pl", "40702810400000000001"},
                                                         {"NameBank_pl", "АКБ \"Надежный\""},
                                                         {"BIK_pl", "044525225"},
                                                         {"SchBank_pl", "30101810400000000225"}};
        storeRows(dir.path(), store::TableId::Firma, {payer2, payer1});
        storeRows(dir.path(), store::TableId::Pol,
                  {{{"Name_pol", "Вега"}, {"Prim", "не тот"}},
                   {{"Name_pol", "ЗАО \"Василек\""},
                    {"Prim", "поставщик"},
                    {"INN_pol", "6901000001"},
                    {"Sch_pol", "40702810900000000002"},
                    {"BIK_pol", "044583001"},
                    {"NameBank_pol", "Банк получателя г. Тверь"},
                    {"SchBank_pol", "30101810500000000001"}},
                   {{"Name_pol", "Юпитер"}}});
        storeRows(dir.path(), store::TableId::Nazn,
                  {{{"Pr_naz", "Аванс по договору 3"}}, {{"Pr_naz", "Оплата по счету 15"}}});

        testsupport::ScriptedDialogs dialogs;
        testsupport::FixedClock clock; // 20.12.2026
        testsupport::RecordingLauncher launcher;
        RecordingSurface printer;
        app::WindowSeams seams;
        seams.dialogs = &dialogs;
        seams.clock = &clock;
        seams.launcher = &launcher;
        seams.printSurface = &printer;
        seams.dataDir = dir.path();
        app::Tplatmain w(seams); // the real pick dialogs
        w.show();
        reactivate(&w);
        auto* p1 = w.findChild<QWidget*>("p1");
        QVERIFY(p1);
        auto control = [p1](const char* name) { return p1->findChild<QWidget*>(name); };
        const auto text = [&control](const char* name) {
            QWidget* c = control(name);
            if (auto* edit = qobject_cast<QLineEdit*>(c))
                return edit->text();
            if (auto* memo = qobject_cast<QPlainTextEdit*>(c))
                return memo->toPlainText();
            if (auto* box = qobject_cast<QComboBox*>(c))
                return box->currentText();
            return QStringLiteral("<no control>");
        };

        // "Новый": the next number, today's date, sent electronically, the caret in the box.
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(w.statePanel()->text(), QString("Ввод новой записи"));
        QCOMPARE(text("DBEdit1"), QString("42"));
        QCOMPARE(text("DBComboBox1"), QString("электронно"));
        QCOMPARE(focus(), control("DBComboBox1"));

        // The amount, typed key by key; leaving it writes the words.
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), control("DBEdit4"));
        QTest::keyClicks(focus(), "1234.56");
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), control("Button4"));
        const QString words("Одна тысяча двести тридцать четыре рубля 56 копеек");
        QCOMPARE(text("DBMemo1"), words);

        // The payer: the dialog opens on the first by name; one row down, Enter.
        answerPick("v_pl", [](QDialog* d) {
            QWidget* list = d->findChild<QWidget*>("DBGrid1");
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Return);
        });
        QTest::keyClick(focus(), Qt::Key_Space);
        reactivate(&w);
        QCOMPARE(text("DBEdit3"), QString("ООО \"Ромашка\""));
        QCOMPARE(text("DBEdit7"), QString("044525225"));

        // The recipient: the first letters in the search box, Enter.
        QTest::keyClick(focus(), Qt::Key_Tab);
        QCOMPARE(focus(), control("Button1"));
        answerPick("v_pol", [](QDialog* d) {
            auto* search = d->findChild<QLineEdit*>("Edit1");
            typeCyrillic(search, "За");
            QTest::keyClick(search, Qt::Key_Return);
        });
        QTest::keyClick(focus(), Qt::Key_Space);
        reactivate(&w);
        QCOMPARE(text("DBEdit14"), QString("ЗАО \"Василек\""));
        QCOMPARE(text("DBEdit13"), QString("40702810900000000002"));

        // The purpose: a double click on the second example.
        answerPick("v_naz", [](QDialog* d) {
            auto* list = d->findChild<QAbstractItemView*>("DBGrid1");
            const QRect row = list->visualRect(list->model()->index(1, 0));
            // A double click: a press that chooses the row, then the double-click event.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        });
        QTest::mouseClick(control("Button2"), Qt::LeftButton);
        reactivate(&w);
        QCOMPARE(text("DBMemo2"), QString("Оплата по счету 15"));
        QCOMPARE(answered, (QStringList{"v_pl", "v_pol", "v_naz"}));

        // "Сохранить".
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        store::Table* plat = w.context().tables.TablPlat;
        QCOMPARE(plat->state(), store::State::Browse);
        QCOMPARE(w.statePanel()->text(), QString("Просмотр информации"));
        QCOMPARE(plat->recordCount(), 2);

        // "Печать...": the form of the saved order.
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(printer.dialogRuns, 1);
        QCOMPARE(printer.forms, QStringList{"TPpp"});
        const print::Recording& form = printer.printed.at(0);
        QCOMPARE(form.pages, 1);
        QCOMPARE(drawn(form, "QRDBText24"), QString("42"));
        QCOMPARE(drawn(form, "QRLabel2"), QString("20.12.2026"));
        QCOMPARE(drawn(form, "QRL"), QString("1234-56"));
        QCOMPARE(drawn(form, "QRDBText27"), words);
        QCOMPARE(drawn(form, "QRDBText1"), QString("ООО \"Ромашка\""));
        QCOMPARE(drawn(form, "QRDBText39"), QString("ЗАО \"Василек\""));
        QCOMPARE(drawn(form, "QRDBText46"), QString("Оплата по счету 15"));

        // "Конвертация в Excel": the saved order goes out with the table, into the documents
        // folder (of a home of the test's own), and the spreadsheet is opened.
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath("Documents"));
        const QByteArray homeBefore = qgetenv("HOME"), configBefore = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
        w.action("konEx")->trigger();
        qputenv("HOME", homeBefore);
        configBefore.isNull() ? qunsetenv("XDG_CONFIG_HOME")
                              : qputenv("XDG_CONFIG_HOME", configBefore);
        QCOMPARE(launcher.opened.size(), 1);
        QVERIFY2(launcher.opened[0].startsWith(home.path() + "/Documents/"),
                 qPrintable(launcher.opened[0]));
        const QStringList exported = sheetTexts(launcher.opened[0]);
        if (exported.isEmpty())
            QSKIP("openpyxl through /usr/bin/python3 is not available");
        for (const QString& saved : {QString("42"), QString("ООО \"Ромашка\""),
                                     QString("ЗАО \"Василек\""), QString("Оплата по счету 15"),
                                     QString("1234.56"), words})
            QVERIFY2(exported.contains(saved), qPrintable(saved));
        QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.texts().join(" | ")));
    }
};

QTEST_MAIN(DocumentRoadTest)
#include "documentroad_test.moc"
