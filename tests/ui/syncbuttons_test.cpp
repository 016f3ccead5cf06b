/*
 * Tests the sync and its two dry runs against a local FTP server, by clicks on the FTP page.
 * init() starts the server, writes a project that points to it and opens the FTP tab; each test
 * then types the password, which the project file does not hold. A WhenPlanShown object is created
 * before a dry run is clicked, and copies the plan out of the modal dialog and closes it. Between
 * commands the tests wait until the window is no longer busy, then compare the plan, the status
 * bar and the files on the server.
 */
#include "mainwindow.h"
#include "projectpage.h"
#include "sendplandialog.h"
#include "support/ftpserver.h"
#include "uisupport.h"

#include "publish/manifest.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <memory>

using namespace pm;

namespace {

// Drives the next plan dialog once it shows (the dry run runs in the background, so the dialog
// comes later, inside an event loop of its own) and reports its rows as "action reason file".
class WhenPlanShown {
public:
    // Polls every 20 ms until a visible plan dialog is the active modal widget. The slot writes to
    // this object, which therefore has to live until done is set or be destroyed together with its
    // timer.
    WhenPlanShown() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<ui::SendPlanDialog*>(QApplication::activeModalWidget());
            if (d == nullptr || !d->isVisible()) return;
            // Rows are appended, so a second round over the same dialog would list them twice.
            timer_.stop();
            for (int i = 0; i < d->lstPLAN->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* row = d->lstPLAN->topLevelItem(i);
                // Column 2 is left out; a row reads, for example, "upload queued /www/index.html".
                rows << row->text(0) + QLatin1Char(' ') + row->text(1) + QLatin1Char(' ') + row->text(3);
            }
            // Read while the dialog is still open: isVisible() is false for a label in a closed
            // dialog, and the note would come out empty.
            note = d->lblNOTE->isVisible() ? d->lblNOTE->text() : QString();
            totals = d->lblTOTALS->text();
            QTest::mouseClick(d->btnCLOSE, Qt::LeftButton);
            // Set last, so a test that sees it finds the rows, note and totals complete.
            done = true;
        });
        timer_.start();
    }
    bool done = false;
    QStringList rows;
    QString note, totals;

private:
    QTimer timer_;
};

}  // namespace

// The FTP page's sync and its dry runs, driven with the mouse and the keyboard against a real
// server.
class SyncButtonsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PyFtpServer> server;
    // Declared between the server and the session, so destruction runs in the same order as
    // cleanup(): the session, the folder, then the server.
    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<test::WindowSession> s;
    // Messages the window shows. The tests expect it to stay empty and print its last entry when
    // it does not.
    std::vector<std::string> told;

    ui::ProjectPage* page() const { return s->window->project; }

    // Returns once the tab's page is visible, as the widgets on it can be clicked only then.
    void clickTab(QTabWidget* tabs, QWidget* tab) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tabs->indexOf(tab)).center());
        QTRY_VERIFY(tab->isVisible());
    }

private slots:
    void init() {
        server = std::make_unique<test::PyFtpServer>();
        // The folder that the project's remote main path /www/ refers to.
        std::filesystem::create_directories(server->file("www"));
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", "[Tform1]\r\n");
        // The port comes from the running server, so the server has to be started before the
        // project is written.
        dir->write("conf/blog.pmp",
                   "[Tform1]\r\npathMAIN_Text=" + dir->file("site") + "\r\npathCONF_Text=" + dir->file("site/conf") +
                       "\r\npathDATA_Text=" + dir->file("site/data") + "\r\npathIMG_Text=" + dir->file("site/img") +
                       "\r\nedtFTPADDRESS_Text=127.0.0.1\r\nedtPORT_Text=" + std::to_string(server->port()) +
                       "\r\nedtUSER_Text=" + test::PyFtpServer::kUser +
                       "\r\nrPATHMAIN_Text=/www/\r\nrCONFPATH_Text=/www/conf/\r\nrDATAPATH_Text=/www/data/\r\n"
                       "rIMGPATH_Text=/www/img/\r\n");
        // These three files have 11, 6 and 6 bytes, line ends included; the totals of the dry run
        // below depend on that.
        dir->write("site/index.html", "<p>hi</p>\r\n");
        dir->write("site/default.css", "p {}\r\n");
        dir->write("site/img/logo.gif", "GIF89a");
        s = std::make_unique<test::WindowSession>(dir->path());
        // Set before the window opens, so messages from the opening are caught as well.
        s->host->scriptedMessage = [this](const std::string& text) { told.push_back(text); };
        s->open();
        s->window->wizard = [](QWidget*, Workspace&, std::string*) { return false; };
        QVERIFY(s->show());
        // The outer tab comes first, as the FTP tab lies inside the project page.
        clickTab(s->window->pgMAIN, page());
        clickTab(page()->pgOPTIONS, page()->findChild<QWidget*>(QStringLiteral("tabFTP")));
    }
    void cleanup() {
        s.reset();
        dir.reset();
        server.reset();
    }

    void theDryRunsShowWhatWouldGoAndTheSyncSendsIt() {
        // Without a password none of the three commands is offered.
        for (QPushButton* b : {page()->btnSHOWSEND, page()->btnSYNCFTP, page()->btnSHOWSYNC}) {
            QVERIFY(!b->isEnabled());
        }
        auto* password = page()->findChild<QLineEdit*>(QStringLiteral("edtPASSWORD"));
        QTest::keyClicks(password, QString::fromLatin1(test::PyFtpServer::kPassword));
        for (QPushButton* b : {page()->btnSHOWSEND, page()->btnSYNCFTP, page()->btnSHOWSYNC}) {
            QVERIFY(b->isEnabled());
        }
        // Queues one file by hand. The plan also lists the project file, which this test does not
        // queue.
        s->ws.uploads.lstFILESFTP.pushBack(dir->file("site/index.html"));

        {
            // The block gives each dry run a watcher of its own, with empty rows, and ends it
            // before the next command.
            WhenPlanShown plan;
            QTest::mouseClick(page()->btnSHOWSEND, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(plan.done, 30000);
            QCOMPARE(plan.rows, (QStringList{QStringLiteral("upload queued /www/index.html"),
                                             QStringLiteral("upload queued /www/conf/blog.pmp")}));
            QVERIFY(plan.note.isEmpty());
        }
        QTRY_VERIFY(!s->window->busy());
        QCOMPARE(server->loginCount(), 0);  // nothing to list: no connection at all

        // Clicks near the left edge, where the box is: the centre of a wide check box can lie
        // beyond its text, where a click does nothing.
        QTest::mouseClick(page()->chkSYNCDELETE, Qt::LeftButton, {}, QPoint(8, page()->chkSYNCDELETE->height() / 2));
        QVERIFY(page()->chkSYNCDELETE->isChecked());
        {
            WhenPlanShown plan;
            QTest::mouseClick(page()->btnSHOWSYNC, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(plan.done, 30000);
            QCOMPARE(plan.note,
                     QStringLiteral("The server has no manifest: compared with the sizes the server lists."));
            // The order is compared too: the style sheet and the image go before index.html, and
            // the project file is last.
            QCOMPARE(plan.rows, (QStringList{QStringLiteral("upload new /www/default.css"),
                                             QStringLiteral("upload new /www/img/logo.gif"),
                                             QStringLiteral("upload new /www/index.html"),
                                             QStringLiteral("upload new /www/conf/blog.pmp")}));
            // The three site files make 6 + 6 + 11 = 23 bytes. The size of the project file is
            // read from disk, as it contains the temporary paths and the port.
            QCOMPARE(plan.totals, QStringLiteral("Uploads: 4 (%1 bytes), deletions: 0.")
                                      .arg(6 + 6 + 11 + std::filesystem::file_size(dir->file("conf/blog.pmp"))));
        }
        QTRY_VERIFY(!s->window->busy());
        // The dry run has sent nothing.
        QVERIFY(!server->exists("www/index.html"));

        QTest::mouseClick(page()->btnSYNCFTP, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s->window->busy(), 30000);
        // back() needs a non-empty vector, hence the test before it.
        QVERIFY2(told.empty(), told.empty() ? "" : told.back().c_str());
        QCOMPARE(s->window->StatusBar1->currentMessage(), QStringLiteral("Synchronised"));
        QVERIFY(server->exists("www/default.css"));
        // The sync leaves a manifest on the server, so the next dry run shows no note about a
        // missing one.
        QVERIFY(server->exists("www/" + std::string(kManifestName)));
        QCOMPARE(page()->lstFILESFTP->count(), 0);

        // The manifest still names this file, so its absence here is planned as a deletion. The
        // box for deletions is still ticked from above.
        std::filesystem::remove(dir->file("site/default.css"));
        {
            WhenPlanShown plan;
            QTest::mouseClick(page()->btnSHOWSYNC, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(plan.done, 30000);
            QVERIFY(plan.note.isEmpty());
            QCOMPARE(plan.rows, QStringList{QStringLiteral("delete gone /www/default.css")});
        }
        QTRY_VERIFY(!s->window->busy());
        QVERIFY(server->exists("www/default.css"));
    }

    // More deletions than the limit are asked about on the window's thread (a background command
    // may not ask): No leaves both sides as they were, Yes makes the whole sync.
    void theWindowAsksBeforeMoreDeletionsThanTheLimit() {
        // Turns a matching warning into a failure, so a question asked from the wrong thread
        // cannot pass unnoticed.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("question from a background command")));
        Manifest manifest;
        // One more than the limit of 100: p0 to p100. Each is on the server and in the manifest
        // with its true size and hash, but not in the local folder, so the sync wants to delete
        // it.
        for (int i = 0; i < 101; ++i) {
            const std::string name = "old/p" + std::to_string(i) + ".html";
            server->write("www/" + name, "x");
            manifest.set("/www/" + name, ManifestEntry{1, sha256Hex("x")});
        }
        server->write("www/" + std::string(kManifestName), manifest.serialize("/www/"));
        // On the server but not in the manifest, so the sync must leave it alone even after a Yes.
        server->write("www/by-hand.html", "mine");
        QTest::keyClicks(page()->findChild<QLineEdit*>(QStringLiteral("edtPASSWORD")),
                         QString::fromLatin1(test::PyFtpServer::kPassword));
        QTest::mouseClick(page()->chkSYNCDELETE, Qt::LeftButton, {}, QPoint(8, page()->chkSYNCDELETE->height() / 2));
        std::vector<std::string> asked;
        Answer answer = Answer::No;
        // Takes answer by reference, so changing the variable later changes the reply.
        s->host->scriptedAnswer = [&](const std::string& text, Buttons) {
            asked.push_back(text);
            return answer;
        };

        QTest::mouseClick(page()->btnSYNCFTP, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!s->window->busy(), 30000);
        QCOMPARE(asked.size(), std::size_t{1});
        QCOMPARE(asked[0], tooManyDeletionsQuestion(101, 100));
        QVERIFY2(told.empty(), told.empty() ? "" : told.back().c_str());
        QCOMPARE(s->window->StatusBar1->currentMessage(),
                 QStringLiteral("Synchronisation stopped before deleting 101 remote files"));
        // The upload has not happened either: the question comes before the first change on the
        // server.
        QVERIFY(!server->exists("www/index.html"));
        QVERIFY(server->exists("www/old/p100.html"));

        answer = Answer::Yes;
        QTest::mouseClick(page()->btnSYNCFTP, Qt::LeftButton);
        // Not being busy does not prove that the sync ran, so the wait also requires the second
        // question and the final message.
        QTRY_VERIFY_WITH_TIMEOUT(!s->window->busy() && asked.size() == 2 &&
                                     s->window->StatusBar1->currentMessage() == QStringLiteral("Synchronised"),
                                 30000);
        QVERIFY2(told.empty(), told.empty() ? "" : told.back().c_str());
        QVERIFY(server->exists("www/index.html"));
        for (int i = 0; i < 101; ++i) QVERIFY(!server->exists("www/old/p" + std::to_string(i) + ".html"));
        QVERIFY(server->exists("www/by-hand.html"));
    }
};

// The moc output follows for the class defined above, as it has no header of its own.
QTEST_MAIN(SyncButtonsTest)
#include "syncbuttons_test.moc"
