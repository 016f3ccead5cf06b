#pragma once

#include "session/templatefiles.h"

#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <memory>
#include <string>

namespace pm {
struct Workspace;
}

namespace pm::ui {

// TfrmIEDITOR, the internal editor for templates: one file's text with HTML colouring, a menu
// of placeholders, Save (the window stays open) and Close (unsaved edits are dropped without a
// question). Its placement is kept in postmill.ini.
class TemplateEditor final : public QDialog {
    Q_OBJECT
public:
    // Reads the file first: throws FileError when it cannot be read, and no window is made.
    static std::unique_ptr<TemplateEditor> open(QWidget* parent, Workspace& ws, const std::string& fileName);

    // Writes the text back; a file error is reported and false returned, the text kept.
    bool save();

    QToolButton* ToolButton3;  // "Insert keywords"
    QToolButton* ToolButton4;  // "Save"
    QToolButton* ToolButton1;  // "Close"
    QCheckBox* CheckBox1;      // "Word Wrap"
    QPlainTextEdit* PlusMemo1;
    QMenu* keywordsMenu;

    void done(int result) override;

private:
    TemplateEditor(QWidget* parent, Workspace& ws, std::string fileName, std::string bytes);
    QString editorText() const;
    void restorePlacement();
    void storePlacement();

    Workspace& ws_;
    std::string fileName_;
    TemplateText saved_;  // the file as last read or written
    QString savedText_;   // what the editor showed for saved_
    bool placementRead_ = false;
};

// The handler of every "Edit file" button: the internal editor, modal, when chkUSEINT is set,
// else the external editor. Errors are shown to the user here.
void openTemplateFile(QWidget* parent, Workspace& ws, const std::string& fileName);

}  // namespace pm::ui
