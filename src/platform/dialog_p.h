#pragma once

// Dialogs seen from inside the platform layer: the widgets behind a dialog
// and its controls.

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>

#include "platform/dialog.h"
#include "platform/dialog_seams.h"

#include <vector>

// A check box that toggles itself only when told to.
class CheckBoxWidget : public QCheckBox {
public:
    CheckBoxWidget(const QString& text, QWidget* parent, bool autoToggle)
        : QCheckBox(text, parent), autoToggle(autoToggle) {}
    bool autoToggle;

protected:
    void nextCheckState() override {
        if (autoToggle)
            QCheckBox::nextCheckState();
    }
};

// A radio button whose group is the template's: checking an automatic one
// clears the others of its group.
class RadioButtonWidget : public QRadioButton {
public:
    RadioButtonWidget(const QString& text, QWidget* parent, bool autoCheck)
        : QRadioButton(text, parent), autoCheck(autoCheck) {
        setAutoExclusive(false);
    }
    // Sets or clears the mark; setting it clears the group's other marks.
    void setMark(bool checked) {
        setChecked(checked);
        if (checked && autoCheck)
            for (const QPointer<RadioButtonWidget>& peer : peers)
                if (peer && peer != this)
                    peer->setChecked(false);
    }
    bool autoCheck;
    std::vector<QPointer<RadioButtonWidget>> peers; // the automatic ones of its group

protected:
    void nextCheckState() override {
        if (autoCheck)
            setMark(true);
    }
};

// A list box; changes made by the program send no notification.
class ListBoxWidget : public QListWidget {
public:
    ListBoxWidget(QWidget* parent, bool sorted) : QListWidget(parent), sorted(sorted) {}
    bool sorted;
    int programmatic = 0;
};

struct ProgramChange {
    explicit ProgramChange(ListBoxWidget* w) : list(w) {
        if (list)
            ++list->programmatic;
    }
    ~ProgramChange() {
        if (list)
            --list->programmatic;
    }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;
    QPointer<ListBoxWidget> list;
};

struct DialogControl {
    DialogControlTemplate source;
    QPointer<QWidget> widget;
    HWND handle = nullptr;
};

class DialogWidget;

struct TDialog::Impl {
    QPointer<DialogWidget> widget;
    std::vector<DialogControl> controls; // in template order
    int baseX = 1;                       // dialog font's base units
    int baseY = 1;
    bool ended = false;
    int result = 0;
    bool running = false; // in the modal loop
};

// The template's control of that number, or nullptr.
DialogControl* findDialogControl(TDialog& dialog, int id);
// The dialog whose window this is, or nullptr.
TDialog* dialogOf(HWND window);
// Whether a test's modal hook is set: message boxes and file dialogs without
// a hook of their own then answer at once instead of waiting for a user.
bool modalDialogHookSet();
