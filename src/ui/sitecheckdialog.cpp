/*
 * Lists the problems of a finished site check and leads from a row to the place to mend. Rows
 * stand in the order of the result's problem vector, and the row number is the only link back to a
 * problem, so the tree must be neither sorted nor filtered without another key. A page problem
 * opens an editor on top of the list, which stays open; a post problem is stored as the choice and
 * ends the dialog, and showSiteCheck then brings up the post. Deleting stale pages shrinks the
 * result and fills the list again.
 */
#include "sitecheckdialog.h"

#include "blogpage.h"
#include "guard.h"
#include "language.h"
#include "templateeditor.h"
#include "textconv.h"

#include "session/workspace.h"

#include "base/host.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pm::ui {

namespace {

// The cursor at the start of a line of a text control (1-based), once the control is shown and
// knows its size in the middle of the view; with mark, the line is marked too (the post editor
// keeps its marks for its own use).
void showLine(QPlainTextEdit* edit, int line, bool mark) {
    const QTextBlock block = edit->document()->findBlockByNumber(std::max(line, 1) - 1);
    // A line past the end, as when the text was shortened since the check, leaves the cursor where
    // it was.
    if (!block.isValid()) return;
    edit->setTextCursor(QTextCursor(block));
    // Centring needs the final size, so it waits for the event loop, which for a dialog starts in
    // exec(). With edit as context the call is dropped if the control is destroyed first.
    QTimer::singleShot(0, edit, [edit] { edit->centerCursor(); });
    if (!mark) return;
    QTextEdit::ExtraSelection marked;
    marked.cursor = QTextCursor(block);
    marked.format.setBackground(edit->palette().color(QPalette::Highlight).lighter(170));
    marked.format.setProperty(QTextFormat::FullWidthSelection, true);
    // Replaces whatever extra selections the control had, which is why the post editor is called
    // without mark.
    edit->setExtraSelections({marked});
}

}  // namespace

SiteCheckDialog::SiteCheckDialog(Workspace& ws, SiteCheckResult result, QWidget* parent)
    : QDialog(parent), ws_(ws), result_(std::move(result)) {
    setObjectName(QStringLiteral("frmSITECHECK"));
    setWindowTitle(QStringLiteral("Check site"));
    setModal(true);
    setSizeGripEnabled(true);
    // Set before any row can be opened; a caller may replace it after construction, or empty it,
    // which open() checks for.
    openPage = [this](const std::string& path, int line) {
        guarded(this, [&] {
            const auto editor = TemplateEditor::open(this, ws_, path);
            // Comes before exec(), which returns only when the editor is closed.
            showLine(editor->PlusMemo1, line, true);
            editor->exec();
        });
    };

    auto* layout = new QVBoxLayout(this);
    lblHINT = new QLabel(QStringLiteral("Double-click a problem to open the page or the post where it lies."));
    lblHINT->setObjectName(QStringLiteral("lblHINT"));
    layout->addWidget(lblHINT);
    lstPROBLEMS = new QTreeWidget;
    lstPROBLEMS->setObjectName(QStringLiteral("lstPROBLEMS"));
    lstPROBLEMS->setRootIsDecorated(false);
    lstPROBLEMS->setUniformRowHeights(true);
    lstPROBLEMS->setAlternatingRowColors(true);
    lstPROBLEMS->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Line"), QStringLiteral("Problem")});
    lstPROBLEMS->header()->setStretchLastSection(true);
    layout->addWidget(lstPROBLEMS, 1);
    auto* buttons = new QHBoxLayout;
    btnDELETESTALE = new QPushButton(QStringLiteral("&Delete stale pages"));
    btnDELETESTALE->setObjectName(QStringLiteral("btnDELETESTALE"));
    btnDELETESTALE->setToolTip(
        QStringLiteral("Delete the pages left from earlier runs here, and from the server at the next send"));
    btnDELETESTALE->setAutoDefault(false);  // Enter never deletes
    btnCLOSE = new QPushButton(QStringLiteral("&Close"));
    btnCLOSE->setObjectName(QStringLiteral("btnCLOSE"));
    btnCLOSE->setDefault(true);
    buttons->addWidget(btnDELETESTALE);
    buttons->addStretch(1);
    buttons->addWidget(btnCLOSE);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    // The item is turned into its row number, which open() uses as the index into the problems.
    connect(lstPROBLEMS, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { open(lstPROBLEMS->indexOfTopLevelItem(item)); });
    connect(btnDELETESTALE, &QPushButton::clicked, this, &SiteCheckDialog::deleteStale);
    // Closing leaves chosen_ empty, so showSiteCheck does nothing further.
    connect(btnCLOSE, &QPushButton::clicked, this, &QDialog::reject);

    fill();
    resize(900, 480);
    applyActiveLanguage(this, ws_);
}

// Builds the rows anew from result_, so it can run after each change to it. The stale button is
// enabled only while there are stale pages.
void SiteCheckDialog::fill() {
    lstPROBLEMS->clear();
    const QIcon error = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const SiteProblem& p : result_.problems) {
        const std::string line = problemLine(result_, p);
        // The file as the line names it: relative to the main folder.
        const std::string file = line.substr(0, line.find(':'));
        auto* item = new QTreeWidgetItem(lstPROBLEMS,
                                         {toQ(file), p.line > 0 ? QString::number(p.line) : QString(), toQ(p.what)});
        item->setIcon(0, p.severity == Severity::Error ? error : warning);
        item->setToolTip(2, toQ(line));
    }
    // Only File and Line are fitted to their contents; the last column stretches over the rest.
    for (int c = 0; c < 2; ++c) lstPROBLEMS->resizeColumnToContents(c);
    btnDELETESTALE->setEnabled(!result_.stalePages.empty());
    QString status = toQ(checkSummary(result_));
    if (const std::size_t queued = ws_.uploads.lstDELETEFTP.size(); queued > 0) {
        status += QLatin1Char(' ') +
                  messageText(std::to_string(queued) + " page(s) wait for deletion on the server at the next send.");
    }
    StatusBar1->showMessage(status);
}

// An item that is not top level gives row -1, which is turned away here before the cast to an
// unsigned index.
void SiteCheckDialog::open(int row) {
    if (row < 0 || row >= static_cast<int>(result_.problems.size())) return;
    const SiteProblem& p = result_.problems[static_cast<std::size_t>(row)];
    // The post wins over the page: a problem that came from a post is mended in the post, not in
    // the page generated from it.
    if (!p.post.empty()) {
        chosen_ = PostPlace{p.post, p.postLine};
        accept();
        return;
    }
    if (openPage) openPage(p.file, p.line);
}

void SiteCheckDialog::deleteStale() {
    const std::size_t n = result_.stalePages.size();
    if (n == 0) return;
    const std::string question = "Delete the pages left from earlier runs from the main folder (" + std::to_string(n) +
                                 ")?\r\nThe next send deletes them from the server too.";
    if (ws_.ui().ask(question, Buttons::YesNo, Tone::Warning) != Answer::Yes) return;
    std::vector<std::string> deleted;
    // Only the pages reported back as deleted leave the lists below; if the call throws, deleted
    // stays empty and every row remains.
    guarded(this, [&] { deleted = deleteStalePages(ws_, result_.stalePages); });
    // The pages gone are no problem any more.
    std::erase_if(result_.problems, [&](const SiteProblem& p) {
        return std::find(deleted.begin(), deleted.end(), p.file) != deleted.end();
    });
    // The same pages leave the stale list, so a second click does not ask about them again.
    std::erase_if(result_.stalePages,
                  [&](const std::string& s) { return std::find(deleted.begin(), deleted.end(), s) != deleted.end(); });
    fill();
}

// The choice is read after exec() returns, while the dialog object is still alive, since place
// refers into it.
void showSiteCheck(QWidget* parent, Workspace& ws, SiteCheckResult result, BlogPage& blog) {
    SiteCheckDialog dialog(ws, std::move(result), parent);
    dialog.exec();
    const auto& place = dialog.chosenPost();
    if (!place) return;
    // Climbs from the blog page to the nearest tab widget around it, so the page need not know how
    // deep it is nested. Without one the tab is simply not changed.
    for (QWidget* w = blog.parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            tabs->setCurrentWidget(&blog);
            break;
        }
    }
    // The tree is brought up to date before the post is looked up in it.
    blog.refreshTree();
    // A post the filter hides is shown all the same.
    if (blog.itemOf(toQ(place->post)) == nullptr) blog.edtFILTER->clear();
    blog.selectNode(place->post);
    blog.showSelected();
    // The post must be in the editor by now, as the line is counted in the text the control holds.
    showLine(blog.memoOBSAH, place->line, false);
    blog.memoOBSAH->setFocus();
}

}  // namespace pm::ui
