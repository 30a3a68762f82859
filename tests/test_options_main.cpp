// The option dialog tests run on Qt's offscreen platform with one application
// object and the program's dialog templates.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

#include "settings/option.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    RegisterOptionDialogs();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
