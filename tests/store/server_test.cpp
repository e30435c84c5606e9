// The server engine's ground: the settings file, the order of text keys, the creation and the
// copy of the tables by kvital-mkdata.

#include "servertest.h"
#include "storetest.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <algorithm>
#include <store/collation.h>
#include <store/conf.h>
#include <store/pgschema.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace store;
using namespace storetest;

namespace {

struct ConfCase
{
    const char* name;
    const char* text;
    const char* conninfo; // nullptr: refused
    const char* message;  // part of the refusal
};
void PrintTo(const ConfCase& c, std::ostream* os)
{
    *os << c.name;
}

const ConfCase kConfs[] = {
    {"keywords", "host=/run/pg dbname=kvital user=buh\n", "host=/run/pg dbname=kvital user=buh",
     nullptr},
    {"commentsAndBlanks", "# сервер бухгалтерии\n\n  service=kvital  \n\n", "service=kvital",
     nullptr},
    {"uri", "postgresql://buh@server/kvital\n", "postgresql://buh@server/kvital", nullptr},
    {"passwordKeyword", "host=server password=secret", nullptr, "~/.pgpass"},
    {"passwordInUri", "postgresql://buh:secret@server/kvital", nullptr, "PGPASSWORD"},
    {"twoLines", "host=a\nhost=b\n", nullptr, "одна строка подключения к серверу базы данных, а их 2"},
    {"onlyComments", "# нет строки\n", nullptr, "а их 0"},
    {"unparsable", "host='server", nullptr, "не разобрана"},
    {"unknownKeyword", "hots=server", nullptr, "не разобрана"},
};

class Conf : public ::testing::TestWithParam<ConfCase>
{
};

TEST_P(Conf, oneConnectionLineWithoutPassword)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QLatin1String(kSettingsFile)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam().text);
    f.close();
    if (GetParam().conninfo) {
        EXPECT_EQ(serverOf(dir.path()), QByteArray(GetParam().conninfo));
        return;
    }
    try {
        serverOf(dir.path());
        FAIL() << "accepted";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().message)))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String(kSettingsFile)));
        EXPECT_FALSE(e.message().contains(QLatin1String("secret")));
    }
}

INSTANTIATE_TEST_SUITE_P(Server, Conf, ::testing::ValuesIn(kConfs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Server, aFolderWithoutSettingsKeepsItsFiles)
{
    DataDir data;
    EXPECT_EQ(serverOf(data.path()), std::nullopt);
}

// The optional BIK directory is there with the other tables on the server, and as its file
// beside the table files only.
TEST(Server, aFolderHoldsTheBankDirectoryOnTheServerOrAsItsFile)
{
    DataDir files(false);
    EXPECT_TRUE(holdsTable(files.path(), "Banks.db"));
    ASSERT_TRUE(QFile::remove(files.file(TableId::Banks)));
    EXPECT_FALSE(holdsTable(files.path(), "Banks.db"));
    KVITAL_NEED_SERVER();
    DataDir server(true);
    EXPECT_TRUE(holdsTable(server.path(), "Banks.db"));
}

// Connecting anew in the background never waits for the server: one that takes the
// connection and keeps silent leaves it opening, and the program goes on.
TEST(Server, connectingWithoutWaitingLeavesASilentServerPending)
{
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size), 0);
    detail::pg::Connection c;
    c.startOpen("host=127.0.0.1 port=" + QByteArray::number(ntohs(at.sin_port)) +
                " dbname=kvital user=buh sslmode=disable");
    EXPECT_TRUE(c.opening());
    EXPECT_FALSE(c.pollOpen());
    EXPECT_FALSE(c.pollOpen());
    EXPECT_TRUE(c.opening());
    c.close();
    ::close(silent);
}

// Texts ordered by the server's key expression, equal keys in their given order.
QStringList serverOrder(detail::pg::Connection& c, const QStringList& keys)
{
    QByteArray array = "{";
    for (const QString& k : keys) {
        QByteArray e = k.toUtf8();
        e.replace("\\", "\\\\").replace("\"", "\\\"");
        array += (array.size() > 1 ? ",\"" : "\"") + e + "\"";
    }
    array += "}";
    detail::pg::Result r =
        c.exec("SELECT k FROM unnest($1::text[]) WITH ORDINALITY AS u(k, i) ORDER BY " +
                   detail::pg::keyExpression(tableDef(TableId::Pol),
                                             *findField(tableDef(TableId::Pol), "Name_pol"))
                       .replace("\"Name_pol\"", "k") +
                   " NULLS FIRST, i",
               detail::pg::Params().text(array));
    QStringList out;
    for (int i = 0; i < r.rows(); ++i)
        out << r.text(i, 0);
    return out;
}

const char* const kTrickyKeys[] = {
    "ёлка", "Ёж", "еж", "Ежи", "ЕЛЬ", "жук", "Ель", "ель", "ООО \"Ромашка\"", "ООО «Ромашка»",
    "ООО Ромашка", "ооо ромашка", "Zebra", "apple", "Apple", "Яблоко", "яблоко", "юг", "1-й",
    "10", "9", "", " пробел", "А-Б", "А,Б", "А.Б", "А_Б", "Аб", "аБв", "№ 5", "{скобка}", "ѐ",
    "Ђ", "ђ", "є", "Є", "Ў", "ў", "é", "É", "ß", "Ω", "ω", "@", "~", "Е", "Ё", "ё", "е", "Ж",
};

// The payers' index on the files and the server's key give one order, tricky keys and many
// random ones alike.
TEST(Server, textKeysOrderAsInTheFiles)
{
    KVITAL_NEED_SERVER();
    ServerSchema schema;
    createServerTables(schema.conninfo());

    QStringList keys;
    for (const char* k : kTrickyKeys)
        keys << QString::fromUtf8(k);
    DataDir data;
    auto pol = data.open(TableId::Pol);
    for (const QString& k : keys)
        addRecipient(*pol, k.isEmpty() ? QStringLiteral(" ") : k);
    pol->setIndex("pol_name");
    QStringList files = walk(*pol, "Name_pol");
    QStringList tricky = keys;
    tricky.replace(tricky.indexOf(QString()), QStringLiteral(" "));
    EXPECT_EQ(serverOrder(schema.admin(), tricky), files);

    // Random texts over an alphabet of the characters that order differently by case, by
    // script or by code point.
    const QString alphabet = QString::fromUtf8("aAzZ09 -_.,\"«»№ЁёЕеЖжАаЯяЎўЂђéÉßΩω~{}@");
    QRandomGenerator rnd(17);
    QStringList random;
    for (int i = 0; i < 3000; ++i) {
        QString s;
        for (int n = rnd.bounded(6); n >= 0; --n)
            s += alphabet.at(rnd.bounded(alphabet.size()));
        random << s;
    }
    QStringList expected = random;
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const QByteArray x = a.toUtf8(), y = b.toUtf8();
        return detail::compareKeys(x.constData(), std::size_t(x.size()), y.constData(),
                                   std::size_t(y.size())) < 0;
    });
    EXPECT_EQ(serverOrder(schema.admin(), random), expected);
}

QString mkdata()
{
    return QString::fromLocal8Bit(KVITAL_MKDATA_PATH);
}

int runTool(const QStringList& args, QString* err = nullptr)
{
    QProcess p;
    p.start(mkdata(), args);
    p.waitForFinished(120000);
    if (err)
        *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

qint64 serverCount(detail::pg::Connection& c, const char* table)
{
    return c.exec("SELECT COUNT(*) FROM \"" + QByteArray(table) + "\"").int64(0, 0);
}

TEST(Server, mkdataCreatesTheTablesOnceAndCopiesEveryRow)
{
    KVITAL_NEED_SERVER();
    ServerSchema schema;
    const QString conninfo = QString::fromUtf8(schema.conninfo());
    QString err;
    ASSERT_EQ(runTool({"--pg", conninfo}, &err), 0) << err.toStdString();
    EXPECT_EQ(runTool({"--pg", conninfo}, &err), 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8("уже есть таблицы"))) << err.toStdString();

    QTemporaryDir dir;
    ASSERT_EQ(runTool({dir.path(), "--demo"}), 0);
    {
        Table plat(TableId::Plat);
        plat.setDirectory(dir.path());
        plat.open();
        addOrder(plat, 7, QDate(2026, 3, 1), QString::fromUtf8("ООО \"Тест\"\tтаб\\слэш"),
                 "100-00");
        const qint64 second = addOrder(plat, 8, QDate(), {}, {});
        plat.gotoBookmark({second});
        plat.remove(); // the highest identity is not given again on the server
        plat.insert();
        plat.setText("Naz", QString::fromUtf8("строка 1\nстрока 2\r\n"));
        plat.post();
    }
    ASSERT_EQ(runTool({"--copy", dir.path(), "--pg", conninfo}, &err), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("Pol: 7")) << err.toStdString();

    auto& c = schema.admin();
    EXPECT_EQ(serverCount(c, "Firma"), 3);
    EXPECT_EQ(serverCount(c, "Pol"), 7);
    EXPECT_EQ(serverCount(c, "Nazn"), 6);
    detail::pg::Result r = c.exec("SELECT \"N\", \"N_pp\", \"Data\", \"Name_pol\", \"S\", \"Naz\" "
                                  "FROM \"Plat\" ORDER BY \"N\"");
    ASSERT_EQ(r.rows(), 2);
    EXPECT_EQ(r.int64(0, 1), 7);
    EXPECT_EQ(r.text(0, 2), "2026-03-01");
    EXPECT_EQ(r.text(0, 3), QString::fromUtf8("ООО \"Тест\"\tтаб\\слэш"));
    EXPECT_EQ(r.text(0, 4), "100-00");
    EXPECT_EQ(r.int64(1, 0), 3);
    EXPECT_EQ(r.text(1, 5), QString::fromUtf8("строка 1\nстрока 2\r\n"));
    detail::pg::Result next =
        c.exec("INSERT INTO \"Plat\" (\"N_pp\") VALUES (9) RETURNING \"N\"");
    EXPECT_EQ(next.int64(0, 0), 4);

    // A second copy finds the tables full and leaves them as they are.
    EXPECT_EQ(runTool({"--copy", dir.path(), "--pg", conninfo}, &err), 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8("не пуста"))) << err.toStdString();
    EXPECT_EQ(serverCount(c, "Firma"), 3);
}

// The server takes fewer rows than a file holds (here a trigger drops the recipients): the
// copy says so and leaves nothing copied, not even the tables copied before.
TEST(Server, mkdataCopiesAllOrNothingByTheCounts)
{
    KVITAL_NEED_SERVER();
    ServerSchema schema;
    const QString conninfo = QString::fromUtf8(schema.conninfo());
    QString err;
    ASSERT_EQ(runTool({"--pg", conninfo}, &err), 0) << err.toStdString();
    QTemporaryDir dir;
    ASSERT_EQ(runTool({dir.path(), "--demo"}), 0);
    auto& c = schema.admin();
    c.run("CREATE FUNCTION kvt_drop() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; "
          "END $$; CREATE TRIGGER kvt_drop BEFORE INSERT ON \"Pol\" FOR EACH ROW EXECUTE "
          "FUNCTION kvt_drop()");
    EXPECT_EQ(runTool({"--copy", dir.path(), "--pg", conninfo}, &err), 1);
    EXPECT_TRUE(err.contains(QString::fromUtf8("Pol.db: в файле 7 строк, в базу данных попало 0")))
        << err.toStdString();
    EXPECT_EQ(serverCount(c, "Firma"), 0);
    EXPECT_EQ(serverCount(c, "Pol"), 0);
}

TEST(Server, mkdataRefusesAPasswordOnTheCommandLine)
{
    QString err;
    EXPECT_EQ(runTool({"--pg", "host=/nowhere password=secret"}, &err), 1);
    EXPECT_TRUE(err.contains("~/.pgpass")) << err.toStdString();
}

} // namespace
