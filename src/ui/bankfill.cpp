/*
 * Finds a bank by its BIK in the directory table and copies its name and account into a document
 * row. findBank() gathers the directory's fields into BankDetails without any dialog;
 * fillFromBik() calls it, warns of a deleted or restricted bank, asks before replacing other texts
 * and only then writes. The lookup moves the directory table's current row and does not put it
 * back. A row not being edited or an unknown BIK ends the call silently with nothing written.
 */
#include "bankfill.h"

#include <store/table.h>

namespace ui {

namespace {

// The bank field of a document names the settlement after the bank: "ПАО «Банк», г. Москва".
QString bankName(const QString& name, const QString& tnp, const QString& nnp)
{
    if (nnp.isEmpty())
        return name;
    // A settlement type without its dot gets one: "г" and "Москва" give "г. Москва", and so do
    // "г." and "Москва".
    const QString place = tnp.isEmpty()        ? nnp
                          : tnp.endsWith(u'.') ? tnp + QLatin1Char(' ') + nnp
                                               : tnp + QLatin1String(". ") + nnp;
    return name.isEmpty() ? place : name + QLatin1String(", ") + place;
}

QString day(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The restriction codes with what the known ones mean.
QString restrictionText(const QString& codes)
{
    QStringList out;
    for (const QString& code : codes.split(u' ', Qt::SkipEmptyParts))
        out << (code == QLatin1String("LWRS") ? code + QStringLiteral(" (отзыв лицензии)") : code);
    return out.join(QStringLiteral(", "));
}

} // namespace

std::optional<BankDetails> findBank(store::Table* banks, const QString& bik)
{
    if (!banks || !banks->isOpen() || bik.isEmpty() || banks->isEmpty())
        return std::nullopt;
    banks->findNearest(bik);
    // The nearest row may be that of another BIK, so only an equal one counts.
    if (banks->text(QStringLiteral("BIK")) != bik)
        return std::nullopt;
    BankDetails d;
    d.bik = bik;
    d.name = bankName(banks->text(QStringLiteral("NameP")), banks->text(QStringLiteral("Tnp")),
                      banks->text(QStringLiteral("Nnp")));
    d.account = banks->text(QStringLiteral("Ks"));
    d.deleted = banks->text(QStringLiteral("Status")) == QLatin1String("PSDL");
    // A null date reads as 30.12.1899, which is a valid date; the test leaves deletedSince invalid
    // instead, and the warning then omits the day.
    if (!banks->isNull(QStringLiteral("Date_out")))
        d.deletedSince = banks->date(QStringLiteral("Date_out"));
    d.restrictions = banks->text(QStringLiteral("Rstr"));
    if (!banks->isNull(QStringLiteral("Rstr_date")))
        d.restrictedSince = banks->date(QStringLiteral("Rstr_date"));
    return d;
}

void fillFromBik(store::Table* banks, Dialogs& dialogs, store::Table& row, const BankFields& fields)
{
    if (row.state() != store::State::Edit && row.state() != store::State::Insert)
        return;
    const QString bik = row.text(QLatin1String(fields.bik)).trimmed();
    if (bik.size() != 9)
        return;
    const std::optional<BankDetails> bank = findBank(banks, bik);
    if (!bank)
        return;

    if (bank->deleted) {
        const QString since =
            bank->deletedSince.isValid() ? QStringLiteral(" с %1").arg(day(bank->deletedSince))
                                         : QString();
        dialogs.warning(QStringLiteral("Участник расчётов с БИК %1 (%2) исключён из справочника "
                                       "БИК%3. Реквизиты его банка не заполнены.")
                            .arg(bik, bank->name, since));
        return;
    }
    if (!bank->restrictions.isEmpty()) {
        const QString since = bank->restrictedSince.isValid()
                                  ? QStringLiteral(" с %1").arg(day(bank->restrictedSince))
                                  : QString();
        dialogs.warning(QStringLiteral("Участнику расчётов с БИК %1 (%2)%3 ограничено участие в "
                                       "расчётах: %4.")
                            .arg(bik, bank->name, since, restrictionText(bank->restrictions)));
    }

    const QString nameField = QLatin1String(fields.name);
    const QString accountField = QLatin1String(fields.account);
    const int size = row.fieldSize(nameField);
    // Cut to the field's size before comparing, so a name that was stored cut is found equal and
    // brings no new question. A size of 0 or less means no cut.
    const QString name = size > 0 ? bank->name.left(size) : bank->name;
    const QString oldName = row.text(nameField);
    const QString oldAccount = row.text(accountField);
    if (oldName == name && oldAccount == bank->account)
        return;
    // Only a text that is not blank and would change needs the user's consent; a blank field is
    // filled without a question.
    const auto replaces = [](const QString& old, const QString& now) {
        return !old.trimmed().isEmpty() && old != now;
    };
    if (replaces(oldName, name) || replaces(oldAccount, bank->account)) {
        const QString account =
            bank->account.isEmpty() ? QStringLiteral("нет") : bank->account;
        if (!dialogs.question(QStringLiteral("Заменить реквизиты банка данными справочника БИК?\n"
                                             "%1\nКорсчет: %2")
                                  .arg(name, account)))
            return;
    }
    row.setText(nameField, name);
    // An empty account from the directory is written as well and clears an old one, which the
    // question has shown as "нет".
    row.setText(accountField, bank->account);
}

} // namespace ui
