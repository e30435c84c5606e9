#pragma once

namespace ui {

/// The seven row commands, as a page carries them out. The main window dispatches the actions
/// neww, dubl, red, sav, bak, dell and delall to the page of PageMode; a page that has no such
/// command keeps the default, which does nothing.
class CommandTarget
{
public:
    virtual ~CommandTarget() = default;
    virtual void newwExecute() {}
    virtual void dublExecute() {}
    virtual void redExecute() {}
    virtual void savExecute() {}
    virtual void bakExecute() {}
    virtual void dellExecute() {}
    virtual void delallExecute() {}
};

} // namespace ui
