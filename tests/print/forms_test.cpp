#include "printtest.h"

#include <QtTest>
class FormsTest : public QObject
{
    Q_OBJECT
};
QTEST_MAIN(FormsTest)
#include "forms_test.moc"
