#pragma once

// The file-open dialog.
//
// The path buffer holds a wildcard pattern when the dialog starts ("*.xyz";
// a pattern with a folder, "data/*.pdb", starts in that folder). The dialog
// lists the pattern's files and the folders of the current directory, and
// its file type list offers all files as well. On OK the buffer holds the
// chosen file's absolute path, as long as it is and with its case as it
// stands, and that file's folder becomes the process's current directory;
// on Cancel buffer and current directory are left as they were.

#include "platform/dialog.h"

#include <string>

// The template numbers of the file dialog (both open a file).
constexpr int SD_FILEOPEN = 32256;
constexpr int SD_FILESAVE = 32257;

class TFileDialog : public TDialog {
public:
    TFileDialog(TWindowsObject* parent, int templateId, std::string& path,
                TModule* module = nullptr);

    // The dialog has no template: Create fails and Execute runs it.
    BOOL Create() override;
    int Execute() override;

    std::string& FilePath;
    int TemplateId;
};
