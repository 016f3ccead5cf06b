/*
 * Runs the site check through the real window on a small site with three planted problems: a dead
 * link in a post, a missing image in the template and a leftover page. init() builds the project,
 * generates it and only then adds the leftover page. A test creates a WhenShown object before it
 * calls chooseCheckSite(), because the modal dialog is driven by that object's timer from inside
 * the dialog's own event loop. The test then waits for done and looks at the window, the editor or
 * the folder. Questions the window asks are answered by a script and kept in asked.
 */
#include "sitecheckdialog.h"

#include "blogpage.h"
#include "guard.h"
#include "mainwindow.h"
#include "support/testworkspace.h"
#include "templateeditor.h"
#include "uisupport.h"

#include "session/workspace.h"

#include "generator/generation.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace pm;

namespace {

// Drives the next modal dialog of type D once it shows: the command that opens it runs in the
// background, so the dialog comes later, inside an event loop of its own.
template <class D>
class WhenShown {
public:
    // Polls every 20 ms for a modal dialog of the wanted type. The slot captures this, so the
    // object has to stay where it is; destroying it destroys the timer and ends the polling.
    explicit WhenShown(std::function<void(D*)> drive) : drive_(std::move(drive)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The cast gives null for a modal dialog of another type, so polling simply goes on.
            // This lets one WhenShown be nested in the drive function of another.
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (d == nullptr || !d->isVisible()) return;
            // Stopped before drive_ runs, so one object drives one dialog at most, even when
            // drive_ enters an event loop of its own.
            timer_.stop();
            drive_(d);
            // A failed QVERIFY inside drive_ returns from drive_ only, so done is still set and
            // the waiting test does not have to run into its timeout.
            done = true;
            // A dialog left open would keep its event loop running. drive_ may hide the dialog but
            // must not delete it, since d is used here afterwards.
            if (d->isVisible()) d->close();
        });
        timer_.start();
    }
    bool done = false;

private:
    std::function<void(D*)> drive_;
    QTimer timer_;
};

// Returns the first top-level row whose column 2 contains the text, or null. The tests read the
// page from column 0 and the line from column 1.
QTreeWidgetItem* rowWith(QTreeWidget* list, const QString& text) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(2).contains(text)) return list->topLevelItem(i);
    }
    return nullptr;
}

// visualItemRect() is in viewport coordinates, so the events go to the viewport and not to the
// list itself.
void doubleClick(QTreeWidget* list, QTreeWidgetItem* item) {
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// The check as a user runs it: Blog › Check site in the window, then the list of problems,
// whose rows open the post or the page where a problem lies.
class SiteCheckDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    // Declared after dir so that it is destroyed first: the session works on files in that folder.
    std::unique_ptr<test::WindowSession> s;
    std::vector<std::string> asked;

    // Blog › Check site, with the mouse.
    void chooseCheckSite() {
        QMenuBar* bar = s->window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(s->window->Blog1->menuAction()).center());
        QMenu* blog = s->window->Blog1;
        // A failure here leaves only this helper; the calling test goes on and fails at its own
        // wait for the dialog.
        QTRY_VERIFY(blog->isVisible());
        QTest::mouseClick(blog, Qt::LeftButton, {}, blog->actionGeometry(s->window->actCHECKSITE).center());
    }

private slots:
    void init() {
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", "[Tform1]\r\n");
        dir->write("site/conf/t.html",
                   "<!DOCTYPE html><html><head><meta charset=\"<!-- %CHARSET% -->\"></head><body>\r\n"
                   "<img src=\"img/missing.gif\" alt=\"\">\r\n"
                   "<!-- %CONTENT_START% -->\r\n<h2><!-- %TITLE% --></h2>\r\n<!-- %CONTENT% -->\r\n"
                   "<!-- %CONTENT_END% -->\r\n</body></html>\r\n");
        dir->write("site/conf/all.html", "<!-- %ALL_ARCHIVES% -->");
        dir->write("conf/blog.pmp",
                   "[Tform1]\r\npathMAIN_Text=" + dir->file("site") + "\r\npathCONF_Text=" + dir->file("site/conf") +
                       "\r\npathDATA_Text=" + dir->file("site/data") + "\r\npathIMG_Text=" + dir->file("site/img") +
                       "\r\nfileTEMPLATE_Text=" + dir->file("site/conf/t.html") +
                       "\r\narchiveTEMPLATE_Text=" + dir->file("site/conf/t.html") + "\r\nallarchiveTEMPLATE_Text=" +
                       dir->file("site/conf/all.html") + "\r\npostsTEMPLATE_Text=" + dir->file("site/conf/t.html") +
                       "\r\nedtMAINURI_Text=http://blog.example.cz/\r\n");
        // The link is on the third line of the file but the second line of the text, as the title
        // line is not part of what the editor shows. That makes it block 1 there.
        dir->write("site/data/1049328060.txt", "Hello\t\t\t\t\r\nFirst line\r\nSee <a href=\"gone.html\">this</a>.");
        dir->write("site/data/1049414400.txt", "Second\t\t\t\t\r\nTwo");
        s = std::make_unique<test::WindowSession>(dir->path());
        // Declines to open the main page and says Yes to everything else, so the deletion in the
        // last test goes ahead without a user.
        s->host->scriptedAnswer = [this](const std::string& text, Buttons) {
            asked.push_back(text);
            return text == kOpenMainPageQuestion ? Answer::No : Answer::Yes;
        };
        s->open();
        s->window->wizard = [](QWidget*, Workspace&, std::string*) { return false; };
        QVERIFY(s->show());
        s->window->actGENERATE->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!s->window->busy(), 20000);
        // Written after the generate has finished, so the run did not make it. Its number belongs
        // to neither of the two posts.
        dir->write("site/1049000000-renamed.html", "<p>left from an earlier run</p>");
        // Drops what was asked during the setup, so a test can count its own questions from zero.
        asked.clear();
    }
    void cleanup() {
        s.reset();
        dir.reset();
    }

    void aProblemFromAPost_opensThePostAtItsLine() {
        // The post list shows only the other post: the post of the problem is shown all the same.
        QTest::keyClicks(s->window->blog->edtFILTER, QStringLiteral("Second"));
        QVERIFY(s->window->blog->itemOf(QStringLiteral("1049328060.txt")) == nullptr);
        WhenShown<ui::SiteCheckDialog> dialog([](ui::SiteCheckDialog* d) {
            QTreeWidgetItem* row = rowWith(d->lstPROBLEMS, QStringLiteral("gone.html"));
            QVERIFY(row != nullptr);
            QCOMPARE(row->text(0), QStringLiteral("1049328060-hello.html"));
            doubleClick(d->lstPROBLEMS, row);
            QVERIFY(!d->isVisible());  // the list makes way for the post
        });
        chooseCheckSite();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.done, 20000);
        QTRY_VERIFY(!s->window->busy());
        QCOMPARE(s->window->pgMAIN->currentWidget(), s->window->blog);
        QCOMPARE(s->window->blog->selectedNode(), std::optional<std::string>("1049328060.txt"));
        QPlainTextEdit* memo = s->window->blog->memoOBSAH;
        QVERIFY(memo->toPlainText().startsWith(QStringLiteral("First line")));
        QCOMPARE(memo->textCursor().blockNumber(), 1);  // the line with the link
    }

    void aProblemOfATemplate_opensThePageAtItsLine() {
        int editorLine = -1;
        QString editorText;
        WhenShown<ui::SiteCheckDialog> dialog([&](ui::SiteCheckDialog* d) {
            // The sum of three matches the problems init() plants. The image counts once although
            // the main, archive and post templates are all the same file.
            QCOMPARE(d->StatusBar1->currentMessage(),
                     QStringLiteral("Checked 6 pages and 0 feeds: 2 errors, 1 warning."));
            QTreeWidgetItem* row = rowWith(d->lstPROBLEMS, QStringLiteral("img/missing.gif"));
            QVERIFY(row != nullptr);
            QCOMPARE(row->text(0), QStringLiteral("index.html"));
            QCOMPARE(row->text(1), QStringLiteral("2"));
            // Has to be waiting before the double click, as the editor is modal and may run its
            // event loop within that click. The editor is closed by WhenShown once the values are
            // taken.
            WhenShown<ui::TemplateEditor> editor([&](ui::TemplateEditor* e) {
                editorLine = e->PlusMemo1->textCursor().blockNumber() + 1;
                editorText = e->PlusMemo1->textCursor().block().text();
            });
            doubleClick(d->lstPROBLEMS, row);
            QTRY_VERIFY(editor.done);
            QVERIFY(d->isVisible());  // back at the list
        });
        chooseCheckSite();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.done, 20000);
        QCOMPARE(editorLine, 2);
        QCOMPARE(editorText, QStringLiteral("<img src=\"img/missing.gif\" alt=\"\">"));
    }

    void deleteStalePages_deletesThemAndQueuesThemForTheServer() {
        WhenShown<ui::SiteCheckDialog> dialog([&](ui::SiteCheckDialog* d) {
            QVERIFY(rowWith(d->lstPROBLEMS, QStringLiteral("left from an earlier run")) != nullptr);
            QVERIFY(d->btnDELETESTALE->isEnabled());
            // The checks below do not wait: the question, the deletion and the new list are all
            // expected by the time the click returns.
            QTest::mouseClick(d->btnDELETESTALE, Qt::LeftButton);
            QCOMPARE(asked.size(), 1u);
            QCOMPARE(asked.front(), std::string("Delete the pages left from earlier runs from the main folder (1)?\r\n"
                                                "The next send deletes them from the server too."));
            QVERIFY(rowWith(d->lstPROBLEMS, QStringLiteral("left from an earlier run")) == nullptr);
            QVERIFY(!d->btnDELETESTALE->isEnabled());
            QVERIFY(d->StatusBar1->currentMessage().endsWith(
                QStringLiteral("1 page(s) wait for deletion on the server at the next send.")));
            QTest::mouseClick(d->btnCLOSE, Qt::LeftButton);
        });
        chooseCheckSite();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.done, 20000);
        QVERIFY(!dir->exists("site/1049000000-renamed.html"));
        // The queue holds the local path of the deleted page, not its address on the server.
        QCOMPARE(s->ws.uploads.lstDELETEFTP, std::vector<std::string>{dir->file("site/1049000000-renamed.html")});
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output is included after it.
QTEST_MAIN(SiteCheckDialogTest)
#include "sitecheckdialog_test.moc"
