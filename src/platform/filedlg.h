#pragma once

// The file-open dialog.
//
// The path buffer holds a wildcard pattern when the dialog starts ("*.xyz";
// a pattern with a folder, "data/*.pdb", starts in that folder). The dialog
// lists the pattern's files and the folders of the current directory, and
// its file type list offers all files as well. A dialog given FileTypes
// offers those instead, the first one chosen, and then all files; its file
// name field starts empty. On OK the buffer holds the chosen file's absolute
// path, as long as it is and with its case and its bytes as they stand (a
// name that is not UTF-8 included), and that file's folder becomes the
// process's current directory; on Cancel buffer and current directory are
// left as they were.

#include "platform/dialog.h"

#include <string>
#include <vector>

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

    // A kind of file the dialog's type list offers: "PDB" and "*.pdb *.ent".
    struct FileType {
        std::string name;
        std::string patterns;
    };

    std::string& FilePath;
    int TemplateId;
    std::vector<FileType> FileTypes;
};
