#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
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

// The "Blog" tab: the post tree, the post's header fields, the editor toolbar and the editor.
// It keeps the workspace's editor fields in step with the widgets.
class BlogPage final : public QWidget {
    Q_OBJECT
public:
    BlogPage(Workspace& ws, QWidget* parent = nullptr);

    // The tree from the post index; the selection is kept where the node still exists.
    void refreshTree();
    // The workspace's editor fields and flags into the widgets.
    void showFields();
    // The editing look: what is editable and enabled, the autosave timer.
    void applyLook();
    // The text of the selected tree node.
    std::optional<std::string> selectedNode() const;
    // Selects the node with that text (month nodes have the month key).
    void selectNode(const std::string& text);
    // Shows the selected post read-only, reporting a file that cannot be read.
    void showSelected();

    QTreeWidget* tvPOSTS;
    QLineEdit *DateEdit1, *timeedit1, *edtNADPIS, *edtSEO, *edtPOSTKEYWORDS, *edtFINDKEYWORDS, *edtAUTHORPOST,
        *edtEMAILPOST, *edtAUTOSAVE;
    QComboBox* cmbCATEGORY;
    QCheckBox *chkPUBLISH, *chkAUTOSAVE;
    QToolButton *btnEDITSEO, *btnCLOSEPOST;
    QLabel* lblAUTOSAVEMIN;
    QToolBar* tbEDITOR;
    QToolButton *ToolButton12, *ToolButton9, *ToolButton14, *btnLINK, *btnIMG, *btnPREVIEW, *btnVIEWCOMMENTS, *btnNOFTP;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* memoOBSAH;
    QTimer* autosaveTimer;
    QSplitter* pnlLEVY;  // the tree pane; its width is a project setting

signals:
    // A post was opened for editing, saved or closed: the window updates its commands.
    void modeChanged();
    void editRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectFields();
    void syncBodyFromEditor();
    Workspace& ws_;
    bool loading_ = false;
};

}  // namespace pm::ui
