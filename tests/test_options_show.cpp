// Shows each option dialog in a real window and saves a picture of it, for
// looking at the layout: show_option_dialogs <folder> writes COLOROPTIONS.png,
// INPUTOPTIONS.png, CHEMISTRYOPTIONS.png, CHEMISTRYOPTIONS-radius.png and
// VIBROOPTIONS.png there. Not a test: run it under a display (Xvfb).

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "model/chemistr.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "settings/option.h"
#include "settings/voption.h"

namespace {

std::string GetCaption(TDialog& dialog) {
    char buffer[128] = {};
    GetWindowText(dialog.HWindow, buffer, sizeof buffer);
    return buffer;
}

// Grabs the dialog's window as the screen shows it.
bool Save(TDialog& dialog, const std::string& path) {
    ProcessPendingMessages(200);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QDialog*>(widget) &&
            widget->windowTitle() == QString::fromLatin1(GetCaption(dialog).c_str()))
            return widget->grab().save(QString::fromStdString(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    RegisterOptionDialogs();
    ChemistryInfo table;
    ChemistryInfo::BondFudge = 1.12f;
    MPlotStyle plot;
    plot.Angle = 123.45f; // a value longer than the field's five characters
    plot.LabelAtoms = 0;
    FileParameters params;
    params.Type = 1;
    MVibroStyle vibro;
    vibro.Mode = 1;

    int failures = 0;
    auto show = [&](TDialog* dialog, const std::string& name, void (*act)(TDialog&)) {
        std::unique_ptr<TDialog> owner(dialog);
        if (!dialog->Create()) {
            std::fprintf(stderr, "%s: cannot create\n", name.c_str());
            ++failures;
            return;
        }
        if (act)
            act(*dialog);
        if (!Save(*dialog, folder + "/" + name + ".png")) {
            std::fprintf(stderr, "%s: cannot save\n", name.c_str());
            ++failures;
        }
        dialog->CloseWindow(IDCANCEL);
    };
    show(new MColorOptionDialog(nullptr, "COLOROPTIONS", plot), "COLOROPTIONS", nullptr);
    show(new MInputOptionDialog(nullptr, "INPUTOPTIONS", params), "INPUTOPTIONS", nullptr);
    show(new MChemistryOptionDialog(nullptr, "CHEMISTRYOPTIONS"), "CHEMISTRYOPTIONS", nullptr);
    show(new MChemistryOptionDialog(nullptr, "CHEMISTRYOPTIONS"), "CHEMISTRYOPTIONS-radius",
         [](TDialog& d) {
             TypeText(d, 311, "Cl");
             ClickControl(d, 10);
         });
    show(new MVibroOptionDialog(nullptr, "VIBROOPTIONS", vibro), "VIBROOPTIONS", nullptr);
    return failures == 0 ? 0 : 1;
}
