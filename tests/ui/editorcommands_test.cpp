/*
 * Drives the editing commands of the main window as a user would, with keys, buttons, menu actions
 * and modal dialogs, and compares the text and caret that result. All but the last test call
 * start() first, which writes a settings file and a project into a temporary folder and opens a
 * window on them. newPost() then opens a post for editing; tests that leave it out work on text
 * that is merely shown. Results are read both from the editor widget, with "\n" line ends, and
 * from the workspace's post body, with CRLF and encoded characters.
 */
#include "editorcommands.h"

#include "blogpage.h"
#include "guard.h"
#include "linkdialog.h"
#include "support/testworkspace.h"
#include "tagsdialog.h"
#include "uisupport.h"

#include "session/workspace.h"

#include "base/inifile.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

using namespace pm;

// The editor's commands driven through the window, its menus, buttons and dialogs.
class EditorCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    // Declared after dir, so it is destroyed first and the folder outlives the window that works
    // in it.
    std::unique_ptr<test::WindowSession> session;
    // These four pointers are borrowed from the session and its window. They are valid from
    // start() until cleanup() resets the session.
    Workspace* ws = nullptr;
    ui::MainWindow* window = nullptr;
    ui::EditorCommands* commands = nullptr;
    QPlainTextEdit* editor = nullptr;
    QStringList reported_;

    // There is no init() slot because the settings differ between tests: they have to be on disk
    // before the session opens, so each test passes its own or takes the nearly empty default.
    void start(const std::string& settings = "[Tform1]\r\n") {
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", settings);
        // The project's folders all point inside the temporary folder, so a test writes nothing
        // into the user's own files.
        dir->write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir->file("site") + "\r\npathDATA_Text=" +
                                        dir->file("site/data") + "\r\npathIMG_Text=" + dir->file("site/img") + "\r\n");
        session = std::make_unique<test::WindowSession>(dir->path());
        ws = &session->ws;
        session->open();
        window = session->window.get();
        // The window attaches the commands itself once it is wired; until then the test does.
        commands = window->findChild<ui::EditorCommands*>();
        // The window becomes the parent of commands made here and deletes them with itself, so the
        // raw pointer needs no clean-up.
        if (commands == nullptr) commands = new ui::EditorCommands(*ws, window->blog, window);
        editor = window->blog->memoOBSAH;
        QVERIFY(session->show());
        QApplication::setActiveWindow(window);
    }

    void newPost() {
        window->actNEW->trigger();
        QVERIFY(ws->editor.editing());
        // The window may still hold back the commands it has not wired.
        for (QAction* a : {window->RepeatLine1, window->DelLine1, window->DelHTMLtag1, window->actINS_LINK}) {
            a->setEnabled(true);
        }
        QApplication::setActiveWindow(window);
        editor->setFocus();
    }

    static void trigger(QAction* a) {
        // QAction::trigger() does nothing on a disabled action, so it is enabled first. This also
        // means that these tests do not check when the window enables an action.
        a->setEnabled(true);
        a->trigger();
    }

    // The editor's text with "|" at the caret.
    QString shown() const {
        // The caret position can serve as a string index because a break between blocks counts as
        // one character, like the "\n" in the plain text.
        QString t = editor->toPlainText();
        return t.insert(editor->textCursor().position(), QLatin1Char('|'));
    }
    // The order of anchor and caret gives the direction of the selection, and equal values select
    // nothing. The text has to be set first, since setPlainText() resets the cursor.
    void setText(const QString& text, int anchor, int caret) {
        editor->setPlainText(text);
        QTextCursor c = editor->textCursor();
        c.setPosition(anchor);
        c.setPosition(caret, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    }

private slots:
    void cleanup() {
        // The borrowed pointers are dropped first, then the window and workspace go, and the
        // folder they use goes last.
        window = nullptr;
        ws = nullptr;
        session.reset();
        dir.reset();
    }

    void aTagMadeInTheDialogIsInTheMenuWithItsHotKeyAndInsertsItsTexts() {
        start();
        // The first callback opens the dialog and the second works on it while it is open.
        test::inModal<ui::TagsDialog>([&] { trigger(window->N7Setup1); },
                                      [](ui::TagsDialog* d) {
                                          QCOMPARE(d->windowTitle(), QStringLiteral("Tags"));
                                          QVERIFY(!d->Edit1->isEnabled());
                                          QTest::mouseClick(d->RxSpeedButton1, Qt::LeftButton);
                                          // The new row gets a placeholder name. The row is then
                                          // selected and its name replaced, which is why
                                          // selectAll() comes before the typing: without it "Bold"
                                          // would be typed into the old text.
                                          QCOMPARE(d->lstZNACKY->item(0)->text(), QStringLiteral("[Description]"));
                                          d->lstZNACKY->setCurrentRow(0);
                                          d->Edit1->selectAll();
                                          QTest::keyClicks(d->Edit1, QStringLiteral("Bold"));
                                          QTest::keyClick(d->HotKey2, Qt::Key_B);
                                          QTest::keyClicks(d->memoSTART, QStringLiteral("<b>"));
                                          QTest::keyClicks(d->memoEND, QStringLiteral("</b>"));
                                          QTest::mouseClick(d->Button1, Qt::LeftButton);
                                      });
        const QList<QAction*> items = window->Tags1->actions();
        // The fixed part of the menu is the setup command, a separator and More1; the one tag
        // follows as the fourth item.
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0], window->N7Setup1);
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[2], window->More1);
        QCOMPARE(items[3]->text(), QStringLiteral("Bold"));
        QCOMPARE(items[3]->shortcut(), QKeySequence(QStringLiteral("Alt+B")));
        const IniFile ini = IniFile::load(ws->home.settingsFile());
        QCOMPARE(ini.readString(kTagHotKeysSection, "Item0"), std::string("Alt+B"));

        newPost();
        QTest::keyClicks(editor, QStringLiteral("a word"));
        setText(editor->toPlainText(), 2, 6);  // "word", selected towards the end
        // The tag's hot key wins over the menu bar's "&Blog".
        QTest::keyClick(editor, Qt::Key_B, Qt::AltModifier);
        // The selected word is kept and wrapped. The caret lands behind the start text, at 2 + 3 =
        // 5, and not behind the end text.
        QCOMPARE(shown(), QStringLiteral("a <b>|word</b>"));
        QCOMPARE(ws->editor.body(), std::string("a <b>word</b>"));
    }

    // A tag whose texts cannot be read, postmill.ini having become unreadable since the menu was
    // built, inserts nothing and says why.
    void aTagFromAnUnreadableSettingsFileIsReportedAndInsertsNothing() {
        // The four sections are parallel lists: Item0 in each belongs to the same tag, giving its
        // name, hot key, start text and end text.
        start(
            "[ShortCuts.lstZNACKY_Items]\r\nCount=1\r\nItem0=Bold\r\n"
            "[ShortCuts.StrHOTKEYS_Strings]\r\nCount=1\r\nItem0=Alt+B\r\n"
            "[ShortCuts.StrSTART_Strings]\r\nCount=1\r\nItem0=<b>\r\n"
            "[ShortCuts.StrEND_Strings]\r\nCount=1\r\nItem0=</b>\r\n");
        reported_.clear();
        ui::setErrorReporter([this](QWidget*, const QString& text) { reported_ << text; });
        // This has to come after start(): the menu and its hot key are built while the file can
        // still be read, and only the tag's texts are missing when the key is pressed.
        const std::string ini = dir->unreadable("postmill.ini");
        newPost();
        QTest::keyClicks(editor, QStringLiteral("word"));
        QTest::keyClick(editor, Qt::Key_B, Qt::AltModifier);
        // The whole list is compared, so a second report of the same failure would fail the test
        // too.
        QCOMPARE(reported_,
                 QStringList{QString::fromStdString("Cannot read file \"" + ini + "\". Input/output error")});
        QCOMPARE(editor->toPlainText(), QStringLiteral("word"));
    }

    void insertionActsOnlyOnAnOpenPost() {
        start();
        // No post is opened here, so the editor only displays this text. A paragraph, a division
        // and a further tag command must all leave it alone, although "show" is selected.
        setText(QStringLiteral("shown post"), 0, 4);
        commands->paragraph();
        commands->div(DivKind::Id);
        trigger(window->More1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("shown post"));
        // The Edit menu acts on a post that is only shown, on screen.
        trigger(window->DelLine1);
        QCOMPARE(editor->toPlainText(), QString());
    }

    void toolbarAndDivisionCommands() {
        start();
        newPost();
        setText(QStringLiteral("one\ntwo"), 0, 3);
        QTest::mouseClick(window->blog->ToolButton12, Qt::LeftButton);
        // The selected "one" is wrapped and the caret ends behind the closing tag, so the line
        // break of the next button follows the paragraph.
        QCOMPARE(shown(), QStringLiteral("<p>one</p>|\ntwo"));
        QTest::mouseClick(window->blog->ToolButton9, Qt::LeftButton);
        QCOMPARE(shown(), QStringLiteral("<p>one</p><br />|\ntwo"));
        QMenu* pop = window->blog->ToolButton14->menu();
        QVERIFY(pop != nullptr);
        QStringList items;
        for (QAction* a : pop->actions()) items << a->text();
        QCOMPARE(items.join(QLatin1Char(',')), QStringLiteral("DIV,DIV ID,DIV CLASS"));
        pop->actions()[1]->trigger();
        // With nothing selected, the second menu item leaves the caret between the quotes, ready
        // for the id.
        QCOMPARE(shown(), QStringLiteral("<p>one</p><br /><div id=\"|\"></div>\ntwo"));
        // The "|" typed here is part of the text. In the next comparison the first "|" is this
        // character and the second one marks the caret.
        QTest::keyClicks(editor, QStringLiteral("x|y"));
        pop->actions()[0]->trigger();
        QCOMPARE(shown(), QStringLiteral("<p>one</p><br /><div id=\"x|y<div>|</div>\"></div>\ntwo"));
        QCOMPARE(ws->editor.body(), std::string("<p>one</p><br /><div id=\"x|y<div></div>\"></div>\r\ntwo"));
    }

    void lineAndTagKeysInTheEditor() {
        start();
        newPost();
        // "→" has no Windows-1250 byte (it is saved as "&#8594;"): positions after it must still
        // land right, and the copy Repeat Line makes shows the character too.
        setText(QStringLiteral("→ <i>it</i>\nlast"), 7, 7);
        // The caret stands at 7, behind "it". The repeated line goes below and the caret keeps its
        // column in the copy.
        QTest::keyClick(editor, Qt::Key_Return, Qt::AltModifier);
        QCOMPARE(shown(), QStringLiteral("→ <i>it</i>\n→ <i>it|</i>\nlast"));
        // The tag removed is the one before the caret, "<i>", and the caret moves to where it
        // stood; the closing tag stays.
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shown(), QStringLiteral("→ <i>it</i>\n→ |it</i>\nlast"));
        QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(shown(), QStringLiteral("→ <i>it</i>\n|last"));
        // One undo step brings back the whole line together with its line break.
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), QStringLiteral("→ <i>it</i>\n→ it</i>\nlast"));
        QCOMPARE(ws->editor.body(), std::string("&#8594; <i>it</i>\r\n&#8594; it</i>\r\nlast"));
    }

    void cutAndPasteAlsoOnAShownPost() {
        start();
        setText(QStringLiteral("keep cut"), 5, 8);
        // The widget is read-only while no post is open, so Qt's own cut and paste would refuse to
        // act; the commands have to change the text themselves.
        QVERIFY(editor->isReadOnly());
        trigger(window->Cut1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("keep "));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("cut"));
        // The CRLF in the clipboard must arrive as one line break, with the caret behind the
        // pasted text.
        QApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
        trigger(window->Paste1);
        QCOMPARE(shown(), QStringLiteral("keep a\nb|"));
        // Pasting from an empty clipboard must change nothing.
        QApplication::clipboard()->clear();
        trigger(window->Paste1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("keep a\nb"));
    }

    void linkFromTheDialog() {
        start();
        newPost();
        // The selection, "here" at 4 to 8, is offered as the link's description and is replaced by
        // the finished element.
        setText(QStringLiteral("see here."), 4, 8);
        test::inModal<ui::LinkDialog>([&] { QTest::mouseClick(window->blog->btnLINK, Qt::LeftButton); },
                                      [](ui::LinkDialog* d) {
                                          QCOMPARE(d->windowTitle(), QStringLiteral("Insert link"));
                                          QCOMPARE(d->eURL->text(), QStringLiteral("http://"));
                                          QCOMPARE(d->eDESC->text(), QStringLiteral("here"));
                                          d->eURL->end(false);
                                          QTest::keyClicks(d->eURL, QStringLiteral("a.cz/?a=1&amp;b=2&c=3"));
                                          QTest::keyClicks(d->eDESC, QStringLiteral(" & there"));
                                          QVERIFY(d->btnINSERT->isDefault());
                                          QTest::mouseClick(d->btnINSERT, Qt::LeftButton);
                                      });
        // In the address the bare "&" before "c" is escaped while the existing "&amp;" is not
        // escaped twice. The "&" in the description goes in as typed.
        QCOMPARE(shown(), QStringLiteral("see <a href=\"http://a.cz/?a=1&amp;b=2&amp;c=3\">here & there</a>|."));
        test::inModal<ui::LinkDialog>([&] { trigger(window->actINS_LINK); },
                                      [](ui::LinkDialog* d) { QTest::mouseClick(d->btnCANCEL, Qt::LeftButton); });
        QCOMPARE(editor->toPlainText(),
                 QStringLiteral("see <a href=\"http://a.cz/?a=1&amp;b=2&amp;c=3\">here & there</a>."));
    }

    void fontChoiceGoesToTheSettings() {
        start();
        test::inModal<QFontDialog>([&] { trigger(window->itemFONT); },
                                   [](QFontDialog* d) {
                                       QFont f(QStringLiteral("DejaVu Sans Mono"));
                                       f.setPointSize(14);
                                       f.setBold(true);
                                       d->setCurrentFont(f);
                                       d->accept();
                                   });
        const FontSpec& s = ws->settings.memoOBSAH;
        QCOMPARE(s.name, std::string("DejaVu Sans Mono"));
        QCOMPARE(s.size, 14);
        QCOMPARE(s.height, -19);
        QCOMPARE(s.style, unsigned(FontSpec::Bold));
        QCOMPARE(s.pitch, FontSpec::Pitch::Fixed);
        QCOMPARE(s.charset, 238);
        // The chosen font must reach the application's settings as well as the project's.
        QCOMPARE(ws->app.memoOBSAH, s);
        QCOMPARE(editor->font().family(), QStringLiteral("DejaVu Sans Mono"));
        // And back: the stored values give the same font.
        QCOMPARE(ui::fontSpecOf(ui::fontOf(s), s), s);
    }

    void contextMenuClosesThePost() {
        start();
        newPost();
        QStringList items;
        for (QAction* a : commands->PopupMenu1->actions()) items << a->text();
        // The part behind the tab is what Qt draws in the menu's shortcut column.
        QCOMPARE(items.join(QLatin1Char(',')), QStringLiteral("Close post without saving\tEsc,&Preview post\tF11"));
        // The menu is not really opened, so its signal is sent by hand to run whatever prepares
        // the items before one is triggered.
        emit commands->PopupMenu1->aboutToShow();
        commands->PopupMenu1->actions()[0]->trigger();
        QVERIFY(!ws->editor.editing());
    }

    // Commands without the DIV button or the editor made their menus without an owner, and
    // nothing freed them (AddressSanitizer reported the leak).
    void menusWithoutAWidgetGoWithTheCommands() {
        // Declared before the workspace, so the folder is still there when the workspace is
        // destroyed.
        test::TempDir home;
        Workspace bare;
        bare.home.home = home.path();
        // A QPointer turns null when its object is deleted, which lets the test see the menus go
        // without touching freed memory.
        QPointer<QMenu> div, popup;
        {
            // The empty targets offer no widget to own the menus. The inner block ends the life of
            // the commands, and the menus must be gone right after it.
            ui::EditorCommands alone(bare, ui::EditorTargets{});
            div = alone.popDIV;
            popup = alone.PopupMenu1;
            QVERIFY(!div.isNull() && !popup.isNull());
        }
        QVERIFY(div.isNull());
        QVERIFY(popup.isNull());
    }
};

QTEST_MAIN(EditorCommandsTest)
#include "editorcommands_test.moc"
