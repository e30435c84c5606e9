// The other process of the store tests.
//   store_test_helper hold DIR FILE   opens the table FILE ("Plat.db") shared, says "open",
//                                     and keeps it open until its input ends
//   store_test_helper post DIR        posts payment orders 1, 2, 3... for ever, saying
//                                     "posted N" after each post returns

#include "pattern.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>
#include <iostream>
#include <store/schema.h>
#include <store/table.h>
#include <string>

namespace {

store::TableId idOfFile(const QString& file)
{
    for (std::size_t i = 0; i < store::allTables().size(); ++i)
        if (file == QLatin1String(store::allTables()[i].file))
            return store::TableId(i);
    return store::TableId::Plat;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    try {
        if (args[1] == u"hold" && args.size() == 4) {
            store::Table t(idOfFile(args[3]));
            t.setDirectory(args[2]);
            t.open();
            std::printf("open\n");
            std::fflush(stdout);
            std::string line;
            while (std::getline(std::cin, line)) {
            }
            return 0;
        }
        if (args[1] == u"post") {
            store::Table t(store::TableId::Plat);
            t.setDirectory(args[2]);
            t.open();
            for (int n = 1;; ++n) {
                t.insert();
                t.setInteger("N_pp", n);
                t.setDate("Data", QDate(2020, 1, 1).addDays(n));
                t.setText("Name_pol", recipientOf(n));
                t.setText("S", QString::number(n * 10));
                t.setText("Naz", purposeOf(n));
                t.post();
                std::printf("posted %d\n", n);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
