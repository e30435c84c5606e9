#pragma once

namespace app {

/// Names the program and its icon, and makes every text it shows Russian whatever the locale of
/// the session: the default locale (dates, month and day names of the calendars) and the
/// toolkit's own texts (buttons, print and file dialogs) through its Russian translation.
/// Windows keep the titles the program gives them: no application name is appended to them.
/// Call once, after the QApplication is made.
void setUpApplication();

} // namespace app
