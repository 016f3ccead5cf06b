#include "blogpage.h"
#include "editorspelling.h"
#include "support/testsupport.h"
#include "uisupport.h"

#include "session/workspace.h"

#include "base/fileio.h"
#include "base/inifile.h"

#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include <memory>

using namespace pm;

// Spell checking in the post editor, through the real window, dictionaries and mouse clicks.
// Loading a dictionary and the background pass take well under a second on an idle machine; a
// busy one (a parallel build, the sanitizers) may need many times that.
constexpr int kSettleMs = 60000;

class SpellingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<test::WindowSession> session;
    ui::MainWindow* window = nullptr;
    QPlainTextEdit* editor = nullptr;
    ui::EditorSpelling* spelling = nullptr;

    // The texts shown with the spelling underline, adjacent ranges joined.
    QStringList underlined() const {
        QStringList out;
        for (QTextBlock b = editor->document()->begin(); b.isValid(); b = b.next()) {
            int start = -1, end = -1;
            for (const auto& r : b.layout()->formats()) {
                if (r.format.underlineStyle() != QTextCharFormat::SpellCheckUnderline) continue;
                if (r.start != end && start >= 0) out << b.text().mid(start, end - start), start = -1;
                if (start < 0) start = r.start;
                end = r.start + r.length;
            }
            if (start >= 0) out << b.text().mid(start, end - start);
        }
        return out;
    }
    bool settled() const { return !spelling->busy(); }

    // A double click on the post in the tree opens it for editing; its month opens with a click on
    // its arrow first.
    void editPost(const QString& key) {
        QTreeWidget* tree = window->blog->tvPOSTS;
        QTreeWidgetItem* item = window->blog->itemOf(key);
        QVERIFY(item != nullptr);
        if (QTreeWidgetItem* month = item->parent(); month != nullptr && !month->isExpanded()) {
            const QRect r = tree->visualItemRect(month);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              QPoint(r.left() - tree->indentation() / 2, r.center().y()));
            QVERIFY(month->isExpanded());
        }
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(session->ws.editor.editing());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kSettleMs);
    }

    // The position of the middle of a word of the editor, in the window.
    QPoint pointOf(const QString& word) const {
        const int at = editor->toPlainText().indexOf(word);
        if (at < 0) return {};
        QTextCursor c(editor->document());
        c.setPosition(at + static_cast<int>(word.size() / 2));
        return editor->viewport()->mapTo(window, editor->cursorRect(c).center());
    }

    // A right click through the window, as the mouse gives it, opens the context menu.
    QMenu* rightClickOn(const QString& word) {
        const QPoint at = pointOf(word);
        if (at.isNull()) return nullptr;
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000)) return nullptr;
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    static void click(QMenu* menu, QAction* action) {
        QVERIFY(menu->actions().contains(action));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // A menu of the menu bar, its submenu, then the item, each by a click.
    void chooseFromMenu(QMenu* top, QMenu* sub, QAction* item) {
        QVERIFY(item != nullptr);
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top->menuAction()).center());
        QTRY_VERIFY(top->isVisible());
        click(top, sub->menuAction());
        QTRY_VERIFY(sub->isVisible());
        click(sub, item);
        QTRY_VERIFY(!sub->isVisible());
    }
    void chooseDictionary(const QString& item) {
        QMenu* menu = spelling->Spelling1;
        // The dictionaries are listed each time the menu opens: the item is found once it is open.
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(window->Edit1->menuAction()).center());
        QTRY_VERIFY(window->Edit1->isVisible());
        click(window->Edit1, menu->menuAction());
        QTRY_VERIFY(menu->isVisible());
        auto* action = menu->findChild<QAction*>(item);
        QVERIFY(action != nullptr);
        click(menu, action);
        QTRY_VERIFY(!menu->isVisible());
    }

    void typeAt(int block, const QString& text) {
        QTextCursor c(editor->document()->findBlockByNumber(block));
        c.movePosition(QTextCursor::EndOfBlock);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(c).center() + QPoint(2, 0));
        for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), {});
    }

private slots:
    void init() {
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", "[Tform1]\r\n");
        dir->write("conf/blog.pmp",
                   "[Tform1]\r\npathMAIN_Text=" + dir->file("site") + "\r\npathDATA_Text=" + dir->file("site/data") +
                       "\r\npathIMG_Text=" + dir->file("site/img") + "\r\ncmbSPELLDICT_Text=cs_CZ\r\n");
        dir->write("site/data/1049328060.txt", readFile(POSTMILL_TEST_DATA "/spelling/mixed.txt"));
        session = std::make_unique<test::WindowSession>(dir->path());
        session->open();
        window = session->window.get();
        QVERIFY(session->show());
        QApplication::setActiveWindow(window);
        editor = window->blog->memoOBSAH;
        spelling = window->blog->spelling;
        editPost(QStringLiteral("1049328060.txt"));
    }
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        session.reset();
        dir.reset();
    }

    void misspeltWordsAreUnderlinedInTheTextOnly() {
        QCOMPARE(session->ws.spelling.speller()->name(), std::string("cs_CZ"));
        QCOMPARE(underlined(),
                 (QStringList{"ďakujem", "kôň", "dakujem", "English", "the", "quick", "brown", "fox", "recieve"}));
    }

    // A comment typed before a line hides the words after it on the following lines too, and
    // closing it shows them again: the scan's state goes from block to block.
    void aCommentOpenedAboveTakesTheUnderlinesOfTheLinesBelow() {
        typeAt(3, QStringLiteral("<!--"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kSettleMs);
        QCOMPARE(underlined(), QStringList{});
        typeAt(4, QStringLiteral("-->"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kSettleMs);
        QCOMPARE(underlined(), (QStringList{"English", "the", "quick", "brown", "fox", "recieve"}));
    }

    void rightClick_addToDictionary_theWordIsNoLongerFlagged() {
        QMenu* menu = rightClickOn(QStringLiteral("kôň"));
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->objectName(), QStringLiteral("PopupMenu1"));
        QVERIFY(menu->actions().first()->font().bold());  // a suggestion leads
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("ClosePost1")) != nullptr);
        click(menu, spelling->SpellAdd1);
        QVERIFY(!underlined().contains(QStringLiteral("kôň")));
        QCOMPARE(dir->read("dictionaries/personal/cs_CZ.txt"), std::string("kôň\n"));

        menu = rightClickOn(QStringLiteral("dakujem"));
        QVERIFY(menu != nullptr);
        click(menu, spelling->SpellIgnore1);
        QVERIFY(!underlined().contains(QStringLiteral("dakujem")));
        QCOMPARE(dir->read("dictionaries/personal/cs_CZ.txt"), std::string("kôň\n"));

        // A word spelt right gets no spelling items.
        menu = rightClickOn(QStringLiteral("ódy"));
        QVERIFY(menu != nullptr);
        QVERIFY(!menu->actions().contains(spelling->SpellAdd1));
    }

    void typingUnderlinesTheNewWordAndASuggestionReplacesIt() {
        typeAt(0, QStringLiteral(" Žlutoucky"));
        // Usually at once; a machine slow enough to spend a pass's time budget on the keystrokes
        // leaves the line to the background pass.
        QTRY_VERIFY_WITH_TIMEOUT(underlined().contains(QStringLiteral("Žlutoucky")), kSettleMs);
        QMenu* menu = rightClickOn(QStringLiteral("Žlutoucky"));
        QVERIFY(menu != nullptr);
        QAction* first = menu->findChild<QAction*>(QStringLiteral("SpellSuggestion1"));
        QVERIFY(first != nullptr);
        QCOMPARE(first->text(), QStringLiteral("Žluťoučký"));
        click(menu, first);
        QVERIFY(editor->document()->findBlockByNumber(0).text().endsWith(QStringLiteral("ódy.</p> Žluťoučký")));
        QVERIFY(!underlined().contains(QStringLiteral("Žluťoučký")));
    }

    // Fault: turning checking off while a dictionary was still loading left the editor waiting
    // for it for good, so that it never counted as checked again.
    void turningCheckingOffWhileADictionaryLoadsLeavesNothingWaiting() {
        chooseDictionary(QStringLiteral("SpellDict_sk_SK"));
        QVERIFY(spelling->busy());
        chooseDictionary(QStringLiteral("SpellOff1"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kSettleMs);
        QCOMPARE(underlined(), QStringList{});
    }

    void theEditMenuSwitchesTheDictionaryAndTheProjectKeepsIt() {
        chooseDictionary(QStringLiteral("SpellDict_en_US"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kSettleMs);
        QCOMPARE(session->ws.spelling.speller()->name(), std::string("en_US"));
        QVERIFY(underlined().contains(QStringLiteral("ďábelské")));
        QVERIFY(!underlined().contains(QStringLiteral("English")));
        QVERIFY(underlined().contains(QStringLiteral("recieve")));

        chooseDictionary(QStringLiteral("SpellOff1"));
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kSettleMs);
        QCOMPARE(underlined(), QStringList{});

        // Back to the interface language, which the Language menu then changes.
        chooseDictionary(QStringLiteral("SpellByLanguage1"));
        chooseFromMenu(window->Options1, window->Language1, window->slovak1);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), kSettleMs);
        QCOMPARE(session->ws.spelling.speller()->name(), std::string("sk_SK"));
        QVERIFY(!underlined().contains(QStringLiteral("ďakujem")));

        chooseDictionary(QStringLiteral("SpellDict_en_US"));
        window->actCLOSEPOST->trigger();
        window->actEXIT->trigger();
        QCOMPARE(IniFile::load(dir->file("conf/blog.pmp")).readString("Tform1", "cmbSPELLDICT_Text"),
                 std::string("en_US"));
    }
};

QTEST_MAIN(SpellingTest)
#include "spelling_test.moc"
