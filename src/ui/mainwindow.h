#pragma once

#include "backgroundwork.h"
#include "language.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace pm {
struct ProjectWorkspace;
struct Workspace;
class FtpClient;
}  // namespace pm

namespace pm::ui {

class BlogPage;
class EditorCommands;
class KeyringOption;
class ProjectPage;
class QtHost;
class SettingsBinder;

// The main window ("form1"): the menus and toolbar of every command, the "Blog" and "Project"
// tabs, the log pane and the status line. It routes commands to the workspace and shows it.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Workspace& ws, QtHost& host, const QStringList& args, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Everything shown again from the workspace.
    void refreshAll();
    void refreshProjectList();
    void refreshUploadLists();
    void updateCommands();
    void updateTitle();
    // Runs a long command beside the window (BackgroundWork): every command is locked
    // meanwhile, progress and log lines show as they come, Stop beside the progress bar asks a
    // stoppable one to end, and its results and done() come on the window's thread afterwards.
    // A stopped command reports no failure: the status line says "Stopped".
    void runOperation(BackgroundOperation op);
    // The same for a job that cannot be stopped and works on what it was given; doneText goes
    // to the status line when the job ends well.
    void runInBackground(const QString& what, std::function<void()> job, std::function<void()> done = {},
                         std::string doneText = {});
    // A transfer command (send, sync, read, download, comments) as a background operation.
    struct TransferJob {
        QString what;
        std::function<void(ProjectWorkspace&, FtpClient&)> job;  // on the operation's copy and client
        std::string doneText;
        std::function<void()> done;
        bool stoppable = true;
        std::function<bool()> failureHandled;  // true when done deals with the failure
    };
    void runTransfer(TransferJob transfer);
    bool busy() const noexcept { return busy_; }
    // Runs the setup wizard; tests replace it before the window is shown.
    std::function<bool(QWidget*, Workspace&, std::string*)> wizard;
    void runWizard();
    // After a language was chosen: the texts the window builds itself, in the new language.
    void languageChanged();
    // The window's English texts, kept for the language commands.
    BuiltInTexts builtInTexts;

    BlogPage* blog = nullptr;
    ProjectPage* project = nullptr;
    QTabWidget* pgMAIN = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QProgressBar* pbBUSY = nullptr;
    QToolButton* btnSTOP = nullptr;  // beside pbBUSY while a command runs
    QMenu *Blog1, *Edit1, *Tags1, *Options1, *Language1, *Help1;

    QAction *actREAD, *actREADFROMFTP, *actGENERATE, *actCHECKSITE, *downcomm, *actNEW, *actEDIT, *actSAVE, *actEXIT,
        *actDEL, *actCLOSEPOST, *actINS_LINK, *actPREVIEW;
    QAction *Undo1, *Redo1, *Copy1, *Cut1, *Paste1, *SelectAll1, *RepeatLine1, *DelLine1, *DelHTMLtag1;
    QAction* DownloadNewComments1;
    QAction *N7Setup1, *More1, *itemFONT, *English1, *czech1, *slovak1, *PostmillontheWWW1, *SetupWizard1, *About1;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* action(const char* name, const QString& text, const QKeySequence& key = {}, const QString& hint = {});
    void buildActions();
    void buildMenus();
    void buildToolbar();
    void connectProjectPage();
    void connectBlogPage();
    void capturePlacement();
    void applyPlacement();
    void openProjectAt(int row);
    // Before another project is opened or created: false when the user cancels.
    bool settingsMaySwitch();
    // The open project's row in the project list, -1 with none open.
    int openProjectRow() const;
    void showStatus(const std::string& text);
    void appendLog(const QString& line);

    void onRead();
    void onNew();
    void onEdit();
    void onSave();
    void onClosePost();
    void onDelete();
    void onExit();
    void onHelpManual();
    void onGenerate();
    void onCheckSite();
    void onPreview();
    void onSend();
    void onReadFromFtp();
    void onDownload(bool data);
    void onDownloadArchive();
    void onComments(int mode);  // 0 new for the post, 1 all, 2 the local ones
    void setBusyLook(bool busy);
    void setCommentsRunning(bool running, bool disconnect);

    Workspace& ws_;
    QtHost& host_;
    SettingsBinder* binder_ = nullptr;
    EditorCommands* editorCommands_ = nullptr;
    KeyringOption* keyring_ = nullptr;
    BackgroundWork* work_ = nullptr;
    std::set<std::string> approvedKeys_;  // server keys the user accepted in this session
    bool shown_ = false;
    bool closingFromExit_ = false;
    bool closed_ = false;
    bool busy_ = false;
    std::string status_;  // the status line's text as the core wrote it
};

}  // namespace pm::ui
