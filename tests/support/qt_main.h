#pragma once

// The main of the test programs that need a Qt application object: Qt's offscreen platform
// unless QT_QPA_PLATFORM names another, then setup (the resources the tests use), then the
// tests.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

namespace support {

inline int RunQtTests(int argc, char** argv, void (*setup)() = nullptr) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (setup)
        setup();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace support
