#pragma once

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <optional>
#include <string>

namespace pm {
struct Workspace;
}

namespace pm::ui {

class EditorSpelling;

// The "Blog" tab: the post list with its filter, the post's header fields, the editor toolbar and
// the editor. It keeps the workspace's editor fields in step with the widgets.
//
// The post tree keeps the index's nodes: month nodes and, below them, one node per post file,
// whose key (the file name, or the month key) is the item's kKeyRole data. A post node shows the
// post's date and title, with the file name as its tool tip.
class BlogPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKeyRole = Qt::UserRole;

    BlogPage(Workspace& ws, QWidget* parent = nullptr);
    ~BlogPage() override;

    // The tree from the post index and the titles of the posts, narrowed by the filter; the post
    // the fields show is selected. Outside editing, fields that show a post no longer in the
    // tree are emptied.
    void refreshTree();
    // The workspace's editor fields and flags into the widgets.
    void showFields();
    // The editing look: what is editable and enabled, the autosave timer.
    void applyLook();
    // The key of the selected tree node.
    std::optional<std::string> selectedNode() const;
    // Selects the node with that key (month nodes have the month key), opening its month.
    void selectNode(const std::string& key);
    // Shows the selected post read-only, reporting a file that cannot be read.
    void showSelected();
    // The tree item of a key, or nullptr when the filter hides it or there is none.
    QTreeWidgetItem* itemOf(const QString& key) const;

    QLineEdit* edtFILTER;
    QTreeWidget* tvPOSTS;
    QLineEdit *DateEdit1, *timeedit1, *edtNADPIS, *edtSEO, *edtPOSTKEYWORDS, *edtFINDKEYWORDS, *edtAUTHORPOST,
        *edtEMAILPOST, *edtAUTOSAVE;
    QComboBox* cmbCATEGORY;
    QCheckBox *chkPUBLISH, *chkAUTOSAVE;
    QToolButton *btnEDITSEO, *btnCLOSEPOST, *btnDATE;
    QWidget* calendarPopup;  // the date picker that btnDATE opens
    QCalendarWidget* calDATE;
    QLabel* lblAUTOSAVEMIN;
    QToolBar* tbEDITOR;
    QToolButton *ToolButton12, *ToolButton9, *ToolButton14, *btnLINK, *btnIMG, *btnPREVIEW, *btnVIEWCOMMENTS, *btnNOFTP;
    QAction* actWORDWRAP;  // the editor wraps long lines; an application setting
    QProgressBar* ProgressBar1;
    QPlainTextEdit* memoOBSAH;
    QTimer* autosaveTimer;
    QSplitter* pnlLEVY;        // the tree pane; its width is a project setting
    EditorSpelling* spelling;  // the editor's HTML colouring with its spell checking

signals:
    // A post was opened for editing, saved or closed: the window updates its commands.
    void modeChanged();
    void editRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectFields();
    void fillTree();
    void openCalendar();
    void applyWordWrap();
    void rememberExpanded();
    Workspace& ws_;
    bool loading_ = false;
    bool enterPressed_ = false;  // Enter went down in the tree
    QString filterText_;         // the filter the tree was last filled with
    QSet<QString> expanded_;
    std::string treeFolder_;  // the data folder the expansion belongs to
};

}  // namespace pm::ui
