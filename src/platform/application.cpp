// The application object: making the main window and running the loop.

#include "platform/window.h"

#include <QApplication>
#include <QCoreApplication>

#include "platform/window_p.h"
#include "platform/window_system_p.h"

using namespace windowing;

// A null name becomes an empty string, as std::string cannot be built from a null pointer.
TApplication::TApplication(const char* name, HINSTANCE instance, HINSTANCE prevInstance,
                           char* cmdLine, int cmdShow)
    : Name(name ? name : ""), hInstance(instance), hPrevInstance(prevInstance), lpCmdLine(cmdLine),
      nCmdShow(cmdShow) {
    currentApplication() = this;
}

TApplication::~TApplication() {
    delete MainWindow; // clears MainWindow
    WindowSystem& s = windowSystem();
    // Cleared only where they still point here, so another application's registration survives.
    if (s.application == this)
        s.application = nullptr;
    if (s.running == this)
        s.running = nullptr;
}

// Each stage runs only while Status is 0, so a main window that could not be made also skips the
// message loop.
void TApplication::Run() {
    if (!hPrevInstance)
        InitApplication();
    if (Status == 0)
        InitInstance();
    if (Status == 0)
        MessageLoop();
}

void TApplication::InitApplication() {}

void TApplication::InitInstance() {
    InitMainWindow();
    // MakeWindow() deletes a window it cannot create and returns null, so MainWindow is left null
    // and not dangling.
    MainWindow = MakeWindow(MainWindow);
    if (!MainWindow) {
        Status = EM_INVALIDMAINWINDOW;
        return;
    }
    if (HAccTable)
        SetWindowAccelerators(MainWindow->HWindow, HAccTable);
    MainWindow->Show(nCmdShow);
}

void TApplication::InitMainWindow() {
    MainWindow = new TWindow(nullptr, Name.c_str());
}

void TApplication::MessageLoop() {
    if (!MainWindow || !MainWindow->HWindow || !QCoreApplication::instance())
        return;
    WindowSystem& s = windowSystem();
    // Saved and put back after the loop, so a nested run leaves the outer application marked as
    // running.
    TApplication* outer = s.running;
    s.running = this;
    // Closing the last window does not end the loop by itself; it takes an explicit quit or exit.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::exec();
    s.running = outer;
    // Carries out deletions that were still queued when the loop ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

BOOL TApplication::CanClose() {
    return MainWindow ? MainWindow->CanClose() : TRUE;
}

TWindowsObject* TApplication::MakeWindow(TWindowsObject* window) {
    if (!window)
        return nullptr;
    if (window->Create())
        return window;
    delete window;
    return nullptr;
}

// Takes ownership: the dialog is deleted once Execute() returns, so it must come from new and not
// be used afterwards.
int TApplication::ExecDialog(TWindowsObject* dialog) {
    if (!dialog)
        return -1;
    int result = dialog->Execute();
    delete dialog;
    return result;
}
