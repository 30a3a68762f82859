// The vibration tests run on Qt's offscreen platform with one application
// object and the program's resources.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "platform/resource.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    RegisterProgramResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
