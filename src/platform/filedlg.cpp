#include "platform/filedlg.h"

#include "platform/dialog_p.h"
#include "platform/testhooks.h"
#include "platform/window_p.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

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
    // part is the pattern.
    const QString buffer = QFile::decodeName(QByteArray::fromStdString(FilePath));
    const QFileInfo given(QDir::current(), buffer.isEmpty() ? QStringLiteral("*") : buffer);
    const QString pattern = given.fileName().isEmpty() ? QStringLiteral("*") : given.fileName();
    const QString folder = given.absolutePath();

    QString chosen;
    bool ok = false;
    if (Hook()) {
        std::string path;
        ok = Hook()(QFile::encodeName(pattern).toStdString(),
                    QFile::encodeName(folder).toStdString(), path);
        chosen = QFile::decodeName(QByteArray::fromStdString(path));
    } else if (ModalDialogHookSet()) {
        ok = false; // under a test's modal hook: Cancel, never a wait
    } else {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return -1;
        KeepNoToolkitSettings();
        QWidget* parent = Parent ? FrameWidget(Parent->HWindow) : nullptr;
        QPointer<QFileDialog> dialog =
            new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Open"), folder);
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        QStringList filters;
        if (HasWildcard(pattern))
            filters << QStringLiteral("%1 (%1)").arg(pattern);
        filters << QStringLiteral("All files (*)");
        dialog->setNameFilters(filters);
        // The file name field starts with the buffer's text.
        dialog->selectFile(pattern);
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        IsModal = TRUE;
        const int answer = dialog->exec();
        IsModal = FALSE;
        if (dialog) {
            ok = answer == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
            if (ok)
                chosen = dialog->selectedFiles().front();
            delete dialog.data();
        }
    }
    if (!ok || chosen.isEmpty())
        return IDCANCEL;

    const QFileInfo file(QDir::current(), chosen);
    const QString absolute = QDir::cleanPath(file.absoluteFilePath());
    FilePath = QFile::encodeName(absolute).toStdString();
    QDir::setCurrent(QFileInfo(absolute).absolutePath());
    return IDOK;
}
