#pragma once

#include <ui/appcontext.h>
#include <ui/seams.h>

namespace dirs {

/// The real Picker: creates the pick dialog of the group (v_pl, v_pol or v_naz) over the
/// context's tables, shows it modally, frees it, and answers whether it closed with OK.
class DialogPicker : public ui::Picker
{
public:
    explicit DialogPicker(ui::AppContext& ctx);
    bool pick(ui::PickGroup group, QWidget* parent) override;

private:
    ui::AppContext& ctx_;
};

} // namespace dirs
