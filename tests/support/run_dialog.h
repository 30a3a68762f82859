#pragma once

// Running a dialog under the modal hook, as a user would: the
// function acts on the open dialog through its controls.

#include <functional>

#include "platform/dialog.h"
#include "platform/testhooks.h"

// Runs the dialog modally, deletes it and returns its result; act runs on the
// open dialog (a dialog still open when act returns ends with Cancel).
inline int RunDialog(TDialog* dialog, const std::function<void(TDialog&)>& act) {
    ScopedModalDialogHook hook(act);
    const int result = dialog->Execute();
    delete dialog;
    return result;
}
