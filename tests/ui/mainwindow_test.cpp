/*
 * Opens the real main window on a throwaway home folder, works it with synthetic clicks and key
 * presses, and checks widgets, workspace, files on disk and the folders of local test servers. A
 * test first writes the settings and project files it needs and then builds a Session, because the
 * Session's constructor already opens the window on them. The Session puts recorders in place of
 * questions, messages, error reports and the wizard, so tests compare what was asked and told.
 * Generation and transfers run in the background, so after starting one a test polls busy() before
 * it looks at results. A restart is played by ending one Session and building another on the same
 * folder.
 */
#include "mainwindow.h"

#include "blogpage.h"
#include "commentsdialog.h"
#include "guard.h"
#include "imagedialog.h"
#include "projectpage.h"
#include "support/ftpserver.h"
#include "support/sshserver.h"
#include "support/testworkspace.h"
#include "uisupport.h"
#include "widgets.h"

#include "session/session.h"
#include "session/workspace.h"

#include "publish/dataarchive.h"
#include "publish/readback.h"

#include "project/projectsettings.h"

#include "base/apphome.h"
#include "base/inifile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <map>
#include <memory>

using namespace pm;

// The main window driven as a user drives it, against a real home folder.
class MainWindowTest : public QObject {
    Q_OBJECT

    struct Session : test::WindowSession {
        // Question texts in the order they came. Tests compare the whole list, its size or its
        // ends, and clear it when only the questions of the next step matter.
        std::vector<std::string> asked;
        // Both plain messages and reported errors land here, so an empty list means that neither
        // kind came up.
        std::vector<std::string> told;
        int wizardRuns = 0;

        // The data folders and recorders must be in place before open(), because opening can
        // already ask and report: some tests find an entry in asked or told right after
        // construction. The wizard belongs to the window, so it is replaced once open() has run
        // and before show(), whose first showing starts it.
        explicit Session(const std::string& home, QStringList args = {}, std::vector<std::string> dataDirs = {})
            : WindowSession(home) {
            ws.home.dataDirs = std::move(dataDirs);
            // Every question gets Yes, whatever buttons it offers. A test that needs another
            // answer replaces this function after construction, so questions put during opening
            // are still answered Yes.
            host->scriptedAnswer = [this](const std::string& text, Buttons) {
                asked.push_back(text);
                return Answer::Yes;
            };
            host->scriptedMessage = [this](const std::string& text) { told.push_back(text); };
            // The reporter is set through a free function and holds this Session's address, so it
            // must not be called once the Session is gone. Each new Session puts its own reporter
            // in place.
            ui::setErrorReporter([this](QWidget*, const QString& text) { told.push_back(text.toStdString()); });
            open(args);
            // Counts the run and returns false, leaving the workspace and the string untouched, so
            // no wizard dialog blocks the test.
            window->wizard = [this](QWidget*, Workspace&, std::string*) {
                ++wizardRuns;
                return false;
            };
            // A failing QVERIFY returns from the function it stands in, which here is the
            // constructor: the failure is recorded, but the test's own body still goes on.
            QVERIFY(show());
        }
        // Closing is part of what is tested: the settings are saved on the way out, and a failure
        // to do so is reported then.
        void close() { window->close(); }
    };

private slots:
    // With nothing in the home folder the start counts as a first run, and opening creates the
    // conf and data folders. No project is open, so generating is disabled.
    void firstStartOnAnEmptyHome() {
        test::TempDir dir;
        {
            Session s(dir.path());
            QVERIFY(s.ws.firstRun);
            QTRY_COMPARE(s.wizardRuns, 1);  // the wizard follows the first showing
            QVERIFY(dir.exists("conf") && dir.exists("data"));
            QCOMPARE(s.window->objectName(), QStringLiteral("form1"));
            QCOMPARE(s.window->windowTitle(), QStringLiteral("Postmill [build 1.0.0.1]"));
            QCOMPARE(s.window->pgMAIN->count(), 2);
            QVERIFY(s.window->Memo2->isReadOnly());
            QVERIFY(!s.window->actGENERATE->isEnabled());
            QVERIFY(s.window->project->pnlTORNBY->isHidden());
            QCOMPARE(s.window->actREAD->shortcut(), QKeySequence(Qt::Key_F5));
            QCOMPARE(s.window->actREAD->toolTip(), QStringLiteral("Read list of posts"));
            s.close();
        }
        // Checked after the block, when the window is closed and the Session destroyed, so the
        // file must have been written by then.
        QVERIFY(dir.exists("postmill.ini"));
    }

    // The start-up argument /tornby is what makes pnlTORNBY show; the test of the first start
    // finds the same panel hidden without it.
    void toolbarOrderAndMenus() {
        test::TempDir dir;
        Session s(dir.path(), {QStringLiteral("/tornby")});
        QStringList names;
        // Separators become a bar, so one string comparison covers the order of the actions and
        // their grouping. Two actions with a separator between them give "actGENERATE | actEXIT".
        for (QAction* a : s.window->ToolBar1->actions())
            names << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        QCOMPARE(names.join(QLatin1Char(' ')),
                 QStringLiteral("actREAD actREADFROMFTP | actNEW actEDIT actSAVE actDEL | actGENERATE | actEXIT"));
        QStringList menus;
        for (QAction* a : s.window->menuBar()->actions()) menus << a->text();
        QCOMPARE(menus.join(QLatin1Char(',')), QStringLiteral("&Blog,&Edit,&Tags,&Options,&Help"));
        QVERIFY(!s.window->project->pnlTORNBY->isHidden());
    }

    // Three Sessions share one folder: the first types and saves, the second changes a field after
    // saving and leaves by Exit, the third must show the values of the first again.
    void settingsAreFoundAgainAfterARestart() {
        test::TempDir dir;
        // A project file is an ini file whose keys join a control's name and a property:
        // edtCOUNT_Text=7 fills the field edtCOUNT with 7. The project takes its name, blog, from
        // the file name.
        dir.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir.file("site") +
                                       "\r\npathDATA_Text=" + dir.file("site/data") +
                                       "\r\npathIMG_Text=" + dir.file("site/img") + "\r\nedtCOUNT_Text=7\r\n");
        dir.write("postmill.ini", "[Tform1]\r\n");
        dir.write("site/data/1049328060.txt", "Hello\t\t\t\t\r\nbody");
        {
            Session s(dir.path());
            // A single project becomes the default and opens at start-up.
            QCOMPARE(s.ws.project.name, std::string("blog"));
            QVERIFY(s.window->windowTitle().endsWith(QStringLiteral(" - weblog: blog")));
            QVERIFY(s.window->actGENERATE->isEnabled());
            auto* count = s.window->project->findChild<QLineEdit*>(QStringLiteral("edtCOUNT"));
            QCOMPARE(count->text(), QStringLiteral("7"));
            // Selecting first makes the typed 12 replace the 7; without it the digits would be
            // added to the old text.
            count->selectAll();
            QTest::keyClicks(count, QStringLiteral("12"));
            auto* keywords = s.window->project->findChild<QLineEdit*>(QStringLiteral("edtKEYWORDS"));
            // Qt Test types only Latin-1 keys: the Czech letters come as key events with text.
            for (const QChar c : QStringLiteral("žluťoučký kůň")) {
                QTest::sendKeyEvent(QTest::Click, keywords, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
            // The settings in memory follow the typing, so this holds before Save is clicked.
            QCOMPARE(s.ws.settings.edtCOUNT, std::string("12"));
            QVERIFY(s.window->project->btnSAVEPROJECT->isEnabled());
            QTest::mouseClick(s.window->project->btnSAVEPROJECT, Qt::LeftButton);
            s.close();
        }
        // The file is read directly, not through the window, and the value is compared in the form
        // test::cp() gives the text. The last Session below checks that the same bytes come back
        // as the Czech words.
        QCOMPARE(IniFile::load(dir.file("conf/blog.pmp")).readString("Tform1", "edtKEYWORDS_Text"),
                 test::cp("žluťoučký kůň"));
        {
            // A change after the explicit save survives Exit too.
            Session s(dir.path());
            // This save comes before the typing, so the note can reach the file only through what
            // Exit does.
            QTest::mouseClick(s.window->project->btnSAVEPROJECT, Qt::LeftButton);
            auto* note = s.window->project->findChild<QLineEdit*>(QStringLiteral("edtNOTE"));
            QTest::keyClicks(note, QStringLiteral("after save"));
            s.window->actEXIT->trigger();
        }
        // Read after the block, so the window that wrote the file is gone and nothing can still be
        // pending in it.
        QCOMPARE(IniFile::load(dir.file("conf/blog.pmp")).readString("Tform1", "edtNOTE_Text"),
                 std::string("after save"));
        Session again(dir.path());
        QCOMPARE(again.window->project->findChild<QLineEdit*>(QStringLiteral("edtCOUNT"))->text(),
                 QStringLiteral("12"));
        QCOMPARE(again.window->project->findChild<QLineEdit*>(QStringLiteral("edtKEYWORDS"))->text(),
                 QStringLiteral("žluťoučký kůň"));
    }

    // Regression: after a restart Save stayed greyed until the project was clicked in the list,
    // and that click opened the project again, which emptied the upload queue.
    void projectOpenedAtStartUp_isSavableAtOnce_andClickingItAgainKeepsTheQueue() {
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        // The section lstCHANGED_Items holds a stored string list: Count gives its length and
        // Item0 its first entry. One entry is enough to make opening ask a question, which serves
        // below as a sign of whether the project was opened again.
        dir.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir.file("site") +
                                       "\r\npathIMG_Text=" + dir.file("site/img") +
                                       "\r\n[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2024-05\r\n");
        Session s(dir.path());
        QCOMPARE(s.asked.size(), std::size_t(1));  // the change keys of the last run
        ui::ProjectPage* p = s.window->project;
        QVERIFY(p->btnSAVEPROJECT->isEnabled());
        QCOMPARE(p->lstPROJEKTY->currentRow(), 0);
        QVERIFY(p->lstPROJEKTY->currentItem()->isSelected());

        // The path goes straight into the workspace's queue, which the list on the page does not
        // see until refreshUploadLists() runs.
        s.ws.uploads.lstFILESFTP.pushBack(dir.write("site/index.html", "<p>hi</p>"));
        s.window->refreshUploadLists();
        auto* count = p->findChild<QLineEdit*>(QStringLiteral("edtCOUNT"));
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("4"));
        // Row 0 is the project already open. Opening it again would ask about the change keys a
        // second time, empty the queue and read the count back from the file, so the three checks
        // after the click cover one effect each.
        test::clickRow(p->lstPROJEKTY, 0);
        QCOMPARE(s.asked.size(), std::size_t(1));  // not opened again: nothing asked, nothing read
        QCOMPARE(p->lstFILESFTP->count(), 1);
        QCOMPARE(count->text(), QStringLiteral("4"));

        QTest::mouseClick(p->btnSAVEPROJECT, Qt::LeftButton);
        QCOMPARE(IniFile::load(dir.file("conf/blog.pmp")).readString("Tform1", "edtCOUNT_Text"), std::string("4"));
        QCOMPARE(s.window->StatusBar1->currentMessage(), QStringLiteral("Saved"));
        // The log names the full path of the saved file, which tells the user where the project
        // was written.
        QVERIFY(s.window->Memo2->toPlainText().contains(QString::fromStdString(dir.file("conf/blog.pmp"))));
    }

    // Regression: a click on another project dropped what had been typed on the option pages.
    void switchingProjectsWithChangedSettings_asksWhetherToSaveThem_data() {
        // The answer travels as an int, so the enum need not be made known to Qt's metatype
        // system; the test casts it back.
        QTest::addColumn<int>("answer");           // pm::Answer
        QTest::addColumn<QString>("storedCount");  // edtCOUNT in a.pmp afterwards
        QTest::addColumn<QString>("openAfter");
        // The file starts with 10 and the test types 4. Only Yes writes the 4; No and Cancel both
        // leave 10 in the file and differ in which project is open afterwards.
        QTest::newRow("yes saves, then switches") << int(Answer::Yes) << "4"
                                                  << "b";
        QTest::newRow("no drops the change, then switches") << int(Answer::No) << "10"
                                                            << "b";
        QTest::newRow("cancel stays") << int(Answer::Cancel) << "10"
                                      << "a";
    }
    // Runs once for each row of the _data function above, with a fresh folder and a fresh Session
    // each time.
    void switchingProjectsWithChangedSettings_asksWhetherToSaveThem() {
        QFETCH(int, answer);
        QFETCH(QString, storedCount);
        QFETCH(QString, openAfter);
        const bool cancel = Answer(answer) == Answer::Cancel;
        test::TempDir dir;
        // There are two projects, so the one to open at start-up is named here; the later checks
        // count on project a being open.
        dir.write("postmill.ini", "[Tform1]\r\ncmbDEFPROJ_Text=a\r\n");
        for (const char* name : {"a", "b"}) {
            // Both projects store 10, so a 4 in the field or in a file can come only from the
            // typing, and a 10 in the field after a switch is what project b holds.
            dir.write(std::string("conf/") + name + ".pmp",
                      "[Tform1]\r\nedtCOUNT_Text=10\r\npathMAIN_Text=" + dir.file(name) +
                          "\r\npathIMG_Text=" + dir.file(name) + "\r\n");
        }
        Session s(dir.path());
        // Replaces the Session's standing Yes with the answer of this row and still records the
        // question. It refers to local variables of the test, which outlive its use here.
        s.host->scriptedAnswer = [&](const std::string& text, Buttons) {
            s.asked.push_back(text);
            return Answer(answer);
        };
        ui::ProjectPage* p = s.window->project;
        // Clicking a project with nothing changed asks nothing.
        test::clickRow(p->lstPROJEKTY, 1);
        // Back to project a, so the click on b further down is a real switch away from a changed
        // project.
        test::clickRow(p->lstPROJEKTY, 0);
        QVERIFY(s.asked.empty());
        QCOMPARE(s.ws.project.name, std::string("a"));

        auto* count = p->findChild<QLineEdit*>(QStringLiteral("edtCOUNT"));
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("4"));
        test::clickRow(p->lstPROJEKTY, 1);
        QCOMPARE(s.asked.size(), std::size_t(1));
        // The question names the project being left, not the one clicked.
        QCOMPARE(s.asked.front(), changedSettingsQuestion("a"));
        QCOMPARE(QString::fromStdString(s.ws.project.name), openAfter);
        // Project a's file is read whatever project is open now, because it is a's change that was
        // saved or dropped.
        QCOMPARE(QString::fromStdString(IniFile::load(dir.file("conf/a.pmp")).readString("Tform1", "edtCOUNT_Text")),
                 storedCount);
        // On Cancel the click has already moved the list's row to b, so the selection has to go
        // back to a to match the project still open.
        QCOMPARE(p->lstPROJEKTY->currentItem()->text(), openAfter);
        // Cancel keeps the typed text on screen; after a switch the field shows project b.
        QCOMPARE(count->text(), cancel ? QStringLiteral("4") : QStringLiteral("10"));
    }

    // Regression: at 800x600 the local paths were too narrow to read (in Slovak almost nothing
    // showed) and the FTP page's groups ran off to the right.
    void everyOptionPageIsReadableAt800x600_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QString();
        QTest::newRow("Slovak") << QStringLiteral("slovak.ini");
    }
    void everyOptionPageIsReadableAt800x600() {
        QFETCH(QString, language);
        test::TempDir dir;
        // The language is picked by a file name in the application settings, so it is in force
        // from the moment the window is built and every caption is laid out with it.
        dir.write("postmill.ini", "[Tform1]\r\nlblLANGUAGE_Caption=" + language.toStdString() + "\r\n");
        // Long folder names give the path fields texts that need the room.
        dir.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir.file("a-rather-long-folder/site") +
                                       "\r\npathIMG_Text=" + dir.file("a-rather-long-folder/site/img") + "\r\n");
        Session s(dir.path(), {}, {POSTMILL_SOURCE_DATA});
        s.window->resize(800, 600);
        QTabBar* tabs = s.window->pgMAIN->tabBar();
        // The project page is the second main tab. It has to be the current one, since pages that
        // are not shown need not have been laid out for the new size.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTabWidget* pages = s.window->project->pgOPTIONS;
        for (int i = 0; i < pages->count(); ++i) {
            // Going through the tab bar with the mouse, and checking the index after it, also
            // shows that every tab can be reached by a click at this window size.
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
            QCOMPARE(pages->currentIndex(), i);
            // Gives the event loop time to carry out the layout of the page just shown before
            // widths are measured.
            QTest::qWait(20);
            QWidget* page = pages->currentWidget();
            // Where a page is a scroll area, a visible horizontal scroll bar means its contents
            // are wider than the view.
            if (auto* area = qobject_cast<QScrollArea*>(page)) {
                QVERIFY2(!area->horizontalScrollBar()->isVisible(), qPrintable(page->objectName()));
            }
            for (const QLineEdit* e : page->findChildren<QLineEdit*>()) {
                // isVisibleTo() leaves out fields hidden on purpose. A maximum width under 200
                // marks a field that is meant to be short, such as one for a number.
                if (!e->isVisibleTo(page) || e->maximumWidth() < 200) continue;  // short by design
                // A path (a field with a browse button) needs room; any other field a readable width.
                const bool path = e->parentWidget()->findChild<QToolButton*>(e->objectName() + "_browse") != nullptr;
                // The browse button is found by name beside the field: a field edtSSHKEY with a
                // sibling edtSSHKEY_browse counts as a path and needs 250 pixels, another field
                // 120. The message gives the field and its actual width.
                QVERIFY2(e->width() >= (path ? 250 : 120),
                         qPrintable(e->objectName() + QStringLiteral(": %1 px").arg(e->width())));
            }
        }
    }

    // Where the external editor named is not installed, the field says that the desktop's editor
    // opens the templates instead.
    void anExternalEditorThatIsNotInstalledIsPointedOut() {
        test::TempDir dir;
        // The internal editor is switched off, so the external editor's field matters from the
        // start.
        dir.write("postmill.ini", "[Tform1]\r\nchkUSEINT_Checked=False\r\n");
        Session s(dir.path());
        ui::ProjectPage* p = s.window->project;
        QTest::mouseClick(s.window->pgMAIN->tabBar(), Qt::LeftButton, {},
                          s.window->pgMAIN->tabBar()->tabRect(1).center());
        QTabBar* pages = p->pgOPTIONS->tabBar();
        // The page is chosen by its position, so inserting a page before it changes which one is
        // clicked; the visibility check that follows would notice.
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(4).center());  // "Other"
        auto* editor = p->findChild<QLineEdit*>(QStringLiteral("edtEXTEDITOR"));
        // The field must really be on screen. isVisible() is false for any widget on a page that
        // is not shown, so without this the later checks for a hidden note could pass for the
        // wrong reason.
        QVERIFY(editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("no-such-editor.exe"));
        QVERIFY(p->lblEXTEDITORNOTE->isVisible());
        editor->selectAll();
        // An absolute path to a program present on Unix systems, so the note has to go away again.
        QTest::keyClicks(editor, QStringLiteral("/bin/sh"));
        QVERIFY(!p->lblEXTEDITORNOTE->isVisible());
        editor->selectAll();
        // The missing editor is put back first. The note would show now, so its absence after the
        // next click is due to the check box alone.
        QTest::keyClicks(editor, QStringLiteral("no-such-editor.exe"));
        // A check box reacts on its box and label, not on the empty space to the right of them, so
        // the click goes 8 pixels from the left edge and not to the centre of a possibly wide
        // widget.
        QTest::mouseClick(p->chkUSEINT, Qt::LeftButton, {},
                          QPoint(8, p->chkUSEINT->height() / 2));  // the internal editor: the field does not matter
        QVERIFY(p->chkUSEINT->isChecked());
        QVERIFY(!p->lblEXTEDITORNOTE->isVisible());
    }

    // The window follows an edit with the project's rules: "All links" ticked by a click shows
    // the count of links as 0 at once.
    void tickingAllLinksShowsTheCountOfLinksAsZero() {
        test::TempDir dir;
        // The count starts at 5 with the box not ticked, so the 0 seen later can come only from
        // the tick.
        dir.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathIMG_Text=" +
                                       dir.file("site/img") + "\r\nchkLISTARCH_Checked=False\r\nedtARCH_Text=5\r\n");
        dir.write("postmill.ini", "[Tform1]\r\n");
        Session s(dir.path());
        ui::ProjectPage* p = s.window->project;
        QTest::mouseClick(s.window->pgMAIN->tabBar(), Qt::LeftButton, {},
                          s.window->pgMAIN->tabBar()->tabRect(1).center());
        auto* all = p->findChild<QCheckBox*>(QStringLiteral("chkLISTARCH"));
        auto* count = p->findChild<QLineEdit*>(QStringLiteral("edtARCH"));
        // Looks for the page that holds the check box instead of naming its index, so the test
        // keeps working when pages are reordered.
        for (int i = 0; i < p->pgOPTIONS->count(); ++i) {
            if (p->pgOPTIONS->widget(i)->isAncestorOf(all)) {
                QTest::mouseClick(p->pgOPTIONS->tabBar(), Qt::LeftButton, {},
                                  p->pgOPTIONS->tabBar()->tabRect(i).center());
            }
        }
        QVERIFY(all->isVisible());
        QCOMPARE(count->text(), QStringLiteral("5"));
        // Clicks near the left edge, on the box itself, as a wide check box ignores clicks beyond
        // its label.
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
        QVERIFY(all->isChecked());
        // The rule has to reach three places: the text on screen, the settings in memory, and the
        // mark that the project has changes to save.
        QCOMPARE(count->text(), QStringLiteral("0"));
        QCOMPARE(s.ws.settings.edtARCH, std::string("0"));
        QVERIFY(s.ws.project.changed);
    }

    // The FTP page greys what the chosen protocol does not use, from the opened project on and as
    // the choice changes.
    void theFtpPageEnablesOnlyTheChosenProtocolsFields() {
        test::TempDir dir;
        // Index 2 is SFTP. Starting from it shows that the greying is applied when a project is
        // opened, before any click on the choice.
        dir.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\nrgPROTOCOL_ItemIndex=2\r\n");
        dir.write("postmill.ini", "[Tform1]\r\n");
        Session s(dir.path());
        ui::ProjectPage* p = s.window->project;
        QTest::mouseClick(s.window->pgMAIN->tabBar(), Qt::LeftButton, {},
                          s.window->pgMAIN->tabBar()->tabRect(1).center());
        // The page is found by name and its index asked from the tab widget, so the order of the
        // pages does not matter.
        QWidget* ftpTab = p->findChild<QWidget*>(QStringLiteral("tabFTP"));
        QTest::mouseClick(p->pgOPTIONS->tabBar(), Qt::LeftButton, {},
                          p->pgOPTIONS->tabBar()->tabRect(p->pgOPTIONS->indexOf(ftpTab)).center());
        // The result of findChild is used unchecked, so a name given here must exist in the page.
        // isEnabled() is also false when a parent is disabled, so greying a whole group counts as
        // well.
        auto enabled = [&](const char* name) { return p->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled(); };
        // A browse button is named after its field with _browse added, and must be greyed together
        // with it.
        auto browse = [&](const char* name) {
            return p->findChild<QWidget*>(QString::fromLatin1(name) + QStringLiteral("_browse"))->isEnabled();
        };
        // SFTP: the key file, its button and label, and the known hosts file are usable, while the
        // firewall, proxy, passive mode and CA file belong to the other protocols.
        QVERIFY(enabled("edtSSHKEY") && browse("edtSSHKEY") && enabled("lbl_edtSSHKEY") && enabled("edtKNOWNHOSTS"));
        QVERIFY(!enabled("edtFIREWALL") && !enabled("lbl_edtFIREWALL") && !enabled("chkPROXY"));
        QVERIFY(!enabled("chkPASSIVE") && !enabled("edtCAFILE"));

        // The buttons come in the order in which they were made, which has to match the protocol
        // numbers; the checks of rgPROTOCOL after each click confirm it.
        const auto radios = p->rgPROTOCOL->findChildren<QRadioButton*>();
        auto click = [](QRadioButton* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(8, r->height() / 2)); };
        click(radios[1]);  // FTP over TLS
        QCOMPARE(s.ws.settings.rgPROTOCOL, 1);
        QVERIFY(!enabled("edtSSHKEY") && !browse("edtSSHKEY") && !enabled("lbl_edtSSHKEY") &&
                !enabled("edtKNOWNHOSTS"));
        QVERIFY(enabled("edtFIREWALL") && enabled("chkPROXY") && enabled("chkPASSIVE"));
        QVERIFY(enabled("edtCAFILE") && browse("edtCAFILE"));
        // Plain FTP differs from FTP over TLS in the CA file, which has no use without TLS; the
        // firewall stays enabled in both.
        click(radios[0]);
        QCOMPARE(s.ws.settings.rgPROTOCOL, 0);
        QVERIFY(!enabled("edtCAFILE") && enabled("edtFIREWALL") && !enabled("edtSSHKEY"));
    }

    // Goes through the descriptors of the settings and looks for a widget with each control's
    // name, so a setting added without a control fails here with its name.
    void everySettingHasItsControl() {
        test::TempDir dir;
        Session s(dir.path());
        // The options of the pictures' copies are set where pictures are inserted.
        const ui::ImageDialog image(s.ws);
        QStringList missing;
        for (const auto& d : settingDescriptors()) {
            // The name is passed with its length, so nothing depends on a terminating null after
            // it.
            const QString control = QString::fromLatin1(d.control().data(), static_cast<int>(d.control().size()));
            // The font is chosen in a dialog, the links live in their grid, the spelling dictionary
            // is chosen in the Edit menu and the TLS check box is written from the protocol, for
            // older readers.
            if (control == QStringLiteral("memoOBSAH") || control == QStringLiteral("strholderLINKS") ||
                control == QStringLiteral("cmbSPELLDICT") || control == QStringLiteral("chkFTPTLS")) {
                continue;
            }
            if (s.window->findChild<QWidget*>(control) == nullptr && image.findChild<QWidget*>(control) == nullptr)
                missing << control;
        }
        // Settings that are not stored are looked for in the window alone, not in the picture
        // dialog.
        for (const auto& d : unstoredSettings()) {
            const QString control = QString::fromLatin1(d.control().data(), static_cast<int>(d.control().size()));
            if (s.window->findChild<QWidget*>(control) == nullptr) missing << control;
        }
        // The links were left out above under their stored name strholderLINKS, so the grid that
        // edits them is checked for separately.
        if (s.window->findChild<QWidget*>(QStringLiteral("gridLINKS")) == nullptr)
            missing << QStringLiteral("gridLINKS");
        // Names are collected first and reported together, so one run shows every control that is
        // lacking.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
    }

    void generateRunsInTheBackgroundWithProgress() {
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        // Small templates made only of the markers the generator fills in, enough for it to write
        // complete pages.
        dir.write("site/conf/t.html", "<!-- %CONTENT_START% -->\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n");
        dir.write("site/conf/all.html", "<!-- %ALL_ARCHIVES% -->");
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                      "\r\npathDATA_Text=" + dir.file("site/data") + "\r\npathIMG_Text=" + dir.file("site/img") +
                      "\r\nfileTEMPLATE_Text=" + dir.file("site/conf/t.html") +
                      "\r\narchiveTEMPLATE_Text=" + dir.file("site/conf/t.html") +
                      "\r\nallarchiveTEMPLATE_Text=" + dir.file("site/conf/all.html") + "\r\nchkSEO_Checked=False\r\n");
        dir.write("site/data/1049328060.txt", "Hello\t\t\t\t\r\nbody");
        Session s(dir.path());
        s.window->actGENERATE->trigger();
        // Holds as soon as trigger() returns: the question was answered at once by the script and
        // the work goes on in the background. Meanwhile Stop is offered and commands such as New
        // are disabled.
        QVERIFY(s.window->busy());
        QVERIFY(s.window->btnSTOP->isVisible() && s.window->btnSTOP->isEnabled());
        QVERIFY(!s.window->actNEW->isEnabled());
        // Waits with the event loop running, so progress and the end of the run can reach the
        // window.
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy(), 20000);
        // Only the first and last questions are compared: one before the run starts, the other
        // after it ended.
        QCOMPARE(s.asked.front(), std::string("Generate all files?"));
        QCOMPARE(s.asked.back(), std::string("Completed.\r\nDo you want see the main page?"));
        QVERIFY(dir.exists("site/index.html"));
        QVERIFY(s.window->Memo2->toPlainText().contains(QStringLiteral("Generating main page...")));
        // Pages that a run writes are put in the upload queue, and the list on the project page
        // shows them.
        QCOMPARE(s.window->project->lstFILESFTP->count(), 6);
        QVERIFY(s.window->actNEW->isEnabled());
    }

    // Stop clicked during a generation run: the run ends between two pages, every page it wrote
    // is complete (the bytes a whole run writes) and none is left under a temporary name, the
    // closing question is not asked, and the window is usable again.
    void stopDuringAGeneration_leavesEveryWrittenPageComplete() {
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        dir.write("site/conf/t.html", "<!-- %CONTENT_START% -->\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n");
        dir.write("site/conf/p.html", "<h1><!-- %TITLE% --></h1>\r\n<!-- %CONTENT% -->\r\n<!-- %CALENDAR% -->\r\n");
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                      "\r\npathDATA_Text=" + dir.file("site/data") + "\r\npathIMG_Text=" + dir.file("site/img") +
                      "\r\nfileTEMPLATE_Text=" + dir.file("site/conf/t.html") + "\r\narchiveTEMPLATE_Text=" +
                      dir.file("site/conf/t.html") + "\r\nallarchiveTEMPLATE_Text=" + dir.file("site/conf/t.html") +
                      "\r\npostsTEMPLATE_Text=" + dir.file("site/conf/p.html") + "\r\n");
        // Enough post pages that the run is still writing them when Stop is clicked.
        const std::string body(20000, 'x');
        // File names lie 3600 apart, so each post gets its own: 1049328060, then 1049331660, and
        // so on. With 20000 bytes in each, the 6000 posts come to about 120 million bytes of text
        // to work through.
        for (int i = 0; i < 6000; ++i) {
            dir.write("site/data/" + std::to_string(1049328060 + i * 3600) + ".txt",
                      "Post " + std::to_string(i) + "\t\t\t\t\r\n" + body);
        }
        // Takes a snapshot of file names and contents. It does not go into subfolders, so the
        // posts and templates stay out and the pages in the site folder remain.
        const auto pagesUnder = [&dir] {
            std::map<std::string, std::string> files;
            for (const auto& e : std::filesystem::directory_iterator(dir.file("site"))) {
                if (e.is_regular_file())
                    files[e.path().filename().string()] = dir.read("site/" + e.path().filename().string());
            }
            return files;
        };
        Session s(dir.path());
        s.window->actGENERATE->trigger();
        QVERIFY(s.window->busy());
        // Waits for the log to show that post pages are being written, so the click on Stop falls
        // inside the run and not before its first page.
        QTRY_VERIFY_WITH_TIMEOUT(s.window->Memo2->toPlainText().contains(QStringLiteral("3 - ")), 60000);
        QVERIFY(s.window->btnSTOP->isVisible() && s.window->btnSTOP->isEnabled());
        QTest::mouseClick(s.window->btnSTOP, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy(), 60000);

        QVERIFY2(s.told.empty(), s.told.empty() ? "" : s.told.back().c_str());
        // The list holds just the opening question, which shows that the closing one about the
        // main page was not put.
        QCOMPARE(s.asked, std::vector<std::string>{"Generate all files?"});
        QCOMPARE(s.window->StatusBar1->currentMessage(), QStringLiteral("Stopped"));
        QVERIFY(s.window->Memo2->toPlainText().contains(QStringLiteral("Stopped by the user.")));
        // The log does not reach number 5999, so the run was really cut short and did not merely
        // finish before Stop took effect.
        QVERIFY(!s.window->Memo2->toPlainText().contains(QStringLiteral("5999 - ")));
        // Pages written before the stop are already queued for upload; the count is kept to
        // compare with the whole run.
        const int stoppedQueue = s.window->project->lstFILESFTP->count();
        QVERIFY(stoppedQueue > 0);
        const auto stopped = pagesUnder();
        // A tilde in the name marks a page still under its temporary name.
        for (const auto& [name, bytes] : stopped) QVERIFY2(name.find('~') == std::string::npos, name.c_str());

        // The whole run, from the same window, for the bytes every page should have.
        s.window->actGENERATE->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy(), 120000);
        QCOMPARE(s.asked.back(), std::string("Completed.\r\nDo you want see the main page?"));
        QVERIFY(s.window->project->lstFILESFTP->count() > stoppedQueue);
        const auto whole = pagesUnder();
        // Fewer pages after the stop than after the whole run: without this the comparison below
        // could pass on two complete runs.
        QVERIFY(stopped.size() < whole.size());
        for (const auto& [name, bytes] : stopped) {
            const auto it = whole.find(name);
            // Must come before the comparison of the bytes, which reads through the iterator.
            QVERIFY2(it != whole.end(), name.c_str());
            QVERIFY2(bytes == it->second, (name + " is not complete").c_str());
        }
        QVERIFY(s.window->actNEW->isEnabled());
    }

    void sendFromTheWindowReachesTheServer() {
        test::PyFtpServer server;
        std::filesystem::create_directories(server.file("www"));
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        // The four remote folders are all /www/ on a server on this machine, at the port it was
        // given. The password is left out, so it has to be typed below.
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                      "\r\npathDATA_Text=" + dir.file("site/data") + "\r\npathIMG_Text=" + dir.file("site/img") +
                      "\r\nedtFTPADDRESS_Text=127.0.0.1\r\nedtPORT_Text=" + std::to_string(server.port()) +
                      "\r\nedtUSER_Text=" + test::PyFtpServer::kUser +
                      "\r\nrPATHMAIN_Text=/www/\r\n"
                      "rCONFPATH_Text=/www/\r\nrDATAPATH_Text=/www/\r\nrIMGPATH_Text=/www/\r\n");
        dir.write("site/index.html", "<p>hi</p>");
        dir.write("site/conf/default.css", "p {}");
        Session s(dir.path());
        // Without a password the send button stays disabled; typing one is enough to enable it.
        QVERIFY(!s.window->project->btnSENDFTP->isEnabled());
        auto* password = s.window->project->findChild<QLineEdit*>(QStringLiteral("edtPASSWORD"));
        QTest::keyClicks(password, QString::fromLatin1(test::PyFtpServer::kPassword));
        QVERIFY(s.window->project->btnSENDFTP->isEnabled());
        QVERIFY(s.ws.settings.lblPASS != "---");
        // The send takes its files from the workspace's queue, so the list on the page need not be
        // refreshed first.
        s.ws.uploads.lstFILESFTP.pushBack(dir.file("site/index.html"));

        // Regression: the status line kept a failure's text after a later send went through. A
        // folder where the page should go makes the page's rename into place fail.
        std::filesystem::create_directories(server.file("www/index.html"));
        QTest::mouseClick(s.window->project->btnSENDFTP, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy(), 30000);
        QCOMPARE(s.window->StatusBar1->currentMessage(), QStringLiteral("Rename failure"));
        // One error box for the failure. It is cleared so that the check after the second send
        // speaks of that send alone.
        QCOMPARE(s.told.size(), std::size_t(1));
        s.told.clear();
        std::filesystem::remove(server.file("www/index.html"));

        // Nothing is queued again before this click: the failed send left the page in the queue,
        // and with the folder out of the way the same entry goes through.
        QTest::mouseClick(s.window->project->btnSENDFTP, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy(), 30000);
        QVERIFY2(s.told.empty(), s.told.empty() ? "" : s.told.back().c_str());
        QCOMPARE(s.window->StatusBar1->currentMessage(), QStringLiteral("Sent to FTP"));
        QVERIFY(std::filesystem::exists(server.file("www/index.html")));
        QVERIFY(s.window->Memo2->toPlainText().contains(QStringLiteral("Disconnected")));
        // The log shows the session with the server, and the password must not appear in it.
        QVERIFY(!s.window->Memo2->toPlainText().contains(QString::fromLatin1(test::PyFtpServer::kPassword)));
        // A send that went through empties the queue.
        QCOMPARE(s.window->project->lstFILESFTP->count(), 0);
    }

    // Choosing SFTP on the FTP page: the port follows, a key file is login enough for the send
    // button, and the server's unknown host key is put to the user before anything goes.
    void sendOverSftpWithAKeyAndTheHostKeyAccepted() {
        test::OpenSshServer server;
        // Where the server cannot be started the test is skipped with the reason, not failed.
        if (!server.started()) QSKIP(server.skipReason().c_str());
        server.makeFolder("www");
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        dir.write(
            "conf/blog.pmp",
            "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                "\r\npathDATA_Text=" + dir.file("site/data") + "\r\npathIMG_Text=" + dir.file("site/img") +
                "\r\nedtFTPADDRESS_Text=127.0.0.1\r\nedtUSER_Text=" + test::OpenSshServer::kUser +
                "\r\nrPATHMAIN_Text=/www/\r\nrCONFPATH_Text=/www/\r\nrDATAPATH_Text=/www/\r\nrIMGPATH_Text=/www/\r\n");
        dir.write("site/index.html", "<p>hi</p>");
        std::filesystem::create_directories(dir.file("site/conf"));
        Session s(dir.path());
        ui::ProjectPage* page = s.window->project;
        // The project file names no port, so the default of plain FTP is in force.
        QCOMPARE(s.ws.settings.edtPORT, std::string("21"));
        const auto radios = page->rgPROTOCOL->findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 3);
        page->pgOPTIONS->setCurrentIndex(page->pgOPTIONS->indexOf(page->findChild<QWidget*>(QStringLiteral("tabFTP"))));
        QTest::mouseClick(radios[2], Qt::LeftButton);
        QCOMPARE(s.ws.settings.rgPROTOCOL, 2);
        // Choosing SFTP moves the port from 21 to 22, in the settings and in the field. The test
        // server listens elsewhere, so its own port is typed over it next.
        QCOMPARE(s.ws.settings.edtPORT, std::string("22"));
        auto* port = page->findChild<QLineEdit*>(QStringLiteral("edtPORT"));
        QCOMPARE(port->text(), QStringLiteral("22"));
        port->selectAll();
        QTest::keyClicks(port, QString::number(server.port()));
        // Neither a password nor a key is given yet, so the button stays disabled until the path
        // of the key file is typed.
        QVERIFY(!page->btnSENDFTP->isEnabled());
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("edtSSHKEY")),
                         QString::fromStdString(server.clientKey()));
        QVERIFY(page->btnSENDFTP->isEnabled());

        s.ws.uploads.lstFILESFTP.pushBack(dir.file("site/index.html"));
        QTest::mouseClick(page->btnSENDFTP, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy(), 30000);
        QVERIFY2(s.told.empty(), s.told.empty() ? "" : s.told.back().c_str());
        QCOMPARE(s.asked.size(), std::size_t{1});
        // The one question shows the server's fingerprint, so the user can compare it; the script
        // answers Yes.
        QVERIFY(s.asked[0].find(server.fingerprint()) != std::string::npos);
        QCOMPARE(server.read("www/index.html"), std::string("<p>hi</p>"));
        // The accepted key is kept in a file beside the project file and named after the project,
        // with exactly one line for this server.
        QCOMPARE(dir.read("conf/blog.known_hosts"), server.knownHostsLine() + "\n");
    }

    // Stop beside the progress bar, clicked while a send is stuck in an upload: the send ends as
    // a failure ends it, without an error box, and the window is at the user's service again.
    void stopDuringASend_endsItAsAFailureDoes_andTheWindowStaysUsable() {
        // At this rate the page of 4096 bytes alone would need about 256 seconds, far more than
        // the 30 second limits below, so a send that ends in time was ended by Stop.
        test::PyFtpServer server(test::PyFtpServer::Listing::Plain, 16);  // about 16 bytes a second
        std::filesystem::create_directories(server.file("www"));
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                      "\r\npathDATA_Text=" + dir.file("site/data") + "\r\npathIMG_Text=" + dir.file("site/img") +
                      "\r\nedtFTPADDRESS_Text=127.0.0.1\r\nedtPORT_Text=" + std::to_string(server.port()) +
                      "\r\nedtUSER_Text=" + test::PyFtpServer::kUser +
                      "\r\nrPATHMAIN_Text=/www/\r\nrCONFPATH_Text=/www/\r\nrDATAPATH_Text=/www/\r\n"
                      "rIMGPATH_Text=/www/\r\n[Tform1.lstCHANGED_Items]\r\nCount=1\r\nItem0=2003-04\r\n");
        const std::string page(4096, 'x');
        dir.write("site/index.html", page);
        std::filesystem::create_directories(dir.file("site/conf"));
        Session s(dir.path());
        QTest::keyClicks(s.window->project->findChild<QLineEdit*>(QStringLiteral("edtPASSWORD")),
                         QString::fromLatin1(test::PyFtpServer::kPassword));
        s.ws.uploads.lstFILESFTP.pushBack(dir.file("site/index.html"));
        s.window->refreshUploadLists();

        QTest::mouseClick(s.window->project->btnSENDFTP, Qt::LeftButton);
        QVERIFY(s.window->busy());
        // The log shows the upload beginning while it runs: the window's thread is free. The
        // project file, beside the stylesheets the pages link to, goes before the page.
        QTRY_VERIFY_WITH_TIMEOUT(
            s.window->Memo2->toPlainText().contains(QStringLiteral("Starting transfer of blog.pmp")), 30000);
        // An upload goes to a hidden name with .part at its end first. Waiting for that file makes
        // sure that Stop is clicked with a transfer under way.
        QTRY_VERIFY_WITH_TIMEOUT(server.exists("www/.blog.pmp.part"), 30000);
        QVERIFY(s.window->busy());
        QVERIFY(s.window->btnSTOP->isVisible() && s.window->btnSTOP->isEnabled());
        QTest::mouseClick(s.window->btnSTOP, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy(), 30000);

        // Stopping is the user's own wish, so it is told by the status line and the log and not by
        // a message box.
        QVERIFY2(s.told.empty(), s.told.empty() ? "" : s.told.back().c_str());
        QCOMPARE(s.window->StatusBar1->currentMessage(), QStringLiteral("Stopped"));
        QVERIFY(s.window->Memo2->toPlainText().contains(QStringLiteral("Stopped by the user.")));
        QVERIFY(!s.window->btnSTOP->isVisible());
        // As a failed send leaves them: the queue, the change keys and the project file's copy wait
        // for the next send; the local page is untouched.
        QCOMPARE(s.window->project->lstFILESFTP->count(), 1);
        // The change keys are dropped only by a send that goes through, so the key from the
        // project file must still be there.
        QCOMPARE(s.ws.settings.lstCHANGED, std::vector<std::string>{"2003-04"});
        QVERIFY(dir.exists("site/conf/blog.pmp"));
        QCOMPARE(dir.read("site/index.html"), page);
        // Nothing half sent is online under its own name.
        QVERIFY(!server.exists("www/blog.pmp"));
        QVERIFY(!server.exists("www/index.html"));
        // Every command is there again.
        QVERIFY(s.window->actNEW->isEnabled());
        QVERIFY(s.window->project->btnSENDFTP->isEnabled());
        // A click on the other main tab shows that the window takes input again.
        QTabBar* tabs = s.window->pgMAIN->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QCOMPARE(s.window->pgMAIN->currentIndex(), 0);
    }

    // Regression: a postmill.ini or project file that could not be read was taken for an empty one:
    // the project opened with defaults and was saved over, the settings file was written over
    // with defaults at exit, and the tags dialog opened empty to be saved over the stored tags.
    void filesThatCannotBeReadAreReportedAndNotWrittenOver() {
        test::TempDir dir;
        // unreadable() puts something at that path that cannot be read and returns the path, which
        // the expected message has to contain.
        const std::string ini = dir.unreadable("postmill.ini");
        dir.write("conf/blog.pmp", "[Tform1]\r\nedtCOUNT_Text=7\r\n");
        const std::string another = dir.unreadable("conf/Another.pmp");
        const std::string iniMessage = "Cannot read file \"" + ini + "\". Input/output error";
        {
            Session s(dir.path());
            // Once by the Tags menu, once by the application settings.
            QCOMPARE(s.told, (std::vector<std::string>{iniMessage, iniMessage}));
            // A settings file that is there but cannot be read must not be taken for a first
            // start, which would begin with defaults.
            QVERIFY(!s.ws.firstRun);

            auto* list = s.window->project->lstPROJEKTY;
            // The unreadable project is still listed, in the first row, so it can be clicked.
            QCOMPARE(list->item(0)->text(), QStringLiteral("Another"));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
            QCOMPARE(s.told.back(), "Cannot read file \"" + another + "\". Input/output error");
            // A project that cannot be read is not opened at all, so there are no defaults in
            // memory that could be saved over its file.
            QVERIFY(!s.ws.hasProject());

            bool opened = false;
            // Were a modal dialog to open, trigger() would not return until it closed. The timer
            // fires inside that dialog's event loop, notes it and closes it, so the test fails
            // instead of hanging.
            QTimer::singleShot(0, [&] {
                if (QWidget* modal = QApplication::activeModalWidget()) {
                    opened = true;
                    modal->close();
                }
            });
            s.window->N7Setup1->trigger();
            QVERIFY(!opened);
            QCOMPARE(s.told.back(), iniMessage);

            s.told.clear();
            s.close();
            // Closing reports the file once more in place of writing it.
            QCOMPARE(s.told, std::vector<std::string>{iniMessage});  // the settings are not saved
        }
        // Checked after the Session is gone, so a write made while closing or destroying the
        // window would be noticed too.
        QVERIFY(dir.isStillUnreadable("postmill.ini"));
        QVERIFY(dir.isStillUnreadable("conf/Another.pmp"));
    }

    // Regression: the lists showed what the server listed as it came, control characters and all.
    void readFromFtpShowsListedNamesEscaped() {
        test::PyFtpServer server;
        server.write("www/1049328060.txt", "");
        // The name holds two control characters, escape and bell. Each hex escape in the literal
        // ends at the next character, as neither the bracket nor the dot is a hex digit.
        server.write("www/evil\x1b]2;owned\x07.txt", "");
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathDATA_Text=" + dir.file("site/data") +
                      "\r\nedtFTPADDRESS_Text=127.0.0.1\r\nedtPORT_Text=" + std::to_string(server.port()) +
                      "\r\nedtUSER_Text=" + test::PyFtpServer::kUser +
                      "\r\nrDATAPATH_Text=/www/\r\nrCONFPATH_Text=/www/\r\n");
        Session s(dir.path());
        QTest::keyClicks(s.window->project->findChild<QLineEdit*>(QStringLiteral("edtPASSWORD")),
                         QString::fromLatin1(test::PyFtpServer::kPassword));
        // Clicks the button that the toolbar made for the action, as a user would, instead of
        // triggering the action.
        QTest::mouseClick(s.window->ToolBar1->widgetForAction(s.window->actREADFROMFTP), Qt::LeftButton);
        // Waits for the work to end and for both names to be listed, so the loop below reads a
        // complete list.
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy() && s.window->project->lstFROMFTP->count() == 2, 30000);
        QStringList shown;
        for (int i = 0; i < s.window->project->lstFROMFTP->count(); ++i) {
            shown << s.window->project->lstFROMFTP->item(i)->text();
        }
        shown.sort();
        // An escaped byte is shown as four plain characters: 0x1b becomes a backslash, x, 1 and B.
        // The names are sorted first, so the order of the server's listing does not matter.
        QCOMPARE(shown, QStringList({QStringLiteral("1049328060.txt"), QStringLiteral("evil\\x1B]2;owned\\x07.txt")}));
    }

    // The questions of the transfers come on the window's thread, before and between their
    // background parts: the data archive is fetched, unpacking it is asked, then it is unpacked;
    // the comments download asks first and shows the viewer after.
    void transfersAskOnTheWindowsThread_theArchiveAndTheComments() {
        test::PyFtpServer server;
        std::filesystem::create_directories(server.file("www/conf"));
        test::TempDir dir;
        dir.write("posts/1052352000.txt", "From the archive\t\t\t\t\r\nbody\r\n");
        LogPane quiet;
        // The archive is made with the program's own writer and then placed on the server, so the
        // download unpacks the format the program itself produces.
        writeDataArchive({dir.file("posts/1052352000.txt")}, dir.file("data.zip"), quiet);
        server.write("www/data/data.zip", dir.read("data.zip"));
        // The comment file lies in a folder of its own on the server, which the project names in
        // edtCOMMENTS_Text.
        server.write("comments/1.1052352000", "Nice.\n");
        dir.write("postmill.ini", "[Tform1]\r\n");
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                      "\r\npathDATA_Text=" + dir.file("site/data") + "\r\npathIMG_Text=" + dir.file("site/img") +
                      "\r\ndirLOCALCOMMENTS_Text=" + dir.file("site/comments") +
                      "\r\nedtFTPADDRESS_Text=127.0.0.1\r\nedtPORT_Text=" + std::to_string(server.port()) +
                      "\r\nedtUSER_Text=" + test::PyFtpServer::kUser +
                      "\r\nrDATAPATH_Text=/www/data/\r\nrCONFPATH_Text=/www/conf/\r\nedtCOMMENTS_Text=/comments/\r\n");
        std::filesystem::create_directories(dir.file("site/data"));
        Session s(dir.path());
        QTest::keyClicks(s.window->project->findChild<QLineEdit*>(QStringLiteral("edtPASSWORD")),
                         QString::fromLatin1(test::PyFtpServer::kPassword));
        QTest::mouseClick(s.window->ToolBar1->widgetForAction(s.window->actREADFROMFTP), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy() && s.window->project->lstFROMFTP->count() == 1, 30000);

        // Cleared so that the comparison after the download covers that step alone.
        s.asked.clear();
        QTest::mouseClick(s.window->project->btnSAVETOLOCAL, Qt::LeftButton);
        // The post appears only after the archive was fetched, the question answered Yes and the
        // archive unpacked, so its presence marks the end of all three steps.
        QTRY_VERIFY_WITH_TIMEOUT(!s.window->busy() && dir.exists("site/data/1052352000.txt"), 30000);
        QCOMPARE(s.asked, std::vector<std::string>{std::string(kUnzipQuestion)});
        // The archive is not left behind among the posts once it is unpacked, and its entry is
        // gone from the list of files to fetch.
        QVERIFY(!dir.exists("site/data/data.zip"));
        QCOMPARE(s.window->project->lstFROMFTP->count(), 0);
        QCOMPARE(s.window->StatusBar1->currentMessage(), QStringLiteral("Downloaded"));

        s.asked.clear();
        QString shown;
        QTimer viewer;  // the viewer is modal: it is read and closed from inside its own loop
        // Ticks that find no comments viewer do nothing, so the timer can start before the menu is
        // clicked and catch the dialog whenever it opens.
        connect(&viewer, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<ui::CommentsDialog*>(QApplication::activeModalWidget())) {
                shown = d->text()->toPlainText();
                d->close();
            }
        });
        viewer.start(20);
        test::clickMenu(s.window->menuBar(), {s.window->Blog1}, s.window->downcomm);
        // The text is filled in by the timer, so a non-empty value means that the viewer was open,
        // was read and was told to close.
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 30000);
        QCOMPARE(s.asked.size(), std::size_t(1));
        QVERIFY(shown.startsWith(QStringLiteral("Nice.")));
        QVERIFY(dir.exists("site/comments/1.1052352000"));
    }

    // The home folder holds no manual, so the action ends in a message, recorded in told like any
    // other.
    void helpWithoutTheManualSaysSo() {
        test::TempDir dir;
        Session s(dir.path());
        s.window->SetupWizard1->trigger();
        QCOMPARE(s.told.back(), std::string("Soubor nenalezen/File does not exists"));
    }
};

// Supplies main(), which sets up the application object and runs the private slots as tests. The
// .moc file is included after it because a class with Q_OBJECT defined in a source file needs its
// generated code in the same file.
QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
