// The error guard: what each kind of failure shows, and that a silent abort shows nothing.
#include <QTest>
#include <functional>
#include <rules/errors.h>
#include <store/errors.h>
#include <testsupport.h>
#include <ui/guard.h>

// Runs ui::guard() once per kind of failure and checks both of its results: the return value, true
// only when the body finished, and the dialogs shown. An int column selects what the body throws,
// as an exception cannot be put in the data table.
class GuardTest : public QObject
{
    Q_OBJECT
private slots:
    void failures_data();
    void failures();
};

void GuardTest::failures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ran");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("no failure") << 0 << true << QStringList{};
    QTest::newRow("silent abort") << 1 << false << QStringList{};
    QTest::newRow("store error") << 2 << false << QStringList{"Таблица занята"};
    QTest::newRow("conversion") << 3 << false
                                << QStringList{"'1-2' не является допустимым целым числом"};
    QTest::newRow("std exception") << 4 << false << QStringList{"сбой"};
    // Kind 5 throws an int, which carries no message, so a fixed text is expected.
    QTest::newRow("anything else") << 5 << false << QStringList{"Непредвиденная ошибка программы."};
}

void GuardTest::failures()
{
    QFETCH(int, kind);
    QFETCH(bool, ran);
    QFETCH(QStringList, shown);
    testsupport::ScriptedDialogs dialogs;
    const bool result = ui::guard(dialogs, [kind] {
        switch (kind) {
        case 1:
            throw store::SilentAbort();
        case 2:
            throw store::StoreError(QStringLiteral("Таблица занята"));
        case 3:
            throw rules::ConversionError::notAnInteger("1-2");
        case 4:
            throw std::runtime_error("сбой");
        case 5:
            throw 42;
        // Kind 0 throws nothing and lets the body finish.
        default:
            break;
        }
    });
    QCOMPARE(result, ran);
    QCOMPARE(dialogs.texts(), shown);
    // Whatever was shown must be an error box; for a silent abort the list is empty and nothing is
    // checked here.
    for (const auto& s : dialogs.shown)
        QCOMPARE(s.kind, testsupport::Shown::Error);
}

QTEST_MAIN(GuardTest)
#include "guard_test.moc"
