// The data directory for a program file, Windows and POSIX paths.
#include <QTest>
#include <app/datadir.h>

// Table-driven check of app::dataDirFor(). Qt Test calls dataDir_data() once, then dataDir() for
// each row, so a new case needs only a new row.
class DataDirTest : public QObject
{
    Q_OBJECT
private slots:
    void dataDir_data();
    void dataDir();
};

void DataDirTest::dataDir_data()
{
    // QFETCH looks columns up by these names and types, so both places must change together.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("dataDir");
    QTest::newRow("windows:directory") << R"(C:\Work\Pay\prog.exe)"
                                       << R"(C:\Work\Pay\Data)";
    // A program directly in a root expects the root itself, without Data; "posix:root" below is
    // alike.
    QTest::newRow("windows:drive root") << R"(C:\prog.exe)"
                                        << R"(C:\)";
    QTest::newRow("windows:share") << R"(\\host\share\prog.exe)"
                                   << R"(\\host\share\Data)";
    QTest::newRow("windows:drive relative") << R"(D:prog.exe)"
                                            << R"(D:\Data)";
    // The given slashes are kept and only the joining separator is a backslash.
    QTest::newRow("windows:forward slashes") << "C:/Work/prog.exe"
                                             << R"(C:/Work\Data)";
    QTest::newRow("posix:directory") << "/opt/kvital/kvital"
                                     << "/opt/kvital/Data";
    QTest::newRow("posix:root") << "/kvital"
                                << "/";
    QTest::newRow("posix:cyrillic") << "/home/бухгалтер/Квиталь/kvital"
                                    << "/home/бухгалтер/Квиталь/Data";
    QTest::newRow("posix:blanks") << "/home/a b/my apps/kvital"
                                  << "/home/a b/my apps/Data";
    // A bare name has neither drive nor slash, and expects the POSIX separator before Data.
    QTest::newRow("no directory") << "kvital"
                                  << "/Data";
}

void DataDirTest::dataDir()
{
    QFETCH(QString, program);
    QFETCH(QString, dataDir);
    QCOMPARE(app::dataDirFor(program), dataDir);
}

QTEST_APPLESS_MAIN(DataDirTest)
#include "datadir_test.moc"
