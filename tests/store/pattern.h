#pragma once
// The rows that the posting helper writes: every field follows from the document number.

#include <QString>

inline QString purposeOf(int n)
{
    return QStringLiteral("Назначение платежа %1 ").arg(n).repeated(40);
}

inline QString recipientOf(int n)
{
    return QStringLiteral("Получатель %1").arg(n);
}
