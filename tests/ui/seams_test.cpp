// The real seams: the desktop opener's exit status seen, and message boxes wide enough for
// their titles.
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ui/realseams.h>

class SeamsTest : public QObject
{
    Q_OBJECT
private slots:
    void launcherSeesTheOpenerFail_data();
    void launcherSeesTheOpenerFail();
    void boxShowsItsWholeTitle();
};

void SeamsTest::launcherSeesTheOpenerFail_data()
{
    QTest::addColumn<QString>("script"); // the opener's body; empty: no such program
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("why");
    // The file reaches the opener as one argument, untouched by any shell.
    QTest::newRow("the opener takes it") << "[ -f \"$1\" ] || exit 9; exit 0" << true << "";
    QTest::newRow("no application for the type")
        << "echo 'x-www-browser: not found' >&2; echo 'xdg-open: no method available for opening' >&2; exit 3" << false
        << "кодом 3.\nxdg-open: no method available";
    QTest::newRow("the opener crashes") << "kill -SEGV $$" << false << "аварийно";
    QTest::newRow("no opener at all") << "" << false << "не запущена";
    QTest::newRow("the opener runs the application itself") << "sleep 5" << true << "";
}

void SeamsTest::launcherSeesTheOpenerFail()
{
    QFETCH(QString, script);
    QFETCH(bool, opened);
    QFETCH(QString, why);
    QTemporaryDir dir;
    QString program = dir.filePath("нет-такого-opener");
    if (!script.isEmpty()) {
        program = dir.filePath("opener");
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString file = dir.filePath("Квиталь 1; $(rm -rf x) 'q'.xlsx");
    QFile(file).open(QIODevice::WriteOnly);

    ui::DesktopLauncher launcher(program, 1000);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(launcher.open(file), opened);
    QVERIFY2(launcher.failure().contains(why), qPrintable(launcher.failure()));
    QCOMPARE(launcher.failure().isEmpty(), opened);
    QVERIFY(clock.elapsed() < 4000); // an opener that goes on running is not waited for
}

void SeamsTest::boxShowsItsWholeTitle()
{
    ui::MessageBoxDialogs dialogs;
    QString title;
    int width = 0, titleWidth = 0;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        width = box->width();
        QFont bold = box->font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(title);
        box->accept();
    });
    dialogs.question("Да?");
    // The title as the program sets it, and room for it beside the title bar's buttons.
    QCOMPARE(title, QString("Подтверждение"));
    QVERIFY2(width >= titleWidth + 100, qPrintable(QString("%1 < %2").arg(width).arg(titleWidth)));
}

QTEST_MAIN(SeamsTest)
#include "seams_test.moc"
