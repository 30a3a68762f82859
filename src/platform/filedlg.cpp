#include "platform/filedlg.h"

#include "platform/dialog_p.h"
#include "platform/dialog_seams.h"
#include "platform/window_p.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

// QFileDialog keeps its folders and sizes through QSettings, in a file of
// its own (QtProject.conf) beside the program's settings. The program writes
// nothing but its settings file and uses QSettings for nothing else, so the
// user-scope folder of QSettings is moved under /dev/null, where no file can
// be read, made or written: the dialog starts with its defaults and keeps
// nothing.
void KeepNoToolkitSettings() {
    static const bool done = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("/dev/null/kelvane-keeps-no-toolkit-settings"));
        return true;
    }();
    (void)done;
}

bool HasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// "PDB (*.pdb *.ent)", as Qt's type list reads it.
QString NameFilter(const std::string& name, const std::string& patterns) {
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name.c_str()),
                                         QString::fromUtf8(patterns.c_str()));
}

// Runs Qt's own dialog in folder; true and the chosen file's bytes on OK.
// Qt holds names as text: it lists no name that is not UTF-8, so every name
// it can give back encodes to its own bytes.
bool RunQtDialog(TFileDialog& owner, const std::string& pattern, const std::string& folder,
                 std::string& chosen) {
    KeepNoToolkitSettings();
    QWidget* parent = owner.Parent ? FrameWidget(owner.Parent->HWindow) : nullptr;
    QPointer<QFileDialog> dialog =
        new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Open"),
                        QFile::decodeName(QByteArray::fromStdString(folder)));
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const QString patternText = QFile::decodeName(QByteArray::fromStdString(pattern));
    QStringList filters;
    for (const TFileDialog::FileType& type : owner.FileTypes)
        filters << NameFilter(type.name, type.patterns);
    if (owner.FileTypes.empty() && HasWildcard(patternText))
        filters << QStringLiteral("%1 (%1)").arg(patternText);
    filters << QStringLiteral("All files (*)");
    dialog->setNameFilters(filters);
    // Without a type list the file name field starts with the buffer's text;
    // with one, the list filters and the field starts empty.
    if (owner.FileTypes.empty())
        dialog->selectFile(patternText);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    owner.IsModal = TRUE;
    const int answer = dialog->exec();
    owner.IsModal = FALSE;
    if (!dialog)
        return false;
    const bool ok = answer == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    if (ok)
        chosen = QFile::encodeName(dialog->selectedFiles().front()).toStdString();
    delete dialog.data();
    return ok;
}

} // namespace

void SetFileDialogHook(FileDialogHook hook) {
    Hook() = std::move(hook);
}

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
    if (Hook()) {
        ok = Hook()(pattern, folder, chosen);
    } else if (ModalDialogHookSet()) {
        ok = false; // under a test's modal hook: Cancel, never a wait
    } else {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return -1;
        ok = RunQtDialog(*this, pattern, folder, chosen);
    }
    if (!ok || chosen.empty())
        return IDCANCEL;

    const fs::path absolute = (current / fs::path(chosen)).lexically_normal();
    FilePath = absolute.native();
    fs::current_path(absolute.parent_path(), error);
    return IDOK;
}
