/*
 * Fills the bank directory table with three fixed banks, one for each case a lookup can meet:
 * active, deleted and restricted. The rows go through one store::Replacement, which is committed
 * after the last add. The constants repeat values of those rows, so that tests can compare against
 * them; a change to a row has to be made in its constants too.
 */
#pragma once
// A small BIK directory written straight into Banks.db of a test's data directory.

#include <QDate>
#include <QString>
#include <store/replacement.h>

namespace testsupport {

inline const QString kKnownBik = QStringLiteral("044525101");
// The name, place type and town of the row joined as "name, г. town"; the row itself holds the
// three apart.
inline const QString kKnownBank = QStringLiteral("ПАО «Банк Северный», г. Москва");
inline const QString kKnownAccount = QStringLiteral("30101810045250000101");
inline const QString kDeletedBik = QStringLiteral("044525777");
inline const QString kRestrictedBik = QStringLiteral("046577555");
inline const QString kRestrictedBank = QStringLiteral("ООО «Банк Исетский», г. Екатеринбург");

/// A known bank, a deleted participant (since 02.03.2026) and a restricted one (LWRS since
/// 20.11.2026).
inline void addBankDirectory(const QString& dataDir)
{
    store::Replacement r(dataDir, store::TableId::Banks, 1000);
    // Later than both the deletion and the restriction date, so both are already in force in this
    // directory.
    const QDate edDate(2026, 12, 18);
    r.add({kKnownBik, QStringLiteral("ПАО «Банк Северный»"), QStringLiteral("г"),
           QStringLiteral("Москва"), kKnownAccount, QStringLiteral("20"), QStringLiteral("PSAC"),
           QDate(2001, 5, 14), QDate(), QString(), QDate(), edDate});
    // This bank has no account: the empty string stands in its place because the values are
    // positional.
    r.add({kDeletedBik, QStringLiteral("АО «Прежний банк»"), QStringLiteral("г"),
           QStringLiteral("Москва"), QString(), QStringLiteral("20"), QStringLiteral("PSDL"),
           QDate(2001, 5, 14), QDate(2026, 3, 2), QString(), QDate(), edDate});
    r.add({kRestrictedBik, QStringLiteral("ООО «Банк Исетский»"), QStringLiteral("г"),
           QStringLiteral("Екатеринбург"), QStringLiteral("30101810165770000555"),
           QStringLiteral("20"), QStringLiteral("PSAC"), QDate(2001, 5, 14), QDate(),
           QStringLiteral("LWRS"), QDate(2026, 11, 20), edDate});
    r.commit();
}

} // namespace testsupport
