#include "platform/filedlg.h"

#include "platform/dialog_p.h"
#include "platform/dialog_seams.h"
#include "platform/filedlg_p.h"
#include "platform/window_p.h"

#include <QApplication>
#include <QPointer>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

FileDialogHook& currentHook() {
    static FileDialogHook hook;
    return hook;
}

// "PDB (*.pdb *.ent)", as the type list shows it.
FileTypeChoice typeChoice(const std::string& name, const std::string& patterns) {
    return {QStringLiteral("%1 (%2)").arg(readableName(name), readableName(patterns)), patterns};
}

// Runs the dialog window-modal over the owner's window, starting in folder;
// true and the chosen file's bytes on Open.
bool RunDialog(TFileDialog& owner, const std::string& pattern, const std::string& folder,
               std::string& chosen) {
    QWidget* parent = owner.Parent ? FrameWidget(owner.Parent->HWindow) : nullptr;
    std::vector<FileTypeChoice> types;
    for (const TFileDialog::FileType& type : owner.FileTypes)
        types.push_back(typeChoice(type.name, type.patterns));
    if (owner.FileTypes.empty() && hasWildcard(pattern))
        types.push_back(typeChoice(pattern, pattern));
    types.push_back(typeChoice("All files", "*"));
    // Without a type list the file name field starts with the buffer's text;
    // with one, the list filters and the field starts empty.
    const QString field = owner.FileTypes.empty() ? readableName(pattern) : QString();
    QPointer<FileOpenDialog> dialog =
        new FileOpenDialog(parent ? parent->window() : nullptr, folder, std::move(types), field);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    owner.IsModal = TRUE;
    const int answer = dialog->exec();
    owner.IsModal = FALSE;
    if (!dialog)
        return false;
    const bool ok = answer == QDialog::Accepted;
    if (ok)
        chosen = dialog->chosenPath();
    delete dialog.data();
    return ok;
}

} // namespace

void SetFileDialogHook(FileDialogHook hook) {
    currentHook() = std::move(hook);
}

// FilePath is a reference to the caller's string, which must outlive this object because Execute
// reads and writes it.
TFileDialog::TFileDialog(TWindowsObject* parent, int templateId, std::string& path, TModule* module)
    : TDialog(parent, "", module), FilePath(path), TemplateId(templateId) {}

BOOL TFileDialog::Create() {
    return FALSE;
}

int TFileDialog::Execute() {
    // The buffer's folder part (if any) is where the dialog starts; its name
    // part is the pattern. Paths stay bytes throughout.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const fs::path given = current / fs::path(FilePath.empty() ? std::string("*") : FilePath);
    const std::string name = given.filename().native();
    const std::string pattern = name.empty() ? std::string("*") : name;
    std::string folder = given.parent_path().lexically_normal().native();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();

    std::string chosen;
    bool ok = false;
    if (currentHook()) {
        ok = currentHook()(pattern, folder, chosen);
    } else if (modalDialogHookSet()) {
        ok = false; // under a test's modal hook: Cancel, never a wait
    } else {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return -1;
        ok = RunDialog(*this, pattern, folder, chosen);
    }
    if (!ok || chosen.empty())
        return IDCANCEL;

    const fs::path absolute = (current / fs::path(chosen)).lexically_normal();
    FilePath = absolute.native();
    fs::current_path(absolute.parent_path(), error);
    return IDOK;
}
