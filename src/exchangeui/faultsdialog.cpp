/*
 * Shows the faults of an upload and turns the user's decision into the dialog's result. The
 * constructor does all the work: the number of valid documents selects both the wording and
 * whether a button that accepts exists at all. The caller reads just the result of exec() and does
 * the writing itself.
 */
#include "faultsdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace exchangeui {

FaultsDialog::FaultsDialog(const std::vector<exchange::Fault>& faults, int documents, int faulty,
                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("faults"));
    setWindowTitle(QStringLiteral("Документы с ошибками"));
    // With 12 documents and 3 faulty ones, 9 are valid: the text asks whether to write those 9.
    // With 12 faulty, none is left and the question becomes a plain statement.
    const int valid = documents - faulty;
    auto* text = new QLabel(
        valid > 0
            ? QStringLiteral("Документов с ошибками: %1 из %2. Их банк не примет. "
                             "Выгрузить остальные (%3)?")
                  .arg(faulty)
                  .arg(documents)
                  .arg(valid)
            : QStringLiteral("Ни один из документов (%1) не может быть выгружен.").arg(documents),
        this);
    text->setObjectName(QStringLiteral("text"));
    text->setWordWrap(true);

    // One row per fault, not per document, so a document with several faults takes several rows.
    auto* table = new QTableWidget(int(faults.size()), 4, this);
    table->setObjectName(QStringLiteral("table"));
    table->setHorizontalHeaderLabels({QStringLiteral("Номер"), QStringLiteral("Дата"),
                                      QStringLiteral("Поле"), QStringLiteral("Что не так")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    for (int r = 0; r < int(faults.size()); ++r) {
        const exchange::Fault& f = faults[std::size_t(r)];
        // The order must match the headings above, and the count the 4 columns.
        const QString cells[] = {QString::number(f.number), exchange::fileDate(f.date), f.field,
                                 f.what};
        for (int c = 0; c < 4; ++c)
            table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // Done after the cells are filled, because the widths are measured from their contents.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(this);
    if (valid > 0) {
        QPushButton* write =
            buttons->addButton(QStringLiteral("Выгрузить остальные"), QDialogButtonBox::AcceptRole);
        write->setObjectName(QStringLiteral("writeValid"));
    }
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Enter cancels unless another button has the focus, so faulty documents aren't skipped by a
    // stray key.
    cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* all = new QVBoxLayout(this);
    all->addWidget(text);
    all->addWidget(table, 1);
    all->addWidget(buttons);
    resize(640, 320);
}

} // namespace exchangeui
