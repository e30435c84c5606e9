// The table files under the standard sqlite3 tool with the key order loaded as an extension:
// checked, queried in key order and written, and then read by the store as its own rows.

#include "storetest.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace store;
using namespace storetest;

namespace {

// Runs the sqlite3 shell on `file` with the extension loaded; its output, or a failure.
QString shell(const QString& file, const QString& sql)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "the sqlite3 tool is not installed";
        return {};
    }
    QProcess p;
    p.start(tool, {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                   QStringLiteral(".load %1").arg(QStringLiteral(KVITAL_KEY_ORDER_EXTENSION)),
                   file, sql});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(SqliteTool, checksQueriesAndWritesATableFile)
{
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(KVITAL_KEY_ORDER_EXTENSION)));
    DataDir data;
    {
        auto t = data.open(TableId::Pol);
        for (const char* name : {"ёлкин", "Абрамов", "Жуков", "борисов"})
            addRecipient(*t, QString::fromUtf8(name));
    }
    const QString file = data.file(TableId::Pol);
    EXPECT_EQ(shell(file, "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(shell(file, "SELECT Name_pol FROM Pol ORDER BY Name_pol;"),
              QStringLiteral("Абрамов\nборисов\nёлкин\nЖуков"));
    EXPECT_EQ(shell(file, "INSERT INTO Pol (Name_pol, Prim) VALUES ('Егоров', 'из sqlite3');"
                          "PRAGMA integrity_check;"),
              "ok");

    auto t = data.open(TableId::Pol);
    EXPECT_EQ(walk(*t, "Name_pol"),
              (QStringList{"Абрамов", "борисов", "Егоров", "ёлкин", "Жуков"}));
    t->findNearest(QStringLiteral("Его"));
    EXPECT_EQ(t->text("Prim"), QStringLiteral("из sqlite3"));
}

} // namespace
