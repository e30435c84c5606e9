#include "docpage.h"
#include "pagetables.h"

#include <array>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <store/schema.h>
#include <store/table.h>
#include <ui/dbcontrols.h>

// The arrangement of a document page: the rows of the form, their captions and dividing lines,
// with the differences of the demand and the demand-order.

namespace docs {

namespace {

QFrame* line(QFrame::Shape shape)
{
    auto* f = new QFrame;
    f->setFrameShape(shape);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

QLabel* caption(const char* text)
{
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

} // namespace

void DocPage::compact(QWidget* w) const
{
    // The form has many rows: single-line controls a little lower than the style's default,
    // memos from two lines, date boxes wide enough for the whole date.
    const QFontMetrics fm(font());
    const int line = fm.height() + 6;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->setMinimumHeight(fm.lineSpacing() * 2 + 8);
    } else if (auto* date = qobject_cast<ui::DateEdit*>(w)) {
        date->setFixedHeight(line);
        date->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00.00.0000")) +
                              date->calendarButton()->sizeHint().width() + 10);
    } else {
        w->setFixedHeight(line);
    }
}

void DocPage::buildLayout()
{
    auto ctl = [this](const char* field) { return control(QString::fromUtf8(field)); };
    auto label = [](const char* field) { return fieldLabel(field); };
    auto button = [this](ui::PickGroup g) -> QPushButton* {
        for (const auto& p : kPicks)
            if (p.group == g)
                return buttons_.value(&p);
        return nullptr;
    };
    const bool demand = kind_->kind == 7;
    const bool demandOrder = kind_->kind == 8;
    const bool order = kind_->kind == 1;

    // Columns: 0 left caption, 1 left field, 2 the vertical line, 3 right caption, 4 right field,
    // 5 second right caption, 6 second right field.
    auto* g = new QGridLayout(this);
    g->setContentsMargins(6, 3, 6, 3);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(1);
    g->setColumnStretch(1, 5);
    g->setColumnStretch(4, 1);
    g->setColumnStretch(6, 1);
    int row = 0;
    auto hline = [&] { g->addWidget(line(QFrame::HLine), row++, 0, 1, 7); };
    auto vline = [&](int from, int rows) { g->addWidget(line(QFrame::VLine), from, 2, rows, 1); };
    auto right = [&](int r, const char* field) {
        g->addWidget(caption(label(field)), r, 3);
        g->addWidget(ctl(field), r, 4, 1, 3);
    };
    // An ИНН with the КПП of the same side beside it, as the form splits the row.
    auto innKpp = [&](const char* inn, const char* kpp) {
        auto* box = new QHBoxLayout;
        box->setSpacing(4);
        box->addWidget(ctl(inn), 1);
        box->addSpacing(6);
        box->addWidget(caption(label(kpp)));
        box->addWidget(ctl(kpp), 1);
        return box;
    };
    auto captionWith = [](QLabel* l, QWidget* w) {
        auto* box = new QHBoxLayout;
        box->setSpacing(6);
        box->addWidget(l);
        box->addWidget(w);
        box->addStretch(1);
        return box;
    };

    // 1. Title and number, date, way of sending.
    {
        auto* box = new QHBoxLayout;
        box->setSpacing(3);
        auto* title = caption(kind_->title);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        box->addWidget(title);
        ctl("N_pp")->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("0")) * 6 + 12);
        box->addWidget(ctl("N_pp"));
        box->addSpacing(6);
        box->addWidget(caption(label("Data")));
        box->addWidget(ctl("Data"));
        box->addSpacing(6);
        box->addWidget(caption(kind_->vidLabel));
        vid_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        vid_->setMinimumContentsLength(8);
        box->addWidget(vid_, 1);
        g->addLayout(box, row++, 0, 1, 7);
    }
    hline();

    // Demands: condition of payment and term for acceptance.
    if (demand) {
        g->addWidget(caption(label("Uslovie")), row, 0);
        g->addWidget(ctl("Uslovie"), row, 1);
        vline(row, 1);
        right(row, "Srok");
        g->setRowStretch(row, 1);
        ++row;
        hline();
    }

    // 2. Amount in words.
    {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        box->addWidget(caption("Сумма  "));
        box->addWidget(caption("прописью  "));
        box->addStretch(1);
        g->addLayout(box, row, 0);
        if (demandOrder) {
            g->addWidget(ctl("S_p"), row, 1);
            vline(row, 1);
            g->addWidget(caption(label("Srok")), row, 3, Qt::AlignTop);
            g->addWidget(ctl("Srok"), row, 4, 1, 3, Qt::AlignTop);
        } else {
            g->addWidget(ctl("S_p"), row, 1, 1, 6);
        }
        g->setRowStretch(row, 1);
        ++row;
    }
    hline();

    // 3. Payer.
    {
        const int top = row;
        g->addWidget(caption(label("INN_pl")), row, 0);
        g->addLayout(innKpp("INN_pl", "KPP_pl"), row, 1);
        right(row, "S");
        ++row;
        g->addWidget(ctl("Name_pl"), row, 0, 1, 2);
        right(row, "Sch_pl");
        ++row;
        g->addLayout(captionWith(caption(label("Name_pl")), button(ui::PickGroup::Payer)), row, 0,
                     1, 2);
        ++row;
        vline(top, row - top);
    }
    hline();

    // 4. Payer's bank.
    {
        const int top = row;
        g->addWidget(ctl("NameBank_pl"), row, 0, 1, 2);
        right(row, "BIK_pl");
        ++row;
        g->addWidget(caption(label("NameBank_pl")), row, 0, 1, 2);
        right(row, "SchBank_pl");
        ++row;
        vline(top, row - top);
    }
    hline();

    // 5. Recipient's bank.
    {
        const int top = row;
        g->addWidget(ctl("NameBank_pol"), row, 0, 1, 2);
        right(row, "BIK_pol");
        ++row;
        g->addLayout(captionWith(caption(label("NameBank_pol")), button(ui::PickGroup::Recipient)),
                     row, 0, 1, 2);
        right(row, "SchBank_pol");
        ++row;
        vline(top, row - top);
    }
    hline();

    // 6. Recipient, with the codes grid on the right.
    {
        const int top = row;
        g->addWidget(caption(label("INN_pol")), row, 0);
        g->addLayout(innKpp("INN_pol", "KPP_pol"), row, 1);
        right(row, "Sch_pol");
        ++row;
        g->addWidget(ctl("Name_pol"), row, 0, 2, 2);
        const char* codes[3][2] = {{"Vid_op", "Ocher"}, {"Naz_pl", "Sp_pl"}, {"Kod", "Rez"}};
        for (int i = 0; i < 3; ++i) {
            g->addWidget(caption(label(codes[i][0])), row + i, 3);
            g->addWidget(ctl(codes[i][0]), row + i, 4);
            g->addWidget(caption(label(codes[i][1])), row + i, 5);
            g->addWidget(ctl(codes[i][1]), row + i, 6);
        }
        g->addWidget(caption(label("Name_pol")), row + 2, 0, 1, 2);
        row += 3;
        vline(top, row - top);
    }
    hline();

    // Payment orders: the budget fields 101 and 104-110 of a tax payment in the paper form's
    // order, on two lines of four whose columns line up. Each box is wide enough for its whole
    // field, and the extra width goes to the boxes by their fields' sizes.
    if (order) {
        auto* box = new QGridLayout;
        box->setHorizontalSpacing(6);
        box->setVerticalSpacing(g->verticalSpacing());
        const store::TableDef& def = table_->def();
        const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
        constexpr std::array<const char*, 8> kBudget{"Status", "KBK",    "OKTMO",   "Osn",
                                                     "Period", "NumDoc", "DateDoc", "TypePl"};
        constexpr int kPerLine = 4;
        for (int i = 0; i < int(kBudget.size()); ++i) {
            const char* f = kBudget[std::size_t(i)];
            const store::FieldDef* field = store::findField(def, QLatin1String(f));
            const int size = field ? field->size : 2;
            const int column = 2 * (i % kPerLine);
            box->addWidget(caption(label(f)), i / kPerLine, column);
            ctl(f)->setMinimumWidth(digit * size + 12);
            box->addWidget(ctl(f), i / kPerLine, column + 1);
            box->setColumnStretch(column + 1, std::max(box->columnStretch(column + 1), size));
        }
        g->addLayout(box, row++, 0, 1, 7);
        hline();
    }

    // 7. Purpose.
    {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(caption(label("Naz")));
        box->addWidget(button(ui::PickGroup::Purpose));
        box->addStretch(1);
        if (demand) {
            // A shorter memo, the two dates of the demand to its right. The dates stand in a
            // block of their own at the top of the row, so that the memo grows with the window.
            auto* dates = new QGridLayout;
            dates->setContentsMargins(0, 0, 0, 0);
            dates->setHorizontalSpacing(g->horizontalSpacing());
            dates->setVerticalSpacing(g->verticalSpacing());
            int line = 0;
            for (const char* f : {"Data_doc", "Data_kar"}) {
                dates->addWidget(caption(label(f)), line, 0);
                dates->addWidget(ctl(f), line, 1);
                ++line;
            }
            dates->setColumnStretch(0, 1);
            dates->setRowStretch(line, 1);
            g->addLayout(box, row, 0);
            g->addWidget(ctl("Naz"), row, 1);
            vline(row, 1);
            g->addLayout(dates, row, 3, 1, 4);
            g->setRowStretch(row, 2);
            ++row;
        } else {
            g->addLayout(box, row, 0);
            g->addWidget(ctl("Naz"), row, 1, 1, 6);
            g->setRowStretch(row, demandOrder ? 2 : 3);
            ++row;
        }
    }

    // Demand-orders: the amount to pay and the date of placing in the card file.
    if (demandOrder) {
        hline();
        g->addLayout(captionWith(caption(label("S_op")), ctl("S_op")), row, 0, 1, 2);
        vline(row, 1);
        g->addWidget(caption(label("Data_kar")), row, 3, 1, 3);
        g->addWidget(ctl("Data_kar"), row, 6);
        ++row;
    }
}

} // namespace docs
