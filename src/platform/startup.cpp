// Starting the windows: Qt from the command line's words before "--", then
// the program's WinMain with the file to open.

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

// The one module of the program; its handle is passed to WinMain.
struct InstanceHandle {
    int unused = 0;
};

int optionsEnd(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0)
            return i;
    return argc;
}

int StartHeadless(char* program, const std::function<int()>& run) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int qtCount = 1;
    char* qtWords[] = {program, nullptr};
    QApplication app(qtCount, qtWords);
    return run();
}

int StartWindows(int argc, char** argv, WinMainFunction winMain) {
    const int end = optionsEnd(argc, argv);
    // Qt sees only the words before "--" and takes its own options
    // (-display, -reverse, ...) out of them.
    int qtCount = end;
    std::vector<char*> qtWords(argv, argv + end);
    qtWords.push_back(nullptr);
    QApplication app(qtCount, qtWords.data());
    QApplication::setQuitOnLastWindowClosed(false);
    // The file names are taken from the words as bytes: a name need not be
    // UTF-8.
    std::vector<std::string> files;
    for (int i = 1; i < qtCount; ++i) {
        const char* word = qtWords[static_cast<size_t>(i)];
        if (word[0] == '-' && word[1] != '\0') {
            std::fprintf(stderr, "kelvane: unknown option '%s'\nTry 'kelvane --help'.\n", word);
            return 2;
        }
        files.emplace_back(word);
    }
    for (int i = end + 1; i < argc; ++i)
        files.emplace_back(argv[i]);
    if (files.size() > 1) {
        std::fputs("kelvane: one file at a time\nTry 'kelvane --help'.\n", stderr);
        return 2;
    }
    std::string file = files.empty() ? std::string() : files.front();
    static InstanceHandle instance;
    return winMain(&instance, nullptr, file.data(), SW_SHOWNORMAL);
}
