#pragma once

// The file-open dialog's window: a folder listed name by name with
// opendir/readdir, so that every name keeps the bytes the system gave it,
// UTF-8 or not.

#include "platform/dialog_seams.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class FolderLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// One entry of the type list: "PDB (*.pdb *.ent)" and "*.pdb *.ent".
struct FileTypeChoice {
    QString text;
    std::string patterns;
};

class FileOpenDialog : public QDialog {
public:
    // Starts in folder (absolute) with the first of types chosen and the
    // file name field holding field.
    FileOpenDialog(QWidget* parent, const std::string& folder, std::vector<FileTypeChoice> types,
                   const QString& field);

    // The chosen file's absolute path, once the dialog is accepted.
    const std::string& chosenPath() const { return chosen_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout(const QString& field);
    void connectControls(QPushButton* open, QPushButton* cancel);
    // Lists folder, its entry named current (else the first) the current one.
    bool goTo(const std::string& folder, const std::string& current = std::string());
    void relist();
    void openChosen();
    void openEntry(int index);
    void openTyped(const QString& text);
    std::string typedName(const QString& text) const;
    void acceptPath(const std::string& path);
    void say(const QString& message);

    std::string folder_;
    std::string patterns_;
    std::vector<FolderEntry> entries_;
    std::vector<FileTypeChoice> types_;
    std::string chosen_;
    // The file last picked in the list and the text it put in the field.
    std::string pickedName_;
    QString pickedText_;
    quint64 listing_ = 0;  // counts the listings shown
    bool filling_ = false; // the list's current entry set by the program

    FolderLabel* lookIn_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* message_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* typeBox_ = nullptr;
};
