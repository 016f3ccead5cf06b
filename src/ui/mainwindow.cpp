/*
 * Builds the main window and turns its actions, buttons and edits into calls on its Workspace,
 * then draws the pages again from that workspace. Short commands run at once inside guarded;
 * generating, checking and server transfers go through runOperation, which locks the window with
 * busy_ until the outcome is back. Transfers work on a copy of the workspace, while generating and
 * checking use the workspace itself. Actions must exist before the menus, the toolbar and the page
 * wiring, and the saved settings are restored only at the first show.
 */
#include "mainwindow.h"

#include "aboutbox.h"
#include "backgroundhost.h"
#include "backgroundwork.h"
#include "blogpage.h"
#include "commentsdialog.h"
#include "editorcommands.h"
#include "editorspelling.h"
#include "guard.h"
#include "keyringoption.h"
#include "language.h"
#include "placement.h"
#include "projectpage.h"
#include "qthost.h"
#include "settingsbinder.h"
#include "sitecheckdialog.h"
#include "sitepreview.h"
#include "syncbuttons.h"
#include "templateeditor.h"
#include "textconv.h"
#include "wizarddialog.h"

#include "session/lifecycle.h"
#include "session/session.h"
#include "session/workspace.h"

#include "publish/comments.h"
#include "publish/curlftpclient.h"
#include "publish/readback.h"
#include "publish/send.h"
#include "publish/uploadops.h"

#include "generator/generation.h"
#include "generator/linksfile.h"
#include "generator/preview.h"

#include "posts/editor.h"
#include "posts/tags.h"

#include "project/linksgrid.h"
#include "project/listedit.h"
#include "project/protocol.h"
#include "project/settingedits.h"

#include "base/errors.h"
#include "base/host.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/process.h"
#include "base/text.h"
#include "base/version.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace pm::ui {

namespace {

// The external editor's field serves only while the internal editor is off; a program that is
// not on this system is pointed out, as the desktop's editor opens the templates then.
void enableExternalEditor(ProjectPage* p, bool useInternal, const std::string& program) {
    p->lblEXTEDITOR->setEnabled(!useInternal);
    p->findChild<QLineEdit*>(QStringLiteral("edtEXTEDITOR"))->setEnabled(!useInternal);
    // The program is looked for only while the internal editor is off; with it on, a missing one
    // does not matter and the note stays hidden.
    p->lblEXTEDITORNOTE->setVisible(!useInternal && !programExists(program));
}

// The connection fields that mean nothing for the chosen protocol are greyed, with their labels;
// a file field with its browse button.
void enableProtocolFields(ProjectPage* p, int protocol) {
    for (const char* name : {"edtFIREWALL", "chkPROXY", "chkPASSIVE", "edtCAFILE", "edtSSHKEY", "edtKNOWNHOSTS"}) {
        const QString control = QString::fromLatin1(name);
        const bool applies = appliesToProtocol(name, protocol);
        // A field may sit in a container named after it, and disabling that container disables
        // what is inside too. For edtCAFILE the search tries edtCAFILE_box first and takes
        // edtCAFILE itself only when there is no such box.
        QWidget* field = p->findChild<QWidget*>(control + QStringLiteral("_box"));
        if (field == nullptr) field = p->findChild<QWidget*>(control);
        if (field != nullptr) field->setEnabled(applies);
        if (auto* label = p->findChild<QLabel*>(QStringLiteral("lbl_") + control)) label->setEnabled(applies);
    }
}

// Writes one link into the four columns of row r. The row must exist already, as setItem adds
// none, and the grid takes ownership of the new items. Each setItem fires cellChanged, so both
// callers block the grid's signals first; otherwise the handler would write the cells straight
// back into ws_.linksGrid.
void showLinkRow(QTableWidget* grid, int r, const LinkRow& row) {
    for (int c = 0; c < 4; ++c) {
        grid->setItem(r, c, new QTableWidgetItem(toQ(row[static_cast<std::size_t>(c)])));
    }
}

// A worker's progress reaches the bars on the window's thread.
std::function<void(int)> progressOn(QProgressBar* bar, QProgressBar* also = nullptr) {
    // The returned function may run on a worker: it changes no widget itself but posts setValue to
    // the thread the bar lives in. A null second bar is skipped. The bars are held as bare
    // pointers, so they must outlive the job that reports to them.
    return [bar, also](int percent) {
        for (QProgressBar* b : {bar, also}) {
            if (b != nullptr)
                QMetaObject::invokeMethod(
                    b, [b, percent] { b->setValue(percent); }, Qt::QueuedConnection);
        }
    };
}

}  // namespace

MainWindow::MainWindow(Workspace& ws, QtHost& host, const QStringList& args, QWidget* parent)
    : QMainWindow(parent), wizard(&runSetupWizard), ws_(ws), host_(host) {
    setObjectName(QStringLiteral("form1"));
    // A worker may log too, and widgets may be touched only on the window's thread. A line from
    // that thread is appended at once, any other is queued. The queued call owns its own QString,
    // since the reference to line is not valid later.
    ws_.log.setListener([this](const std::string& line) {
        const QString text = toQ(line);
        if (QThread::currentThread() == thread()) {
            appendLog(text);
        } else {
            QMetaObject::invokeMethod(
                this, [this, text] { appendLog(text); }, Qt::QueuedConnection);
        }
    });
    // The same split as for the log, made by the connection type: direct runs the call right here,
    // queued leaves it to the window's event loop. The line is captured by value because a queued
    // call outlives the listener's argument.
    ws_.status.setListener([this](const std::string& line) {
        QMetaObject::invokeMethod(
            this, [this, line] { showStatus(line); },
            QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    });

    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("splitLOG"));
    pgMAIN = new QTabWidget;
    pgMAIN->setObjectName(QStringLiteral("pgMAIN"));
    blog = new BlogPage(ws_);
    project = new ProjectPage;
    pgMAIN->addTab(blog, QStringLiteral("Blog"));
    pgMAIN->addTab(project, QStringLiteral("Project"));
    Memo2 = new QPlainTextEdit;
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // In a scroll area the mouse events go to the viewport and not to the memo, so eventFilter has
    // to watch the viewport to see the double-click.
    Memo2->viewport()->installEventFilter(this);
    split->addWidget(pgMAIN);
    split->addWidget(Memo2);
    split->setStretchFactor(0, 1);
    split->setSizes({600, 90});
    v->addWidget(split);
    setCentralWidget(central);
    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    pbBUSY = new QProgressBar;
    pbBUSY->setObjectName(QStringLiteral("pbBUSY"));
    pbBUSY->setMaximumWidth(220);
    pbBUSY->setRange(0, 100);
    pbBUSY->setVisible(false);
    StatusBar1->addPermanentWidget(pbBUSY);
    btnSTOP = new QToolButton;
    btnSTOP->setObjectName(QStringLiteral("btnSTOP"));
    btnSTOP->setText(QStringLiteral("Stop"));
    btnSTOP->setToolTip(QStringLiteral("Stop the running command"));
    btnSTOP->setVisible(false);
    StatusBar1->addPermanentWidget(btnSTOP);
    work_ = new BackgroundWork(this);
    connect(btnSTOP, &QToolButton::clicked, this, [this] {
        btnSTOP->setEnabled(false);  // once is enough
        // This asks the job to end. The window stays locked until the completion callback in
        // runOperation clears busy_, and the next operation sets the button's state anew.
        work_->stop();
    });

    // These calls keep this order: the menus and the toolbar are filled with the actions made
    // first, and SitePreview below takes Blog1 and actGENERATE. buildMenus also uses the blog
    // page's actWORDWRAP, so the pages have to exist by now.
    buildActions();
    buildMenus();
    buildToolbar();
    new SitePreview(ws_, host_, Blog1, actGENERATE, this);
    connectLanguageCommands(*this, ws_);

    // connectProjectPage connects to a signal of binder_, so the binder must be created before
    // that call.
    binder_ = new SettingsBinder(project, ws_.settings, this);
    keyring_ = new KeyringOption(project->findChild<QCheckBox*>(QStringLiteral("chkKEYRING")), project->keyringHint,
                                 ws_, this);
    // A changed password lies in the settings, not yet in the fields, so they are loaded again.
    // Whether sending is possible is worked out from the same settings and follows it.
    connect(keyring_, &KeyringOption::passwordChanged, this, [this] {
        binder_->load();
        project->btnSENDFTP->setEnabled(sendEnabled(ws_.settings));
    });
    connectProjectPage();
    connectBlogPage();
    new SyncButtons(*this, ws_);

    // Creation of the window.
    std::vector<std::string> argv;
    for (const QString& a : args) argv.push_back(a.toStdString());
    // A failure while starting the session is caught here, so the window is still completed and
    // shown. The refreshAll below draws the state at this point; showEvent draws it again once the
    // saved settings are restored and the default project is opened.
    guarded(this, [&] { startSession(ws_, argv); });
    updateTitle();
    editorCommands_ = new EditorCommands(ws_, blog, this, actPREVIEW);
    blog->spelling->install(*this);
    project->pnlTORNBY->setVisible(ws_.showCalendarPanel);
    refreshAll();
    resize(1100, 780);
}

MainWindow::~MainWindow() {
    // A command still running is stopped and waited for while everything it reports to is there.
    delete work_;
    work_ = nullptr;
    // Both listeners capture this window, and the workspace made in main outlives it. They are
    // removed after the worker has ended, as it may log until then; a later line would otherwise
    // call into a destroyed window.
    ws_.log.setListener({});
    ws_.status.setListener({});
}

// Creates an action that belongs to the window, leaving an empty shortcut or hint unset. addAction
// puts it in the window's own list, which makes its shortcut work without a menu or toolbar and
// lets setBusyLook reach it through actions(). actCLOSEPOST is in no menu built below, yet answers
// Escape this way.
QAction* MainWindow::action(const char* name, const QString& text, const QKeySequence& key, const QString& hint) {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) a->setShortcut(key);
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    addAction(a);
    return a;
}

// Creates the actions and connects those the window handles itself. The ones without a connect
// here, such as the editing and language actions, are only created in this method. Their enabled
// state is not set here but by updateCommands.
void MainWindow::buildActions() {
    QStyle* s = style();
    actREAD = action("actREAD", QStringLiteral("&Read"), Qt::Key_F5, QStringLiteral("Read list of posts"));
    actREAD->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    actREADFROMFTP = action("actREADFROMFTP", QStringLiteral("Read data from &FTP"), {},
                            QStringLiteral("Read data files from FTP server"));
    actREADFROMFTP->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    actGENERATE = action("actGENERATE", QStringLiteral("&Generate"), Qt::Key_F9, QStringLiteral("Generate blog"));
    actGENERATE->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    actCHECKSITE = action("actCHECKSITE", QStringLiteral("Chec&k site"), {},
                          QStringLiteral("Check the links, feeds and character sets of the generated site"));
    connect(actCHECKSITE, &QAction::triggered, this, &MainWindow::onCheckSite);
    downcomm = action("downcomm", QStringLiteral("Download all comments from FTP"));
    actNEW =
        action("actNEW", QStringLiteral("&New"), QKeySequence(QStringLiteral("Ctrl+N")), QStringLiteral("New post"));
    actNEW->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    actEDIT =
        action("actEDIT", QStringLiteral("&Edit"), QKeySequence(QStringLiteral("Ctrl+O")), QStringLiteral("Edit post"));
    actEDIT->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    actSAVE =
        action("actSAVE", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S")), QStringLiteral("Save post"));
    actSAVE->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    actEXIT = action("actEXIT", QStringLiteral("E&xit"), {}, QStringLiteral("Exit program"));
    actEXIT->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    actDEL = action("actDEL", QStringLiteral("&Delete post"), {}, QStringLiteral("Delete post"));
    actDEL->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    actCLOSEPOST = action("actCLOSEPOST", QStringLiteral("&Close post"), Qt::Key_Escape,
                          QStringLiteral("Close post without saving"));
    actPREVIEW =
        action("actPREVIEW", QStringLiteral("&Preview post"), Qt::Key_F11, QStringLiteral("Preview in template"));
    connect(actPREVIEW, &QAction::triggered, this, &MainWindow::onPreview);
    actINS_LINK = action("actINS_LINK", QStringLiteral("Link"), QKeySequence(QStringLiteral("Ctrl+L")),
                         QStringLiteral("Create link from URL and description"));

    Undo1 = action("Undo1", QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")));
    Redo1 = action("Redo1", QStringLiteral("Redo"));
    Copy1 = action("Copy1", QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")));
    Cut1 = action("Cut1", QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")));
    Paste1 = action("Paste1", QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")));
    SelectAll1 = action("SelectAll1", QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A")));
    RepeatLine1 = action("RepeatLine1", QStringLiteral("Repeat Line"), QKeySequence(QStringLiteral("Alt+Return")));
    DelLine1 = action("DelLine1", QStringLiteral("Del Line"), QKeySequence(QStringLiteral("Ctrl+Y")));
    DelHTMLtag1 = action("DelHTMLtag1", QStringLiteral("Del HTML tag"), QKeySequence(QStringLiteral("Ctrl+Del")));
    // The editing shortcuts belong to the editor, so that fields keep their own Ctrl+C and Ctrl+V.
    for (QAction* a : {Undo1, Copy1, Cut1, Paste1, SelectAll1}) a->setShortcutContext(Qt::WidgetShortcut);

    N7Setup1 = action("N7Setup1", QStringLiteral("&Setup..."));
    More1 = action("More1", QStringLiteral("More"));
    itemFONT = action("itemFONT", QStringLiteral("&Font in editor"));
    English1 = action("English1", QStringLiteral("English"));
    czech1 = action("czech1", QStringLiteral("Czech"));
    slovak1 = action("slovak1", QStringLiteral("Slovak"));
    // One of the three is always ticked; a click on the ticked one leaves it ticked.
    auto* languages = new QActionGroup(this);
    languages->setExclusive(true);
    for (QAction* a : {English1, czech1, slovak1}) {
        a->setCheckable(true);
        languages->addAction(a);
    }
    PostmillontheWWW1 = action("PostmillontheWWW1", QStringLiteral("Postmill on the &WWW"));
    SetupWizard1 = action("SetupWizard1", QStringLiteral("How to &Setup Program..."));
    About1 = action("About1", QStringLiteral("&About..."));

    DownloadNewComments1 = action("DownloadNewComments1", QStringLiteral("Download New Comments"));
    connect(actREADFROMFTP, &QAction::triggered, this, &MainWindow::onReadFromFtp);
    // The number is the mode of onComments: 0 downloads the new comments, 1 all of them, and 2
    // shows the local ones.
    connect(downcomm, &QAction::triggered, this, [this] { onComments(1); });
    connect(DownloadNewComments1, &QAction::triggered, this, [this] { onComments(0); });

    connect(actREAD, &QAction::triggered, this, &MainWindow::onRead);
    connect(actNEW, &QAction::triggered, this, &MainWindow::onNew);
    connect(actEDIT, &QAction::triggered, this, &MainWindow::onEdit);
    connect(actSAVE, &QAction::triggered, this, &MainWindow::onSave);
    connect(actCLOSEPOST, &QAction::triggered, this, &MainWindow::onClosePost);
    connect(actDEL, &QAction::triggered, this, &MainWindow::onDelete);
    connect(actEXIT, &QAction::triggered, this, &MainWindow::onExit);
    connect(actGENERATE, &QAction::triggered, this, &MainWindow::onGenerate);
    connect(SetupWizard1, &QAction::triggered, this, &MainWindow::onHelpManual);
    connect(PostmillontheWWW1, &QAction::triggered, this, [this] { host_.openDocument(productHomepage()); });
    connect(About1, &QAction::triggered, this, [this] {
        // The box builds its texts first; the active language is then applied to it before exec
        // shows it and waits for it to be closed.
        AboutBox box(ws_.version, this);
        applyActiveLanguage(&box, ws_);
        box.exec();
    });
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [&](const char* name, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        return m;
    };
    Blog1 = menu("Blog1", QStringLiteral("&Blog"));
    Blog1->addActions({actREAD, actREADFROMFTP, actGENERATE, actCHECKSITE, downcomm});
    Blog1->addSeparator();
    Blog1->addActions({actNEW, actEDIT, actSAVE});
    Blog1->addSeparator();
    Blog1->addAction(actEXIT);
    Edit1 = menu("Edit1", QStringLiteral("&Edit"));
    Edit1->addActions({Undo1, Redo1});
    Edit1->addSeparator();
    Edit1->addActions({Copy1, Cut1, Paste1, SelectAll1});
    Edit1->addSeparator();
    Edit1->addActions({RepeatLine1, DelLine1, DelHTMLtag1});
    Tags1 = menu("Tags1", QStringLiteral("&Tags"));
    Options1 = menu("Options1", QStringLiteral("&Options"));
    Options1->addAction(itemFONT);
    Options1->addAction(blog->actWORDWRAP);
    // The language menu hangs under Options1, so disabling Options1 in setBusyLook closes the way
    // to it as well.
    Language1 = Options1->addMenu(QStringLiteral("&Language"));
    Language1->setObjectName(QStringLiteral("Language1"));
    Language1->addActions({English1, czech1, slovak1});
    Help1 = menu("Help1", QStringLiteral("&Help"));
    Help1->addActions({PostmillontheWWW1, SetupWizard1});
    Help1->addSeparator();
    Help1->addAction(About1);
}

// The toolbar shows the same QAction objects as the menus, so one setEnabled in updateCommands
// changes both places. actDEL has its button here but no entry in the menus built above.
void MainWindow::buildToolbar() {
    ToolBar1 = addToolBar(QStringLiteral("Commands"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addActions({actREAD, actREADFROMFTP});
    ToolBar1->addSeparator();
    ToolBar1->addActions({actNEW, actEDIT, actSAVE, actDEL});
    ToolBar1->addSeparator();
    ToolBar1->addAction(actGENERATE);
    ToolBar1->addSeparator();
    ToolBar1->addAction(actEXIT);
}

void MainWindow::appendLog(const QString& line) { Memo2->appendPlainText(line); }

// Keeps the text as it was reported and passes it through messageText only for display, so that
// languageChanged can show the same message anew.
void MainWindow::showStatus(const std::string& text) {
    status_ = text;
    StatusBar1->showMessage(messageText(text));
}

void MainWindow::languageChanged() {
    updateTitle();
    // With no text kept there is nothing to show again, and the bar is left as it is.
    if (!status_.empty()) StatusBar1->showMessage(messageText(status_));
}

// For an open project named tornby the title ends in " - weblog: tornby"; with none open it stops
// after the build number in brackets. The project's name also heads the group box on the project
// page.
void MainWindow::updateTitle() {
    QString title = QStringLiteral("Postmill [build ") + toQ(ws_.version.fileVersion) + QStringLiteral("]");
    if (ws_.hasProject()) title += QStringLiteral(" - weblog: ") + toQ(ws_.project.name);
    setWindowTitle(title);
    project->gbCONTENT->setTitle(toQ(ws_.project.name));
}

void MainWindow::refreshProjectList() {
    // Clearing and refilling the combo changes its text, and the currentTextChanged handler would
    // store each passing text in ws_.app.cmbDEFPROJ, the very value read back below. The blockers
    // keep the stored default as it was.
    const QSignalBlocker b1(project->lstPROJEKTY);
    const QSignalBlocker b2(project->cmbDEFPROJ);
    // Read before clear, which drops the current row. It is used again only if it still exists:
    // row 3 is not restored when the new list has three names, rows 0 to 2.
    const int row = project->lstPROJEKTY->currentRow();
    project->lstPROJEKTY->clear();
    project->cmbDEFPROJ->clear();
    for (const auto& name : ws_.projects) {
        project->lstPROJEKTY->addItem(toQ(name));
        project->cmbDEFPROJ->addItem(toQ(name));
    }
    project->cmbDEFPROJ->setEditText(toQ(ws_.app.cmbDEFPROJ));
    const int index = project->cmbDEFPROJ->findText(toQ(ws_.app.cmbDEFPROJ));
    project->cmbDEFPROJ->setCurrentIndex(index);
    // The open project is the one shown selected; with none open the selection stays.
    const int open = openProjectRow();
    if (open >= 0) {
        project->lstPROJEKTY->setCurrentRow(open);
    } else if (row >= 0 && row < project->lstPROJEKTY->count()) {
        project->lstPROJEKTY->setCurrentRow(row);
    }
}

// Finds the open project by name and gives its row in lstPROJEKTY, which refreshProjectList fills
// in the order of ws_.projects. The answer is -1 both with no project open and when its name is
// not in the list; of equal names the first counts.
int MainWindow::openProjectRow() const {
    if (!ws_.hasProject()) return -1;
    for (std::size_t i = 0; i < ws_.projects.size(); ++i) {
        if (ws_.projects[i] == ws_.project.name) return static_cast<int>(i);
    }
    return -1;
}

// Asks whether the present project may be left, with the window's placement recorded first. ok
// stays false when either step throws, so a failure counts as a refusal and the caller remains
// with the project it has.
bool MainWindow::settingsMaySwitch() {
    bool ok = false;
    guarded(this, [&] {
        capturePlacement();
        ok = confirmLeavingProject(ws_);
    });
    return ok;
}

// Draws the upload lists and their three boxes from the workspace. Each list is cleared and filled
// again, so a selection made in it does not survive the call.
void MainWindow::refreshUploadLists() {
    auto fill = [](QListWidget* w, const auto& items) {
        w->clear();
        for (const auto& i : items) w->addItem(toQ(i));
    };
    fill(project->lstFILESFTP, ws_.uploads.lstFILESFTP);
    fill(project->lstIMAGES, ws_.uploads.lstIMAGES);
    // Names as the server listed them, which may hold control characters: shown escaped.
    auto fillListed = [](QListWidget* w, const std::vector<std::string>& names) {
        w->clear();
        for (const auto& n : names) w->addItem(toQ(printable(n)));
    };
    fillListed(project->lstFROMFTP, ws_.uploads.lstFROMFTP);
    fillListed(project->lstTEMPFROMFTP, ws_.uploads.lstTEMPFROMFTP);
    fill(project->lstDATAFTP, ws_.uploads.lstDATAFTP);
    fill(project->lstOTHERFILES, ws_.uploads.lstOTHERFILES);
    fill(project->lstCHANGED, ws_.settings.lstCHANGED);
    // A changed box fires toggled, and those handlers call setAllFiles, setOtherFiles or
    // setAllImages and then this method again. With the signals blocked the boxes only mirror the
    // flags and queue nothing.
    const QSignalBlocker b1(project->chkALLFILES), b2(project->chkOTHERFILES), b3(project->chkALLIMAGES);
    project->chkALLFILES->setChecked(ws_.uploads.chkALLFILES);
    project->chkOTHERFILES->setChecked(ws_.uploads.chkOTHERFILES);
    project->chkALLIMAGES->setChecked(ws_.uploads.chkALLIMAGES);
}

// Draws both pages, the title and the state of the commands from the workspace. It belongs after
// anything that may have changed the project or the settings as a whole, such as opening a
// project, the wizard or a finished operation.
void MainWindow::refreshAll() {
    refreshProjectList();
    binder_->load();
    keyring_->refresh();
    refreshUploadLists();
    project->btnSENDFTP->setEnabled(sendEnabled(ws_.settings));
    enableExternalEditor(project, ws_.app.chkUSEINT, ws_.settings.edtEXTEDITOR);
    enableProtocolFields(project, ws_.settings.rgPROTOCOL);
    {
        // The flag is already in ws_.app and the external editor's field already follows it, so
        // the toggled handler has nothing to add and is kept out.
        const QSignalBlocker b(project->chkUSEINT);
        project->chkUSEINT->setChecked(ws_.app.chkUSEINT);
    }
    blog->refreshTree();
    blog->showFields();
    if (editorCommands_ != nullptr) editorCommands_->applyEditorFont();
    blog->spelling->followProject();
    updateTitle();
    updateCommands();
}

// Leads through the creation of a project, but not while a command runs, a post is open or no
// wizard is set. The present project must first be released by settingsMaySwitch.
void MainWindow::runWizard() {
    if (busy_ || ws_.editor.editing() || !wizard) return;
    if (!settingsMaySwitch()) return;
    capturePlacement();
    std::string created;
    bool ok = false;
    guarded(this, [&] { ok = wizard(this, ws_, &created); });
    // Done also after a cancelled or failed wizard, so that the pages show whatever the workspace
    // holds by then.
    refreshAll();
    if (!ok) return;
    const QString name = toQ(created);
    for (int i = 0; i < project->lstPROJEKTY->count(); ++i) {
        // refreshAll has just rebuilt the list, so the new project is looked up by its text.
        // Selecting a row in code sends no itemClicked, and therefore does not open the project a
        // second time.
        if (project->lstPROJEKTY->item(i)->text() == name) project->lstPROJEKTY->setCurrentRow(i);
    }
    updateCommands();
}

void MainWindow::updateCommands() {
    // On unlocking, this enables all commands alike, and the lines below then take back what does
    // not fit the moment; in the other order they would be undone. While busy the general lock is
    // all that is needed.
    setBusyLook(busy_);
    if (busy_) return;
    const bool editing = ws_.editor.editing();
    actREAD->setEnabled(!editing);
    actREADFROMFTP->setEnabled(!editing);
    downcomm->setEnabled(!editing);
    actNEW->setEnabled(!editing);
    actGENERATE->setEnabled(!editing && !ws_.index.treeEmpty());
    actCHECKSITE->setEnabled(!editing && ws_.hasProject());
    actEDIT->setEnabled(!editing && ws_.editor.editEnabled);
    actSAVE->setEnabled(editing && ws_.editor.saveEnabled);
    actDEL->setEnabled(!editing);
    actCLOSEPOST->setEnabled(editing);
    // Tab 1 is the project page, the second one added in the constructor. While a post is open it
    // is hidden, and with it the project list, the send button and the download buttons.
    pgMAIN->setTabVisible(1, !editing);
    // The open project can be saved at once, also the one opened at start-up.
    project->btnSAVEPROJECT->setEnabled(ws_.hasProject());
    blog->applyLook();
}

void MainWindow::capturePlacement() {
    ws_.mainPlacement = placementOf(*this);
    ws_.app.placement = ws_.mainPlacement;
}

// Inside the class the member's name hides the free function, so ui:: is needed to reach the
// function and not this method again.
void MainWindow::applyPlacement() { ui::applyPlacement(*this, ws_.app.placement, true); }

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A hidden window that is shown again gets another show event, so the start-up below is tied
    // to the first one. The flag is set before the steps run, as they may open dialogs that let
    // further events in.
    if (shown_) return;
    shown_ = true;
    // Showing the window: the settings restored, then the default project opened.
    if (const QScreen* screen = this->screen()) {
        ws_.app.placement.screenWidth = screen->size().width();
        ws_.app.placement.screenHeight = screen->size().height();
    }
    // The order counts: applyPlacement reads the placement in ws_.app, so the settings are
    // restored before it, and a missing password is asked for once the default project has had its
    // turn. Restoring and opening are guarded apart, so a failure in the first does not skip the
    // second.
    guarded(this, [&] { restoreAppSettings(ws_); });
    applyPlacement();
    restoreLanguage(*this, ws_);
    guarded(this, [&] { openDefaultProject(ws_); });
    keyring_->askMissingPassword();
    refreshAll();
    // The first start leads through the creation of a project, once the window is there.
    if (ws_.firstRun) QTimer::singleShot(0, this, &MainWindow::runWizard);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!busy_ && !closed_ && !closingFromExit_ && ws_.editor.editing()) {
        // Closing the window would drop the open post without a word: ask as Exit does.
        const Answer a = host_.ask(std::string(kExitQuestion), Buttons::YesNoCancel);
        if (a == Answer::Cancel) {
            event->ignore();
            return;
        }
        if (a == Answer::Yes) guarded(this, [&] { savePost(ws_); });
    }
    if (busy_) {
        // The worker holds the workspace; the window closes once it is done.
        showStatus("A command is still running.");
        event->ignore();
        return;
    }
    if (closed_) {
        event->accept();
        return;
    }
    // Set before the session is ended, so that another close event is accepted at once and
    // endSession runs a single time. A failure in endSession is caught by guarded and does not
    // keep the window open.
    closed_ = true;
    capturePlacement();
    guarded(this, [&] { endSession(ws_, closingFromExit_); });
    event->accept();
}

// Opens the project in the given row; the caller has to ask settingsMaySwitch beforehand. The
// refresh also follows a failed opening, which puts the selection and the fields back in line with
// the workspace.
void MainWindow::openProjectAt(int row) {
    guarded(this, [&] { openProject(ws_, row); });
    keyring_->askMissingPassword();
    refreshAll();
}

// Connects the project page to the workspace. The category and replacement handlers change
// ws_.settings, call noteSettingsChanged and load the controls from the settings again, so that
// the settings and not the widgets hold the valid state.
void MainWindow::connectProjectPage() {
    ProjectPage* p = project;
    connect(p->lstPROJEKTY, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = project->lstPROJEKTY->row(item);
        // The open project stays as it is, with its upload queue and what was typed.
        if (row == openProjectRow()) return;
        if (!settingsMaySwitch()) {
            // The click has already moved the selection. Drawing the list again sets it back to
            // the project that stays open.
            refreshProjectList();
            return;
        }
        openProjectAt(row);
    });
    connect(p->cmbDEFPROJ, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { ws_.app.cmbDEFPROJ = fromQLine(t); });
    connect(p->btnSAVEPROJECT, &QToolButton::clicked, this, [this] {
        capturePlacement();
        // The log line and "Saved" appear only if saving went through without an error. The fields
        // are loaded again in either case.
        if (guarded(this, [&] { saveProject(ws_); })) {
            ws_.log.append("Project settings saved to " + ws_.project.storageTarget);
            ws_.status.set("Saved");
        }
        binder_->load();
    });
    // The binder names the control that was edited; applySettingEdit returns what has to be loaded
    // again because of it. Two controls also decide which other fields are usable: the external
    // editor's program affects its note, and the protocol greys the connection fields.
    connect(binder_, &SettingsBinder::edited, this, [this](const QString& control) {
        const std::string name = control.toStdString();
        binder_->load(applySettingEdit(ws_, name));
        project->btnSENDFTP->setEnabled(sendEnabled(ws_.settings));
        if (name == "edtEXTEDITOR") enableExternalEditor(project, ws_.app.chkUSEINT, ws_.settings.edtEXTEDITOR);
        if (name == "rgPROTOCOL") enableProtocolFields(project, ws_.settings.rgPROTOCOL);
    });
    connect(p->RxSpeedButton1, &QToolButton::clicked, this, [this] {
        auto* e = project->findChild<QLineEdit*>(QStringLiteral("edtPASSWORD"));
        e->setEchoMode(e->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
    });

    // The current row is -1 when nothing is selected. This lambda and the next are locals of this
    // method, so the handlers capture them by value and keep their own copies after it returns.
    auto categoryButtonsState = [this] {
        const auto e = categoryButtons(project->lstCATEGORY->currentRow(), project->lstCATEGORY->count());
        project->btnUP->setEnabled(e.up);
        project->btnDOWN->setEnabled(e.down);
    };
    // Loading the settings fills the list again, so the row is selected afresh. The buttons are
    // updated by a direct call, because setCurrentRow sends no signal when the row stays the same,
    // though the number of categories may have changed.
    auto reloadCategories = [this, categoryButtonsState](int row) {
        binder_->load();
        project->lstCATEGORY->setCurrentRow(row);
        categoryButtonsState();
    };
    connect(p->lstCATEGORY, &QListWidget::currentRowChanged, this, [categoryButtonsState] { categoryButtonsState(); });
    connect(p->btnADDCATEGORY, &QPushButton::clicked, this, [this, reloadCategories] {
        const int row = project->lstCATEGORY->currentRow();
        addCategory(ws_.settings);
        noteSettingsChanged(ws_);
        reloadCategories(row);
    });
    connect(p->btnDELCATEGORY, &QPushButton::clicked, this, [this, reloadCategories] {
        // deleteCategory, and the two move functions below likewise, changes the settings first
        // and returns the row to select afterwards. As an argument it is evaluated before
        // reloadCategories draws the list.
        reloadCategories(deleteCategory(ws_.settings, project->lstCATEGORY->currentRow()));
        noteSettingsChanged(ws_);
    });
    connect(p->btnUP, &QPushButton::clicked, this, [this, reloadCategories] {
        reloadCategories(moveCategoryUp(ws_.settings, project->lstCATEGORY->currentRow()));
        noteSettingsChanged(ws_);
    });
    connect(p->btnDOWN, &QPushButton::clicked, this, [this, reloadCategories] {
        reloadCategories(moveCategoryDown(ws_.settings, project->lstCATEGORY->currentRow()));
        noteSettingsChanged(ws_);
    });
    connect(p->btnADDREPLACE, &QPushButton::clicked, this, [this] {
        addReplacement(ws_.settings);
        noteSettingsChanged(ws_);
        binder_->load();
    });
    connect(p->btnDELREPLACE, &QPushButton::clicked, this, [this] {
        deleteReplacement(ws_.settings, project->lstREPLACE->currentRow());
        noteSettingsChanged(ws_);
        binder_->load();
    });

    connect(p->chkUSEINT, &QCheckBox::toggled, this, [this](bool on) {
        ws_.app.chkUSEINT = on;
        enableExternalEditor(project, on, ws_.settings.edtEXTEDITOR);
    });

    // The links grid shows the stored list each time its page is shown.
    connect(p->pgOPTIONS, &QTabWidget::currentChanged, this, [this](int index) {
        if (project->pgOPTIONS->widget(index)->objectName() != QStringLiteral("tabLINKS")) return;
        ws_.linksGrid = listToGrid(ws_.settings.strholderLINKS);
        QTableWidget* g = project->gridLINKS;
        const QSignalBlocker b(g);
        g->setRowCount(static_cast<int>(ws_.linksGrid.size()));
        for (int r = 0; r < g->rowCount(); ++r) {
            showLinkRow(g, r, ws_.linksGrid[static_cast<std::size_t>(r)]);
        }
    });
    // Carries an edited cell into ws_.linksGrid. The table may have more rows than are stored, so
    // the grid grows as needed: an edit in row 5 with three rows stored resizes it to six. A cell
    // without an item is stored as empty text.
    connect(p->gridLINKS, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (r < 0 || c < 0 || c > 3) return;
        if (static_cast<std::size_t>(r) >= ws_.linksGrid.size()) ws_.linksGrid.resize(static_cast<std::size_t>(r) + 1);
        const QTableWidgetItem* item = project->gridLINKS->item(r, c);
        ws_.linksGrid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
            item ? fromQLine(item->text()) : std::string();
    });

    connect(p->chkALLFILES, &QCheckBox::toggled, this, [this](bool on) {
        // The refresh reads the boxes and lists back from ws_.uploads, so also after a failure
        // they show what the workspace holds and not merely what was clicked.
        guarded(this, [&] { setAllFiles(ws_, on); });
        refreshUploadLists();
    });
    connect(p->chkOTHERFILES, &QCheckBox::toggled, this, [this](bool on) {
        setOtherFiles(ws_, on);
        refreshUploadLists();
    });
    connect(p->chkALLIMAGES, &QCheckBox::toggled, this, [this](bool on) {
        setAllImages(ws_, on);
        refreshUploadLists();
    });
    connect(p->RxSpeedButton3, &QToolButton::clicked, this, [this] {
        const QListWidgetItem* item = project->lstFILESFTP->currentItem();
        // A list can have a current item that is not selected, so the selection is checked as
        // well; otherwise a file that does not look marked would leave the queue.
        if (item == nullptr || !item->isSelected()) return;
        removeQueuedFile(ws_, project->lstFILESFTP->currentRow());
        refreshUploadLists();
    });
    // A double-click hands over all lines of the list, not just the one clicked. The text is taken
    // from the items, so the server's names arrive in the escaped form in which they are shown.
    auto showList = [this](QListWidget* list) {
        connect(list, &QListWidget::itemDoubleClicked, this, [this, list] {
            std::vector<std::string> lines;
            for (int i = 0; i < list->count(); ++i) lines.push_back(fromQ(list->item(i)->text()));
            guarded(this, [&] { showLinesInEditor(ws_, lines); });
        });
    };
    for (QListWidget* l : {p->lstFILESFTP, p->lstIMAGES, p->lstFROMFTP, p->lstTEMPFROMFTP}) showList(l);
    // Each box is paired with a pointer to its flag in UploadList, so one handler body serves all
    // four. The pointer is copied into the handler because the loop variable is gone when the box
    // is clicked.
    for (const auto& [field, flag] : {std::pair{p->chkDELDATAREMOTE, &UploadList::chkDELDATAREMOTE},
                                      std::pair{p->chkDELCONFREMOTE, &UploadList::chkDELCONFREMOTE},
                                      std::pair{p->chkDELDATALOCAL, &UploadList::chkDELDATALOCAL},
                                      std::pair{p->chkDELCONFLOCAL, &UploadList::chkDELCONFLOCAL}}) {
        connect(field, &QCheckBox::toggled, this, [this, member = flag](bool on) { ws_.uploads.*member = on; });
    }
    connect(p->btnSENDFTP, &QPushButton::clicked, this, &MainWindow::onSend);
    connect(p->btnSAVETOLOCAL, &QPushButton::clicked, this, [this] { onDownload(true); });
    connect(p->btnSAVECONFTOLOCAL, &QPushButton::clicked, this, [this] { onDownload(false); });
    connect(p->Button1, &QPushButton::clicked, this, [this] {
        guarded(this, [&] {
            if (!generateCalendarFile(ws_)) host_.showMessage("No post is published: no calendar was written.");
        });
    });
    connect(p->btnSHOWWEB, &QPushButton::clicked, this, [this] { host_.openDocument(ws_.settings.edtMAINURI); });
    connect(p->lstPROJEKTY, &QListWidget::itemSelectionChanged, this, [this] { updateCommands(); });
    for (const auto& b : p->editFileButtons) {
        // The button knows its field by name only. The field is looked up and read at the click,
        // so the path opened is the one that stands there at that moment.
        connect(b.button, &QToolButton::clicked, this, [this, c = QString::fromLatin1(b.control)] {
            openTemplateFile(this, ws_, fromQLine(project->findChild<QLineEdit*>(c)->text()));
        });
    }
    connect(p->Button3, &QPushButton::clicked, this, [this] { guarded(this, [&] { generateLinksInclude(ws_); }); });
    connect(p->btnADDLINKS, &QPushButton::clicked, this, [this] {
        // addLinkRow puts the clipboard's text into the stored grid and tells which row it used.
        // The table is then given as many rows as the grid, and just that one is drawn.
        const std::size_t r = addLinkRow(ws_, fromQ(QGuiApplication::clipboard()->text()));
        QTableWidget* g = project->gridLINKS;
        const QSignalBlocker b(g);
        g->setRowCount(static_cast<int>(ws_.linksGrid.size()));
        showLinkRow(g, static_cast<int>(r), ws_.linksGrid[r]);
    });
    connect(p->RxSpeedButton4, &QToolButton::clicked, this, &MainWindow::runWizard);
}

void MainWindow::connectBlogPage() {
    connect(blog->btnPREVIEW, &QToolButton::clicked, this, &MainWindow::onPreview);
    auto* comments = new QMenu(blog->btnVIEWCOMMENTS);
    comments->setObjectName(QStringLiteral("popCOMMENTS"));
    comments->addAction(DownloadNewComments1);
    blog->btnVIEWCOMMENTS->setMenu(comments);
    // The button has two parts this way: a click on its face shows the local comments, and the
    // arrow opens the menu with the download of new ones.
    blog->btnVIEWCOMMENTS->setPopupMode(QToolButton::MenuButtonPopup);
    connect(blog->btnVIEWCOMMENTS, &QToolButton::clicked, this, [this] { onComments(2); });
    // "Disconnect" stops the comments download as Stop does.
    connect(blog->btnNOFTP, &QToolButton::clicked, this, [this] {
        // The toolbar goes back to its idle look at once, although the job may need a moment to
        // end. When it has ended, the done step set in onComments makes the same call again.
        work_->stop();
        setCommentsRunning(false, false);
    });
    connect(blog, &BlogPage::modeChanged, this, &MainWindow::updateCommands);
    connect(blog, &BlogPage::editRequested, this, &MainWindow::onEdit);
    connect(blog->btnCLOSEPOST, &QToolButton::clicked, this, &MainWindow::onClosePost);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The lines come from ws_.log and not from the memo. Returning true ends the event here, so
    // the memo does not also select the word under the pointer; everything else passes on to the
    // base class.
    if (watched == Memo2->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        std::vector<std::string> lines;
        for (const auto& l : ws_.log.lines()) lines.push_back(l);
        guarded(this, [&] { showLinesInEditor(ws_, lines); });
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::onRead() {
    // The result is not looked at: the tree is drawn again after a failed reading too, so that it
    // matches the index as it stands.
    guarded(this, [&] { readPostIndex(ws_); });
    blog->refreshTree();
    updateCommands();
}

void MainWindow::onNew() {
    if (guarded(this, [&] { newPost(ws_); })) {
        blog->showFields();
        updateCommands();
        // The focus comes last, because a disabled widget cannot take it and updateCommands is
        // what puts the page into its editing state.
        blog->edtNADPIS->setFocus();
    }
}

// Reached by the action and also by the blog page's editRequested, so it makes sure itself that a
// node is selected. Fields, commands and focus change only if editPost went through.
void MainWindow::onEdit() {
    const auto node = blog->selectedNode();
    if (!node) return;
    if (guarded(this, [&] { editPost(ws_, *node); })) {
        blog->showFields();
        updateCommands();
        blog->memoOBSAH->setFocus();
    }
}

void MainWindow::onSave() {
    // savePost has an answer of its own, kept apart from the result of guarded. It stays false
    // after an exception as well, and then the page is left as it is, with the post still open.
    bool saved = false;
    guarded(this, [&] { saved = savePost(ws_); });
    if (!saved) return;
    blog->refreshTree();  // selects the saved post under its new name
    blog->showFields();
    updateCommands();
    blog->tvPOSTS->setFocus();
}

void MainWindow::onClosePost() {
    // The button and the action both lead here, and without an open post there is nothing to
    // close. There is no question before closing, as the action's hint announces.
    if (!ws_.editor.editing()) return;
    guarded(this, [&] { closePost(ws_, blog->selectedNode()); });
    blog->showFields();
    updateCommands();
    blog->tvPOSTS->setFocus();
}

void MainWindow::onDelete() {
    // False covers both an exception and a deletion that did not take place; the tree and the
    // fields are then left alone.
    bool deleted = false;
    guarded(this, [&] { deleted = deletePost(ws_, blog->selectedNode()); });
    if (!deleted) return;
    blog->refreshTree();  // selects the post that took the deleted one's place, if any
    blog->showFields();
    updateCommands();
}

void MainWindow::onExit() {
    if (ws_.editor.editing()) {
        const Answer a = host_.ask(std::string(kExitQuestion), Buttons::YesNoCancel);
        if (a == Answer::Cancel) return;
        if (a == Answer::Yes) guarded(this, [&] { savePost(ws_); });
    }
    // Tells closeEvent that the question about the open post was already answered here, so it is
    // not asked twice. The flag is also passed on to endSession.
    closingFromExit_ = true;
    close();
}

void MainWindow::setBusyLook(bool busy) {
    // This reaches the actions made by action(). The menus are locked separately below, since they
    // also hold actWORDWRAP, which the blog page provides.
    for (QAction* a : actions()) a->setEnabled(!busy);
    for (QMenu* m : {Blog1, Edit1, Tags1, Options1, Help1}) m->setEnabled(!busy);
    project->setEnabled(!busy);
    // The blog tab stays readable; only "Disconnect", which stops a comments download, stays usable.
    for (QWidget* w : blog->findChildren<QWidget*>()) {
        // Disabling a widget disables its children too, so the containers around btnNOFTP have to
        // be skipped along with the button itself.
        if (w == blog->btnNOFTP || w->isAncestorOf(blog->btnNOFTP)) continue;
        // Only kinds of widgets that take input are switched: buttons, line edits, combo boxes,
        // item views and plain text editors. Labels and mere containers keep their state.
        if (qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QLineEdit*>(w) != nullptr ||
            qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<QAbstractItemView*>(w) != nullptr ||
            qobject_cast<QPlainTextEdit*>(w) != nullptr) {
            w->setEnabled(!busy);
        }
    }
}

// Fits a job without a stop token to runOperation; such a job gets no word of a stop and runs to
// its end. The done step is called after a failure as well, so it has to check for a result, as
// onCheckSite does with its optional.
void MainWindow::runInBackground(const QString& what, std::function<void()> job, std::function<void()> done,
                                 std::string doneText) {
    BackgroundOperation op;
    op.what = what;
    op.job = [job = std::move(job)](std::stop_token) { job(); };
    op.done = std::move(done);
    op.doneText = std::move(doneText);
    runOperation(std::move(op));
}

void MainWindow::runOperation(BackgroundOperation op) {
    // One operation runs at a time. A second request is dropped without a message, and its done
    // step is never called.
    if (busy_ || work_->running()) return;
    busy_ = true;
    pbBUSY->setValue(0);
    pbBUSY->setFormat(op.what + QStringLiteral(" %p%"));
    pbBUSY->setVisible(true);
    btnSTOP->setEnabled(op.stoppable);
    btnSTOP->setVisible(true);
    updateCommands();
    // Taken out of op beforehand: the order in which the arguments of one call are evaluated is
    // not fixed, so the lambda's move of op could otherwise empty the job first.
    auto job = std::move(op.job);
    work_->start(std::move(job), [this, op = std::move(op)](const BackgroundOutcome& outcome) {
        // The order below matters. busy_ falls first, so that refreshAll unlocks the window and
        // done may start a further operation. apply goes before refreshAll, which then draws the
        // results taken back. An error is reported after that, and done comes at the very end,
        // whatever the outcome.
        busy_ = false;
        pbBUSY->setVisible(false);
        btnSTOP->setVisible(false);
        if (op.apply) op.apply();
        if (outcome.stopped) {
            // The user asked for the end: no failure to report, only where it stopped.
            ws_.log.append("Stopped by the user.");
            ws_.status.set("Stopped");
        } else if (!outcome.error && !op.doneText.empty()) {
            // A command that ends well replaces what the status line said, a failure above all.
            ws_.status.set(op.doneText);
        }
        refreshAll();
        // failureHandled is asked only after a real failure. If it returns true the message is
        // left out, as with a refused server key, which the done step of runTransfer turns into a
        // question.
        if (outcome.error && !outcome.stopped && !(op.failureHandled && op.failureHandled())) {
            guarded(this, [&] {
                // The worker's exception is thrown again on the window's thread, so guarded treats
                // it like one from a direct command. One with an empty text ends here; one not
                // derived from std::exception passes straight through to guarded.
                try {
                    std::rethrow_exception(outcome.error);
                } catch (const std::exception& e) {
                    // A command that stops without a message has nothing to show.
                    if (*e.what() != '\0') throw;
                }
            });
        }
        if (op.done) op.done();
    });
}

void MainWindow::runTransfer(TransferJob transfer) {
    // The job runs on a copy of the workspace, made now on the window's thread, with a host and
    // a client of its own, all owned by the operation; the lists it leaves are taken back, also
    // after a failure or a stop.
    auto host = std::make_shared<BackgroundHost>(host_, approvedKeys_);
    std::shared_ptr<ProjectWorkspace> copy = copyForBackground(ws_, {});
    copy->host = host.get();
    BackgroundOperation op;
    op.what = transfer.what;
    op.doneText = transfer.doneText;
    op.stoppable = transfer.stoppable;
    op.job = [copy, host, job = transfer.job](std::stop_token stop) {
        // The token is put into the copy, which is what the transfer functions receive. The client
        // is created on the worker and lives for this one job.
        copy->stop = std::move(stop);
        CurlFtpClient client;
        job(*copy, client);
    };
    op.apply = [this, copy] { takeTransferResults(ws_, *copy); };
    // A server key nobody has vouched for stops the command before anything went; the user is
    // asked here, and the command goes again once the key is accepted.
    op.failureHandled = [host, handled = transfer.failureHandled] {
        return host->refusedKey().has_value() || (handled && handled());
    };
    op.done = [this, host, transfer] {
        // If the key is accepted, it joins approvedKeys_ and the same transfer starts again on a
        // fresh copy; the return leaves transfer.done to that second run. If it is refused, done
        // is called here, so the caller can still clear away its progress display.
        if (const auto key = host->refusedKey()) {
            if (host_.acceptServerKey(key->question, key->fingerprint)) {
                approvedKeys_.insert(key->fingerprint);
                runTransfer(transfer);
                return;
            }
        }
        if (transfer.done) transfer.done();
    };
    runOperation(std::move(op));
}

void MainWindow::onGenerate() {
    if (busy_ || ws_.editor.editing()) return;
    // The run works on the workspace itself, which the window leaves alone meanwhile: every command
    // and the project page are locked while it runs. Its questions come before and after it.
    const Answer a = host_.ask(std::string(kGenerateQuestion), Buttons::YesNoCancel);
    if (a == Answer::Cancel) return;
    // The main folder of a run that completed; nothing after a failure or a stop.
    auto completed = std::make_shared<std::optional<std::string>>();
    BackgroundOperation op;
    op.what = QStringLiteral("Generating");
    op.doneText = "Generated";
    // Yes starts the run with all set to true and No with false. The folder is stored after
    // generateSite returns, so an exception from it leaves the optional empty.
    op.job = [this, all = a == Answer::Yes, completed](std::stop_token stop) {
        RunControl control;
        control.progress = progressOn(pbBUSY);
        control.stop = std::move(stop);
        generateSite(ws_, all, control);
        *completed = addBackslash(ws_.settings.pathMAIN);
    };
    // A stop ends the run between two pages, as a failure at that page would.
    op.stoppable = true;
    op.done = [this, completed] {
        if (!*completed) return;
        guarded(this, [&] {
            if (host_.ask(std::string(kOpenMainPageQuestion), Buttons::YesNo) == Answer::Yes) {
                // completed is a pointer to an optional, hence the two stars. The folder has
                // passed through addBackslash, so the page's name can be joined to it directly.
                // The document in fileRUN is opened without a question if one is set.
                host_.openDocument(**completed + ws_.settings.edtMAINHTML);
            }
            if (!ws_.settings.fileRUN.empty()) host_.openDocument(ws_.settings.fileRUN);
        });
    };
    runOperation(std::move(op));
}

void MainWindow::onCheckSite() {
    if (busy_ || ws_.editor.editing()) return;
    // Like generating, the check works on ws_ itself, which the busy lock allows. The result stays
    // empty if checkSite throws; then no dialog appears, while the upload lists are drawn again in
    // either case.
    auto result = std::make_shared<std::optional<SiteCheckResult>>();
    runInBackground(
        QStringLiteral("Checking"), [this, result] { *result = checkSite(ws_, progressOn(pbBUSY)); },
        [this, result] {
            if (*result) showSiteCheck(this, ws_, std::move(**result), *blog);
            refreshUploadLists();
        },
        "Site checked");
}

void MainWindow::onPreview() {
    const EditorFields& f = ws_.editor.fields;
    // The preview is given the body, date, time and title from the editor state in ws_; no save
    // comes before it here.
    guarded(this, [&] { previewPost(ws_, PreviewFields{ws_.editor.body(), f.date, f.time, f.title}); });
}

void MainWindow::onSend() {
    // An open post needs no check here, because the button is on the project page, whose tab is
    // hidden while a post is edited.
    if (busy_) return;
    // The send's own progress bar sits under its button.
    QProgressBar* bar = project->pbSENDFTP;
    bar->setValue(0);
    bar->setVisible(true);
    TransferJob send;
    send.what = QStringLiteral("Sending");
    send.job = [progress = progressOn(bar, pbBUSY)](ProjectWorkspace& ws, FtpClient& client) {
        sendToFtp(ws, client, progress);
    };
    send.doneText = "Sent to FTP";
    // Called after success, failure and stop alike, so the bar does not remain under the button.
    // When an accepted key repeats the sending, the bar stays until that run has ended.
    send.done = [bar] { bar->setVisible(false); };
    runTransfer(std::move(send));
}

void MainWindow::onReadFromFtp() {
    if (busy_ || ws_.editor.editing()) return;
    TransferJob read;
    read.what = QStringLiteral("Reading");
    read.job = [](ProjectWorkspace& ws, FtpClient& client) { readFromFtp(ws, client); };
    read.doneText = "Read from FTP";
    read.done = [this] {
        // The lists are on the "FTP" page of the project options.
        pgMAIN->setCurrentWidget(project);
        // The page is found by its object name, so the order of the option tabs may change without
        // touching this code. As a done step this also runs after a failed reading.
        for (int i = 0; i < project->pgOPTIONS->count(); ++i) {
            if (project->pgOPTIONS->widget(i)->objectName() == QStringLiteral("tabFTP"))
                project->pgOPTIONS->setCurrentIndex(i);
        }
    };
    runTransfer(std::move(read));
}

void MainWindow::onDownload(bool data) {
    if (busy_) return;
    // Both flags are stored before runTransfer is called, since the job sees only the copy of the
    // workspace made there; a later change would not reach it.
    ws_.uploads.chkDELDATALOCAL = project->chkDELDATALOCAL->isChecked();
    ws_.uploads.chkDELCONFLOCAL = project->chkDELCONFLOCAL->isChecked();
    if (data && listsDataArchive(ws_.uploads)) {
        onDownloadArchive();
        return;
    }
    TransferJob download;
    download.what = QStringLiteral("Downloading");
    download.job = [data](ProjectWorkspace& ws, FtpClient& client) {
        if (data) {
            downloadDataList(ws, client);
        } else {
            downloadConfList(ws, client);
        }
    };
    download.doneText = "Downloaded";
    runTransfer(std::move(download));
}

// Joins two transfers through the shared optional: the first fills it, its done step asks the
// question, and the second consumes the archive. The second can start from within done because
// runOperation has cleared busy_ by then. The first has no doneText, so "Downloaded" appears only
// when both are finished.
void MainWindow::onDownloadArchive() {
    // The archive is fetched beside the window; whether to unpack it is asked on the window's
    // thread, and the unpacking runs beside the window again.
    auto fetched = std::make_shared<std::optional<FetchedDataArchive>>();
    TransferJob fetch;
    fetch.what = QStringLiteral("Downloading");
    fetch.job = [fetched](ProjectWorkspace& ws, FtpClient& client) { fetched->emplace(fetchDataArchive(ws, client)); };
    fetch.done = [this, fetched] {
        if (!*fetched) return;  // failed or stopped: the list stays for another try
        const bool unpack = host_.ask(std::string(kUnzipQuestion), Buttons::YesNo) == Answer::Yes;
        TransferJob finish;
        finish.what = QStringLiteral("Unpacking");
        finish.job = [fetched, unpack](ProjectWorkspace& ws, FtpClient&) {
            finishDataArchive(ws, std::move(**fetched), unpack);
        };
        finish.stoppable = false;  // local work of moments, which stops nothing half done
        finish.doneText = "Downloaded";
        // Moving the archive out leaves the optional filled with an emptied value, so it is reset
        // here once the work is over.
        finish.done = [fetched] { fetched->reset(); };
        runTransfer(std::move(finish));
    };
    runTransfer(std::move(fetch));
}

void MainWindow::onComments(int mode) {
    if (busy_) return;
    // The text, the selected node and the title are collected now, on the window's thread, because
    // the job must not read the widgets itself.
    CommentsRequest request{ws_.editor.body(), blog->selectedNode(), ws_.editor.fields.title};
    auto view = std::make_shared<std::optional<CommentsView>>();
    const auto progress = progressOn(blog->ProgressBar1, pbBUSY);
    TransferJob comments;
    comments.what = QStringLiteral("Comments");
    if (mode == 2) {
        comments.job = [request, view, progress](ProjectWorkspace& ws, FtpClient&) {
            *view = showLocalComments(ws, request, progress);
        };
        comments.stoppable = false;  // reads local files only
    } else {
        // The checks and the question come first, on the window's thread.
        std::optional<CommentsDownload> download;
        guarded(this, [&] {
            download = prepareCommentsDownload(ws_, mode == 0 ? CommentsMode::New : CommentsMode::All, request);
        });
        // Empty after a failed check or when no download is to follow. Nothing on the toolbar has
        // been changed yet, so there is nothing to put back.
        if (!download) return;
        comments.job = [download = *download, view, progress](ProjectWorkspace& ws, FtpClient& client) {
            *view = runCommentsDownload(ws, client, download, progress);
        };
        comments.doneText = "Comments downloaded";
    }
    // The progress bar and "Disconnect" show only while comments are fetched.
    blog->ProgressBar1->setValue(0);
    setCommentsRunning(true, mode != 2);
    comments.done = [this, view] {
        // The toolbar is set back before the dialog opens, as exec returns only when the dialog is
        // closed. After a failure or a stop view is empty and no dialog appears.
        setCommentsRunning(false, false);
        if (!*view) return;
        CommentsDialog dialog(ws_, **view, blog->memoOBSAH->font(), this);
        dialog.exec();
    };
    runTransfer(std::move(comments));
}

// A widget placed in a toolbar is shown and hidden through the action the toolbar made for it, so
// the actions are searched for the two widgets. For local comments, running is true and disconnect
// false: the progress bar shows and "Disconnect" stays hidden.
void MainWindow::setCommentsRunning(bool running, bool disconnect) {
    for (QAction* a : blog->tbEDITOR->actions()) {
        QWidget* w = blog->tbEDITOR->widgetForAction(a);
        if (w == blog->ProgressBar1) a->setVisible(running);
        if (w == blog->btnNOFTP) a->setVisible(running && disconnect);
    }
    blog->btnVIEWCOMMENTS->setEnabled(!running);
}

void MainWindow::onHelpManual() {
    // The result is empty if no manual is found; the user then gets a message, and no document is
    // opened.
    const auto manual = ws_.home.findResource("manual/PM_manual.html");
    if (manual) {
        host_.openDocument(*manual);
    } else {
        host_.showMessage("Soubor nenalezen/File does not exists");
    }
}

}  // namespace pm::ui
