/*
 * Checks a read-only comments window with real widgets: the colours and underlines of its
 * addresses, the URL handed out on a click, and the size it keeps between openings. Before each
 * test, init() makes a fresh temporary folder with a small postmill.ini, a workspace on it, and
 * the view the dialogs are built from. The static helpers turn a block number and a character
 * offset into a format or a click position, so the tests depend on the exact text set in init().
 */
#include "commentsdialog.h"

#include "support/testworkspace.h"

#include "session/workspace.h"

#include "publish/comments.h"

#include "base/inifile.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

using namespace pm;

// The comments viewer: its marked addresses, the click that opens one, and its kept place.
class CommentsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<Workspace> ws;
    CommentsView view;

    // The format the highlighter gave the character at offset in the first block.
    static QTextCharFormat formatAt(QPlainTextEdit* memo, int block, int offset) {
        // Highlighter formats live in the block's layout, not in the document's own character
        // formats, so a text cursor's charFormat() would not show them.
        const QTextBlock b = memo->document()->findBlockByNumber(block);
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            if (offset >= r.start && offset < r.start + r.length) return r.format;
        }
        return {};
    }

    // The centre of the character at offset in a block, in viewport coordinates.
    static QPoint pointAt(QPlainTextEdit* memo, int block, int offset) {
        // The point lies midway between the caret positions before and after the character, which
        // keeps a click clear of its edges. Both must be on one visual line, since the height
        // comes from the left one alone.
        QTextCursor c(memo->document()->findBlockByNumber(block));
        c.setPosition(c.position() + offset);
        const QRect left = memo->cursorRect(c);
        c.movePosition(QTextCursor::NextCharacter);
        const QRect right = memo->cursorRect(c);
        return QPoint((left.left() + right.left()) / 2, left.center().y());
    }

private slots:
    void init() {
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", "[Tform1]\r\ncmbDEFPROJ_Text=Blog\r\n");
        ws = std::make_unique<Workspace>();
        ws->home.home = dir->path();
        view.title = test::cp("Čaj [2 komentářů]");
        // The tests count offsets into these lines: the web address starts at 4 in block 0 and the
        // mail address at 5 in block 1; in block 3 "file:" starts at 13 and "plain" at 13 + 17 + 1
        // = 31.
        view.text =
            "see http://example.org/x now\r\nmail a@b.cz\r\n----------------\r\n"
            "news:cz.test file:///tmp/a.txt plain\r\n----------------\r\n";
    }

    void showsTheCommentsReadOnlyWithMarkedAddresses() {
        QFont font(QStringLiteral("DejaVu Sans Mono"), 11);
        ui::CommentsDialog d(*ws, view, font);
        QCOMPARE(d.objectName(), QStringLiteral("frmCOMMENTS"));
        QCOMPARE(d.size(), QSize(707, 467));
        QCOMPARE(d.windowTitle(), QStringLiteral(u"Čaj [2 komentářů]"));
        QVERIFY(d.text()->isReadOnly());
        QCOMPARE(d.text()->font().family(), font.family());
        // Each CRLF becomes one line break, and the one that ends the text adds no empty line.
        QCOMPARE(d.text()->toPlainText(), QStringLiteral("see http://example.org/x now\nmail a@b.cz\n----------------\n"
                                                         "news:cz.test file:///tmp/a.txt plain\n----------------"));
        QVERIFY(d.statusBar()->currentMessage().isEmpty());

        const QTextCharFormat web = formatAt(d.text(), 0, 4);
        QCOMPARE(web.foreground().color(), QColor(Qt::blue));
        QVERIFY(web.fontUnderline());
        QVERIFY(!formatAt(d.text(), 0, 0).fontUnderline());
        QCOMPARE(formatAt(d.text(), 1, 5).foreground().color(), QColor(0x00, 0x80, 0x00));
        QCOMPARE(formatAt(d.text(), 3, 0).foreground().color(), QColor(Qt::red));
        QCOMPARE(formatAt(d.text(), 3, 13).foreground().color(), QColor(Qt::magenta));
        QVERIFY(!formatAt(d.text(), 3, 31).fontUnderline());
    }

    void aClickOnAnAddressOpensIt() {
        ui::CommentsDialog d(*ws, view, QFont());
        QStringList opened;
        d.openAddress = [&](const QUrl& url) { opened << url.toString(); };
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QWidget* viewport = d.text()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pointAt(d.text(), 0, 10));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pointAt(d.text(), 1, 6));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pointAt(d.text(), 0, 1));  // plain text
        // The bare mail address gets a "mailto:" scheme, and the third click adds nothing.
        QCOMPARE(opened, (QStringList{QStringLiteral("http://example.org/x"), QStringLiteral("mailto:a@b.cz")}));
    }

    void itsPlaceIsKeptInTheApplicationSettings() {
        {
            ui::CommentsDialog d(*ws, view, QFont());
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.setGeometry(40, 50, 600, 400);
            d.reject();
        }
        const IniFile ini = IniFile::load(ws->home.settingsFile());
        // The place is saved into a file that already holds other settings, and those must survive
        // the write.
        QCOMPARE(ini.readString("Tform1", "cmbDEFPROJ_Text"), std::string("Blog"));
        const WindowPlacement p = readCommentsPlacement(*ws);
        QCOMPARE(p.right - p.left, 600);
        QCOMPARE(p.bottom - p.top, 400);
        ui::CommentsDialog again(*ws, view, QFont());
        QCOMPARE(again.size(), QSize(600, 400));
    }
};

QTEST_MAIN(CommentsDialogTest)
#include "commentsdialog_test.moc"
