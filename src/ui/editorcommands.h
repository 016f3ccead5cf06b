#pragma once

#include "posts/tags.h"
#include "posts/textops.h"

#include "base/fontspec.h"

#include <QAbstractButton>
#include <QAction>
#include <QFont>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pm {
struct Workspace;
}

namespace pm::ui {

class BlogPage;
class MainWindow;

// The editor widget's text uses LF line breaks; the core's text CR LF.
QString toEditor(std::string_view cp1250);
std::string fromEditor(const QString& text);

// The editor font and its seven stored values. Qt fonts have no character set and no colour:
// those two values are kept from the font the choice started with.
QFont fontOf(const FontSpec& spec);
FontSpec fontSpecOf(const QFont& font, const FontSpec& previous);

// The controls the editor commands serve. Any of them may be missing; its command is then
// reachable only by calling it.
struct EditorTargets {
    QPlainTextEdit* editor = nullptr;
    QWidget* dialogParent = nullptr;
    QAction *Undo1 = nullptr, *Redo1 = nullptr, *Copy1 = nullptr, *Cut1 = nullptr, *Paste1 = nullptr,
            *SelectAll1 = nullptr, *RepeatLine1 = nullptr, *DelLine1 = nullptr, *DelHTMLtag1 = nullptr;
    QAbstractButton *ToolButton12 = nullptr, *ToolButton9 = nullptr, *btnLINK = nullptr, *btnIMG = nullptr;
    QToolButton* ToolButton14 = nullptr;
    QAction *actINS_LINK = nullptr, *More1 = nullptr, *N7Setup1 = nullptr, *itemFONT = nullptr;
    QMenu* Tags1 = nullptr;
    // The editor's context menu triggers these.
    QAction *closePost = nullptr, *previewPost = nullptr;

    // Everything from the window and its "Blog" tab.
    static EditorTargets of(BlogPage* blog, MainWindow* window, QAction* previewPost = nullptr);
};

// The editor's commands: the Edit menu, the insertion buttons and the DIV drop-down, the link and
// image dialogs, the user tags of the Tags menu with their dialog, the editor font and the
// editor's context menu. Insertion acts only while a post is open for editing; the Edit menu acts
// on the editor at any time (what it changes in a post that is only shown is not saved).
class EditorCommands final : public QObject {
    Q_OBJECT
public:
    EditorCommands(Workspace& ws, const EditorTargets& targets, QObject* parent = nullptr);
    // The window's form: connects every command of the window and its "Blog" tab and builds the
    // Tags menu.
    EditorCommands(Workspace& ws, BlogPage* blog, MainWindow* window, QAction* previewPost = nullptr);

    // "&Setup...", a separator and "More", then one item per tag of postmill.ini with its hot key.
    void rebuildTagsMenu();
    void rebuildTagsMenu(const std::vector<TagMenuEntry>& entries);
    // The editor shows the font of the settings (after they were read or a project opened).
    void applyEditorFont();

    void undo();
    void redo();
    void copy();
    void cut();
    void paste();
    void selectAll();
    void repeatLine();
    void deleteLine();
    void deleteHtmlTag();

    void paragraph();
    void lineBreak();
    void div(DivKind kind);
    void more();
    void link();
    // Tag n's texts as postmill.ini holds them at this moment.
    void insertTag(int n);
    void btnIMGClick();
    void openTagsDialog();
    void chooseFont();

    // Each belongs to its button or the editor; without one, to these commands.
    QMenu* popDIV = nullptr;
    QMenu* PopupMenu1 = nullptr;  // the editor's context menu

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectTargets();
    bool editing() const;
    // The editor as the core's model, with the offsets of its positions.
    struct Snapshot;
    Snapshot snapshot() const;
    void apply(const Snapshot& before, const TextChange& change);
    void replaceSelectionWith(const QString& text);
    QAction* servedAction(const QKeySequence& key) const;
    QMenu* menuFor(QWidget* owner);

    Workspace& ws_;
    EditorTargets t_;
    QPlainTextEdit* editor_;
    QList<QPointer<QAction>> tagActions_;
    std::vector<std::unique_ptr<QMenu>> ownMenus_;  // menus that have no widget to go with
};

}  // namespace pm::ui
