#pragma once
// A data directory with the six empty tables, the scripted doubles and a main window over them.

#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <app/tplatmain.h>
#include <memory>
#include <store/schema.h>

namespace testsupport {

struct WindowFixture
{
    WindowFixture() { store::createDataFiles(dir.path()); }

    /// Makes and shows the window; waits until it is active unless its start-up failed.
    app::Tplatmain& start()
    {
        app::WindowSeams seams;
        seams.dialogs = &dialogs;
        seams.clock = &clock;
        seams.launcher = &launcher;
        seams.picker = &picker;
        seams.files = &files;
        seams.dataDir = dir.path();
        window = std::make_unique<app::Tplatmain>(seams);
        window->show();
        window->activateWindow();
        if (!window->endRequested()) [[maybe_unused]]
            const bool active = QTest::qWaitForWindowActive(window.get());
        return *window;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    FixedClock clock;
    RecordingLauncher launcher;
    ScriptedPicker picker;
    ScriptedFiles files;
    std::unique_ptr<app::Tplatmain> window;
};

} // namespace testsupport
