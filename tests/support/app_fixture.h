#pragma once

// The program's main window started as main starts it, for the tests that drive the whole
// program through its menu commands.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <memory>

#include "app/kelvane.h"
#include "model/molecule.h"
#include "platform/testhooks.h"
#include "readers/readvibr.h"
#include "settings_folder.h" // tests/support

namespace support {

// Each test starts the program afresh: no settings file (under the test program's own
// XDG_CONFIG_HOME), no molecule, no modes, the first rotation, an empty clipboard and no help
// requests; the accelerators of the menu as main loads them. The window is gone after the test.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(IniPath().c_str());
        MainMolecule.release();
        Vibro.release();
        MainRotation = TMatrix(1.0f);
        FileName.clear();
        ClearHelpRequests();
        QGuiApplication::clipboard()->clear();
        app = std::make_unique<MApp>("Kelvane Program ", nullptr, nullptr, commandLine,
                                     SW_SHOWNORMAL);
        app->HAccTable = LoadAccelerators(nullptr, "MenuAccelerator");
        app->InitInstance();
        main = dynamic_cast<MWindow*>(app->MainWindow);
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->HWindow, nullptr);
        ProcessPendingMessages();
    }
    void TearDown() override {
        app.reset();
        ProcessPendingMessages();
    }

    // A menu command, and whatever it queues.
    void Command(UINT command) {
        SendMessage(main->HWindow, WM_COMMAND, command, 0);
        ProcessPendingMessages();
    }
    // What the screen shows of pane i.
    QImage Pane(int i) const { return WindowScreenImage(main->Plot[i]->HWindow); }

    char commandLine[1] = {0};
    std::unique_ptr<MApp> app;
    MWindow* main = nullptr;
};

} // namespace support
