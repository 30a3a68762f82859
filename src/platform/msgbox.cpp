/*
 * Turns a style word into buttons, an icon and a default button, shows the box with Qt and maps
 * the button clicked back to an ID number. Two test paths come first: an installed hook answers in
 * place of the box, then a modal dialog hook yields the default button. Both the test path and the
 * real box take their buttons from one table, so they agree on order and results. The hook is one
 * setting for the whole program.
 */
#include "platform/msgbox.h"

#include "platform/dialog_p.h"
#include "platform/dialog_seams.h"
#include "platform/window_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

MessageBoxHook& currentHook() {
    static MessageBoxHook hook;
    return hook;
}

struct ButtonSpec {
    QMessageBox::StandardButton button;
    int result;
};

// The order matters: the default-button bits of the style index into this list. An unknown type
// gets a lone OK, so the list is never empty.
std::vector<ButtonSpec> buttonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon iconOf(UINT style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook) {
    currentHook() = std::move(hook);
}

// The hook captures this object's address, so the recorder must stay in place while installed. Its
// destructor leaves no hook set, not an earlier one.
MessageBoxRecorder::MessageBoxRecorder(int answer) : answer(answer) {
    SetMessageBoxHook([this](const MessageBoxCall& call) {
        calls.push_back(call);
        return this->answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() {
    SetMessageBoxHook(nullptr);
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    MessageBoxCall call{owner, text ? text : "", caption ? caption : "Error", style};
    if (currentHook())
        return currentHook()(call);
    if (modalDialogHookSet()) {
        // Under a test's modal hook: the default button, as Enter would.
        const std::vector<ButtonSpec> buttons = buttonsOf(style);
        // MB_DEFBUTTON2 is 0x0100, which shifts down to index 1. MB_YESNO with MB_DEFBUTTON3 gives
        // 2, past its two buttons, so the first one, IDYES, is used.
        std::size_t index = (style & MB_DEFMASK) >> 8;
        return buttons[index < buttons.size() ? index : 0].result;
    }

    // A plain QCoreApplication fails this cast too.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0; // no windows to show it in
    QWidget* parent = owner ? FrameWidget(owner) : nullptr;
    // The parent may be destroyed while exec runs and take the box with it; the QPointer then
    // turns null.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    box->setWindowTitle(QString::fromLocal8Bit(call.caption.c_str()));
    // Keeps Qt from reading markup in the text.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromLocal8Bit(call.text.c_str()));
    box->setIcon(iconOf(style));
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    const std::vector<ButtonSpec> buttons = buttonsOf(style);
    std::vector<std::pair<QPushButton*, int>> made;
    for (const ButtonSpec& entry : buttons)
        made.emplace_back(box->addButton(entry.button), entry.result);
    std::size_t defaultIndex = ((style & MB_DEFMASK) >> 8);
    if (defaultIndex >= made.size())
        defaultIndex = 0;
    box->setDefaultButton(made[defaultIndex].first);
    QPushButton* escape = nullptr;
    for (const auto& [button, result] : made)
        if (result == IDCANCEL)
            escape = button;
    if (!escape && made.size() == 1)
        escape = made.front().first;
    if (escape)
        box->setEscapeButton(escape);

    box->exec();
    // Stands when the box was destroyed during exec.
    int result = IDCANCEL;
    if (box) {
        QAbstractButton* clicked = box->clickedButton();
        if (!clicked && made.size() == 1)
            result = made.front().second;
        for (const auto& [button, value] : made)
            if (button == clicked)
                result = value;
        delete box.data();
    }
    return result;
}
