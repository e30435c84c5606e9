/*
 * Collects the choices for an upload and leaves acting on them to the caller. The constructor
 * builds the fields, and the four getters read the widgets directly, so they must be called while
 * the dialog still exists. The dates aren't compared here; uploadExecute refuses a period that
 * starts after its end.
 */
#include "uploaddialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace exchangeui {

UploadDialog::UploadDialog(const std::vector<PayerAccount>& accounts, const QString& current,
                           const QDate& today, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("upload"));
    setWindowTitle(QStringLiteral("Выгрузка в банк"));
    // The dialog is the parent and deletes the date fields; the object name lets each be found
    // from outside.
    auto makeDate = [&](const char* name) {
        auto* d = new QDateEdit(today, this);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return d;
    };
    from_ = makeDate("from");
    to_ = makeDate("to");
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("с"), this));
    period->addWidget(from_);
    period->addWidget(new QLabel(QStringLiteral("по"), this));
    period->addWidget(to_);
    period->addStretch();

    account_ = new QComboBox(this);
    account_->setObjectName(QStringLiteral("account"));
    // The visible text may include the name, while the bare account travels as item data, which is
    // what account() returns.
    for (const PayerAccount& a : accounts)
        account_->addItem(a.name.isEmpty() ? a.account : a.account + QStringLiteral(" — ") + a.name,
                          a.account);
    // Searched by data, since the visible text may carry a name. findData gives -1 for an unknown
    // account, and the first entry is then chosen.
    const int at = account_->findData(current.trimmed());
    account_->setCurrentIndex(at >= 0 ? at : 0);

    encoding_ = new QComboBox(this);
    encoding_->setObjectName(QStringLiteral("encoding"));
    // The enum value is stored as an int, and encoding() casts it back, so the order of the
    // entries is free to change.
    encoding_->addItem(QStringLiteral("Windows (1251)"), int(exchange::Encoding::Windows));
    encoding_->addItem(QStringLiteral("DOS (866)"), int(exchange::Encoding::Dos));

    auto* form = new QFormLayout;
    // The row takes over the period layout, which was created without a parent.
    form->addRow(QStringLiteral("Период:"), period);
    form->addRow(QStringLiteral("Счет плательщика:"), account_);
    form->addRow(QStringLiteral("Кодировка:"), encoding_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Выгрузить..."));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(buttons);
}

QDate UploadDialog::from() const
{
    return from_->date();
}

QDate UploadDialog::to() const
{
    return to_->date();
}

QString UploadDialog::account() const
{
    // With no accounts offered there is no current item, and the result is an empty string.
    return account_->currentData().toString();
}

exchange::Encoding UploadDialog::encoding() const
{
    return exchange::Encoding(encoding_->currentData().toInt());
}

} // namespace exchangeui
