/*
 * Turns a pick group into the matching dialog, runs it modally and passes back only whether it was
 * accepted, never a row.
 */
#include "dialogpicker.h"

#include "pickdialogs.h"

#include <memory>

namespace dirs {

DialogPicker::DialogPicker(ui::AppContext& ctx) : ctx_(ctx) {}

bool DialogPicker::pick(ui::PickGroup group, QWidget* parent)
{
    std::unique_ptr<PickDialog> dialog;
    switch (group) {
    case ui::PickGroup::Payer:
        dialog = std::make_unique<Tv_pl>(ctx_, parent);
        break;
    case ui::PickGroup::Recipient:
        dialog = std::make_unique<Tv_pol>(ctx_, parent);
        break;
    case ui::PickGroup::Purpose:
        dialog = std::make_unique<Tv_naz>(ctx_, parent);
        break;
    }
    // A group outside the three cases creates no dialog and is answered like a cancelled pick.
    if (!dialog)
        return false;
    return dialog->exec() == QDialog::Accepted;
}

} // namespace dirs
