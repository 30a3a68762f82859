// The program's entry: starts Qt and hands over to WinMain.

#include <QApplication>

#include <string>

#include "platform/window.h"

// The one module of the program; its handle is passed to WinMain.
struct InstanceHandle {
    int unused = 0;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // QApplication has taken its own options out of argv; the rest is the
    // command line, words joined by blanks.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    static InstanceHandle instance;
    return WinMain(&instance, nullptr, commandLine.data(), SW_SHOWNORMAL);
}
