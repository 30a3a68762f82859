// The main window's menu "MOLECULE_COMMANDS" and its keys "MenuAccelerator".

#include "app/kelvane.h"
#include "platform/resource.h"

// resources/resources.cpp repeats this declaration by hand to call the function, so a changed
// signature has to be changed there as well or the program no longer links.
void RegisterMoleculeMenu();

// Both tables are registered under names that src/app/kelvane.cpp uses again as plain strings: the
// MWindow constructor assigns "MOLECULE_COMMANDS" and WinMain loads "MenuAccelerator". WinMain
// registers the resources before it does either. Menu items and keys meet only in the command id,
// so a key works through the second table, while the text after a tab in a menu item just displays
// it. Ctrl+C is Center here, and Copy has Ctrl+Ins. Alt+3 sends CM_RECENTFILE1 + 2, from which
// CMRecentFile takes index 2, the third path of the list.
void RegisterMoleculeMenu() {
    // File has to stay the first popup and keep its four items, the separator counted:
    // showRecentFiles finds it at position 0, deletes whatever stands from position 4 on and
    // appends the recent files there. An item added here without raising kFileMenuItems would be
    // deleted as if it were an old recent file. Items marked MF_GRAYED need something shown first;
    // openMolecule enables eight of them by command id once a file has been read, among them Copy,
    // Fit and Vibration, Read. A new item that needs a molecule has to join that loop too.
    RegisterMenu("MOLECULE_COMMANDS", MenuTemplate{{
                                          {"&File",
                                           {{"&Open", CM_FILEOPEN},
                                            {"Save &Picture...", CM_SAVEPICTURE, MF_GRAYED},
                                            MenuSeparator(),
                                            {"E&xit", CM_FILEEXIT}}},
                                          {"&Edit", {{"&Copy\tCtrl+Ins", CM_EDITCOPY, MF_GRAYED}}},
                                          {"&View",
                                           {{"&Stereo\tCtrl+S", CM_STEREO},
                                            {"Zoom &In\tCtrl+N", CM_ZOOMIN, MF_GRAYED},
                                            {"Zoom &Out\tCtrl+O", CM_ZOOMOUT, MF_GRAYED},
                                            {"&Center\tCtrl+C", CM_CENTER, MF_GRAYED},
                                            {"&Fit\tHome", CM_FIT, MF_GRAYED},
                                            {"O&rient", CM_ORIENT, MF_GRAYED}}},
                                          {"&Vibration",
                                           {{"&Read", CM_READVIBRATION, MF_GRAYED},
                                            {"&Select", CM_SELECTVIBRATION, MF_GRAYED},
                                            {"&Option", CM_VIBROOPTIONS, MF_GRAYED},
                                            {"S&pectrum...", CM_SPECTRUM, MF_GRAYED},
                                            {"Save &Animation...", CM_SAVEANIMATION, MF_GRAYED}}},
                                          {"&Options",
                                           {{"&Inputs...", CM_INPUTOPTIONS},
                                            {"&Plot...", CM_PLOTOPTIONS},
                                            {"&Chemistry...", CM_CHEMOPTIONS},
                                            MenuSeparator(),
                                            {"&Save", CM_SAVEOPTIONS}}},
                                          {"&Help",
                                           {{"&Contents", CM_HELPCONTENTS},
                                            {"&Search for Help On...", CM_HELPSEARCH},
                                            {"&How to Use Help", CM_HELPUSE},
                                            MenuSeparator(),
                                            {"&About Kelvane...", CM_ABOUT}}},
                                      }});

    // Control characters stand for Ctrl with their letter: ^S is 19.
    RegisterAccelerators("MenuAccelerator", AcceleratorTable{{
                                                {19, 0, CM_STEREO},
                                                {15, 0, CM_ZOOMOUT},
                                                {14, 0, CM_ZOOMIN},
                                                {3, 0, CM_CENTER},
                                                {VK_INSERT, FVIRTKEY | FCONTROL, CM_EDITCOPY},
                                                {VK_HOME, FVIRTKEY, CM_FIT},
                                                // The frames of a file of several structures.
                                                {VK_HOME, FVIRTKEY | FCONTROL, CM_FIRSTFRAME},
                                                {VK_PRIOR, FVIRTKEY, CM_PREVIOUSFRAME},
                                                {VK_NEXT, FVIRTKEY, CM_NEXTFRAME},
                                                {VK_END, FVIRTKEY | FCONTROL, CM_LASTFRAME},
                                                // Alt+1 to Alt+8: the recent files.
                                                {'1', FVIRTKEY | FALT, CM_RECENTFILE1},
                                                {'2', FVIRTKEY | FALT, CM_RECENTFILE1 + 1},
                                                {'3', FVIRTKEY | FALT, CM_RECENTFILE1 + 2},
                                                {'4', FVIRTKEY | FALT, CM_RECENTFILE1 + 3},
                                                {'5', FVIRTKEY | FALT, CM_RECENTFILE1 + 4},
                                                {'6', FVIRTKEY | FALT, CM_RECENTFILE1 + 5},
                                                {'7', FVIRTKEY | FALT, CM_RECENTFILE1 + 6},
                                                {'8', FVIRTKEY | FALT, CM_RECENTFILE1 + 7},
                                            }});
}
