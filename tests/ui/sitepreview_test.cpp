/*
 * Starts the preview server from the menu and reads the site back over HTTP. The address a test
 * fetches is the last one the window asked the desktop to open, which browser receives in place of
 * a real browser; reported errors collect in errors. init() installs both hooks before the window
 * opens, and cleanup() destroys the window before it removes the address handler. The tests follow
 * a preview through a generate, a second opening and a stop, then check that it ends with the
 * window and that it does not start without a project.
 */
#include "sitepreview.h"

#include "guard.h"
#include "mainwindow.h"
#include "support/httpget.h"
#include "support/testsupport.h"
#include "uisupport.h"

#include "publish/siteserver.h"

#include <QDesktopServices>
#include <QMenuBar>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace pm;

// Takes the addresses the window asks the desktop to open, in place of a browser.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // Called by name through QDesktopServices, so it has to remain a slot that takes a QUrl.
    void open(const QUrl& url) { opened << url.toString(); }
};

// Blog › Preview site and Stop preview, chosen with the mouse in the real menu.
class SitePreviewTest : public QObject {
    Q_OBJECT

    test::TempDir dir;
    // Made anew for each test, while dir above is one folder shared by all of them: init() writes
    // its own files again, but nothing here empties the folder in between.
    std::unique_ptr<test::WindowSession> s;
    BrowserStandIn browser;
    QStringList errors;

    // Looked up among the window's children at each call; the result is valid only as long as the
    // window.
    ui::SitePreview* preview() const { return s->window->findChild<ui::SitePreview*>(); }

    // Opens the Blog menu and clicks the item, as a user does.
    void choose(QAction* item) {
        QMenuBar* bar = s->window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(s->window->Blog1->menuAction()).center());
        QTRY_VERIFY(s->window->Blog1->isVisible());
        QTest::mouseClick(s->window->Blog1, Qt::LeftButton, {}, s->window->Blog1->actionGeometry(item).center());
        // Waits until the menu has closed, so the next choose() starts with a click that opens it.
        QTRY_VERIFY(!s->window->Blog1->isVisible());
    }

    // Gives an empty string when nothing was opened, as last() needs a list that is not empty.
    std::string address() const {
        return browser.opened.isEmpty() ? std::string() : browser.opened.last().toStdString();
    }

private slots:
    void init() {
        // The handler is global to the process and covers the http scheme only, which is why
        // cleanup() takes it away again.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        browser.opened.clear();
        errors.clear();
        ui::setErrorReporter([this](QWidget*, const QString& text) { errors << text; });
        dir.write("postmill.ini", "[Tform1]\r\n");
        // The link starts with the project's main address, so the preview has to turn it into a
        // link to its own server.
        dir.write("site/conf/t.html",
                  "<a href=\"http://example.org/about.html\">about</a>\r\n"
                  "<!-- %CONTENT_START% -->\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n");
        dir.write("site/conf/all.html", "<!-- %ALL_ARCHIVES% -->");
        dir.write("conf/blog.pmp",
                  "[Tform1]\r\npathMAIN_Text=" + dir.file("site") + "\r\npathCONF_Text=" + dir.file("site/conf") +
                      "\r\npathDATA_Text=" + dir.file("site/data") + "\r\nedtMAINURI_Text=http://example.org/" +
                      "\r\nfileTEMPLATE_Text=" + dir.file("site/conf/t.html") +
                      "\r\narchiveTEMPLATE_Text=" + dir.file("site/conf/t.html") +
                      "\r\nallarchiveTEMPLATE_Text=" + dir.file("site/conf/all.html") + "\r\nchkSEO_Checked=False\r\n");
        dir.write("site/data/1049328060.txt", "Hello\t\t\t\t\r\nbody");
        // Gives the preview a page to serve before the first generate.
        dir.write("site/index.html", "<a href=\"http://example.org/about.html\">about</a>");
        s = std::make_unique<test::WindowSession>(dir.path());
        s->open();
        QVERIFY(s->show());
    }
    void cleanup() {
        s.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    void previewServesTheSiteReloadsAfterAGenerateAndStops() {
        ui::SitePreview* p = preview();
        QVERIFY(p != nullptr);
        QVERIFY(!p->actSTOPPREVIEW->isEnabled());
        choose(p->actPREVIEWSITE);
        QCOMPARE(browser.opened.size(), 1);
        const std::string url = address();
        // rfind() with position 0 can match only at the start. Just the prefix is compared, as the
        // port is not known beforehand.
        QVERIFY(url.rfind("http://127.0.0.1:", 0) == 0);
        QVERIFY(s->window->Memo2->toPlainText().contains(QStringLiteral("Site preview at ") + browser.opened.last()));
        const test::HttpReply page = test::httpGet(url);
        QCOMPARE(page.status, 200L);
        QVERIFY(page.body.find("<a href=\"" + url + "about.html\">") != std::string::npos);
        // The count of runs is 0 on a fresh server and 1 after the generate below.
        QCOMPARE(test::httpGet(url + "__postmill/runs").body, std::string("0"));

        // Generate in the window: the open page learns of the run.
        s->window->actGENERATE->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!s->window->busy(), 20000);
        QCOMPARE(test::httpGet(url + "__postmill/runs").body, std::string("1"));

        // Choosing it again opens the same server.
        choose(p->actPREVIEWSITE);
        QCOMPARE(browser.opened.size(), 2);
        // The same address includes the same port, so no second server was started.
        QCOMPARE(address(), url);

        QVERIFY(p->actSTOPPREVIEW->isEnabled());
        choose(p->actSTOPPREVIEW);
        QVERIFY(p->server() == nullptr);
        QVERIFY(!p->actSTOPPREVIEW->isEnabled());
        // code is the result of the transfer itself, while status is the HTTP status of a reply:
        // here no connection is made at all.
        QCOMPARE(test::httpGet(url).code, CURLE_COULDNT_CONNECT);
    }

    void theServerStopsWithTheWindow() {
        choose(preview()->actPREVIEWSITE);
        const std::string url = address();
        QCOMPARE(test::httpGet(url).status, 200L);
        s->window->close();
        // Destroys the window while the session object stays; the address was copied before.
        s->window.reset();
        QCOMPARE(test::httpGet(url).code, CURLE_COULDNT_CONNECT);
    }

    void withoutAProjectNothingIsServed() {
        // Stands for a window with no project chosen, since init() has opened one.
        s->ws.project.name.clear();
        choose(preview()->actPREVIEWSITE);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.front().startsWith(QStringLiteral("Project was not selected.")));
        QVERIFY(browser.opened.isEmpty());
        QVERIFY(preview()->server() == nullptr);
    }
};

QTEST_MAIN(SitePreviewTest)
#include "sitepreview_test.moc"
