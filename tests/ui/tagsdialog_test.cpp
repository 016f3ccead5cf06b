/*
 * Runs the tags dialog against a settings file in a temporary folder and checks what it leaves
 * behind: the menu entries, the stored lists and the text a menu entry puts into an editor.
 * start() writes the settings and builds the workspace, window, menu and commands that the other
 * helpers rely on, so a test calls it first. Some tests then reach the dialog through the setup
 * action, as a modal window, while others build it straight on the workspace.
 */
#include "tagsdialog.h"

#include "editorcommands.h"
#include "support/testworkspace.h"
#include "uisupport.h"

#include "session/workspace.h"

#include "base/inifile.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <memory>

using namespace pm;

// The tags dialog and the Tags menu it rebuilds, with postmill.ini in a temporary home.
class TagsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<Workspace> ws;
    std::unique_ptr<QWidget> window;
    // The editor, menu and actions are Qt children of window, so these pointers dangle once it is
    // reset and stay so until the next start().
    QPlainTextEdit* editor = nullptr;
    QMenu* tags = nullptr;
    QAction *setup = nullptr, *more = nullptr;
    ui::EditorCommands* commands = nullptr;

    // The settings are on disk before EditorCommands is built, because tests read the filled menu
    // as soon as this returns.
    void start(const std::string& settings) {
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", settings);
        ws = std::make_unique<Workspace>();
        ws->home.home = dir->path();
        ws->editor.mode = EditorMode::EditingPost;
        window = std::make_unique<QWidget>();
        editor = new QPlainTextEdit(window.get());
        tags = new QMenu(window.get());
        setup = new QAction(QStringLiteral("&Setup..."), window.get());
        more = new QAction(QStringLiteral("More"), window.get());
        ui::EditorTargets t;
        t.editor = editor;
        t.dialogParent = window.get();
        t.Tags1 = tags;
        t.N7Setup1 = setup;
        t.More1 = more;
        commands = new ui::EditorCommands(*ws, t, window.get());
    }

    // Returns only after the dialog has closed. A failed check inside drive leaves just that
    // function, so the test goes on after this call.
    void inDialog(const std::function<void(ui::TagsDialog*)>& drive) {
        test::inModal<ui::TagsDialog>([this] { setup->trigger(); }, drive);
    }

    // Gives each entry as text, shortcut and data parted by spaces, and a separator as "|". An
    // entry without a shortcut keeps both spaces: "Bold" with no key and data 0 reads "Bold  0".
    QStringList menuItems() const {
        QStringList items;
        for (QAction* a : tags->actions()) {
            items << (a->isSeparator() ? QStringLiteral("|")
                                       : a->text() + QLatin1Char(' ') + a->shortcut().toString() + QLatin1Char(' ') +
                                             a->data().toString());
        }
        return items;
    }

    // The index counts every entry of the menu, so with setup, separator and More in front the
    // first tag is item 3. The whole text is selected, so the tag's start and end texts go around
    // all of it.
    QString insertWith(int item, const QString& selected) {
        editor->setPlainText(selected);
        editor->selectAll();
        tags->actions()[item]->trigger();
        return editor->toPlainText();
    }

    // Four parallel lists tied together by index: item 1 is B, its key Alt+2 and its start and end
    // texts. The #32 in C's start text stands for a space, as the inserted text in the deletion
    // test shows.
    static std::string threeTags() {
        return "[ShortCuts.lstZNACKY_Items]\r\nCount=3\r\nItem0=A\r\nItem1=B\r\nItem2=C\r\n"
               "[ShortCuts.StrHOTKEYS_Strings]\r\nCount=3\r\nItem0=Alt+1\r\nItem1=Alt+2\r\nItem2="
               "Ctrl+F3\r\n"
               "[ShortCuts.StrSTART_Strings]\r\nCount=3\r\nItem0=<a>\r\nItem1=<b>\r\nItem2=<c#32x>"
               "\r\n"
               "[ShortCuts.StrEND_Strings]\r\nCount=3\r\nItem0=</a>\r\nItem1=</b>\r\nItem2=</"
               "c>\r\n";
    }

private slots:
    // Qt Test calls this after each test. The commands were built on the workspace, so the window
    // goes before it, and the folder goes last.
    void cleanup() {
        window.reset();
        ws.reset();
        dir.reset();
    }

    void hotKeyFieldAddsAltToAKeyAloneOrWithShift() {
        start("");
        ui::TagsDialog d(*ws);
        QCOMPARE(d.objectName(), QStringLiteral("frmZKRATKY"));
        QCOMPARE(d.HotKey2->text(), QStringLiteral("Alt+A"));
        struct Row {
            Qt::Key key;
            Qt::KeyboardModifiers typed;
            const char* shown;
            QKeySequence shortcut;
        };
        // A key alone or with Shift gains Alt, while one with Ctrl or Alt stays as typed. The
        // shown column has the field's own spelling, such as PgDn and BkSp, which parseHotKey and
        // keySequenceOf must turn into Qt's.
        const Row rows[] = {
            {Qt::Key_Q, Qt::NoModifier, "Alt+Q", QKeySequence(QStringLiteral("Alt+Q"))},
            {Qt::Key_Q, Qt::ShiftModifier, "Shift+Alt+Q", QKeySequence(QStringLiteral("Shift+Alt+Q"))},
            {Qt::Key_F5, Qt::ControlModifier, "Ctrl+F5", QKeySequence(QStringLiteral("Ctrl+F5"))},
            {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+PgDn",
             QKeySequence(QStringLiteral("Ctrl+Shift+PgDown"))},
            {Qt::Key_7, Qt::AltModifier, "Alt+7", QKeySequence(QStringLiteral("Alt+7"))},
            {Qt::Key_Backspace, Qt::NoModifier, "Alt+BkSp", QKeySequence(QStringLiteral("Alt+Backspace"))},
        };
        // There is no tag to select here, and a disabled widget takes no key events.
        d.HotKey2->setEnabled(true);
        for (const Row& r : rows) {
            QTest::keyClick(d.HotKey2, r.key, r.typed);
            QCOMPARE(d.HotKey2->text(), QString::fromLatin1(r.shown));
            QCOMPARE(ui::keySequenceOf(*parseHotKey(r.shown)), r.shortcut);
        }
        // A modifier alone and a key without a name leave the field as it was.
        QTest::keyClick(d.HotKey2, Qt::Key_Shift, Qt::ShiftModifier);
        QTest::keyClick(d.HotKey2, Qt::Key_Percent, Qt::NoModifier);
        QCOMPARE(d.HotKey2->text(), QStringLiteral("Alt+BkSp"));
    }

    void theHotKeyFieldTakesTheButtonsLetters() {
        start("");
        ui::TagsDialog d(*ws);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Without an active window setFocus() would not give the field the real keyboard focus.
        QApplication::setActiveWindow(&d);
        // Adds a tag, which is then selected so that the field can be used without enabling it by
        // hand.
        QTest::mouseClick(d.RxSpeedButton1, Qt::LeftButton);
        d.lstZNACKY->setCurrentRow(0);
        d.HotKey2->setFocus();
        // Regression: Alt+K pressed "O&K" and closed the dialog.
        QTest::keyClick(d.HotKey2, Qt::Key_K, Qt::AltModifier);
        QVERIFY(d.isVisible());
        QCOMPARE(d.HotKey2->text(), QStringLiteral("Alt+K"));
        QTest::keyClick(d.HotKey2, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void cancelAfterEditingAStartTextStillStoresIt() {
        start(
            "[ShortCuts.lstZNACKY_Items]\r\nCount=1\r\nItem0=Bold\r\n[ShortCuts.StrSTART_Strings]"
            "\r\nCount=1\r\n"
            "Item0=<b>\r\n[ShortCuts.StrEND_Strings]\r\nCount=1\r\nItem0=</b>\r\n");
        QCOMPARE(menuItems().join(QLatin1Char(',')), QStringLiteral("&Setup...  ,|,More  ,Bold  0"));
        inDialog([](ui::TagsDialog* d) {
            d->lstZNACKY->setCurrentRow(0);
            QCOMPARE(d->memoSTART->toPlainText(), QStringLiteral("<b>"));
            QVERIFY(d->HotKey2->text().isEmpty());
            d->Edit1->setText(QStringLiteral("Strong"));
            // Typing over the selection replaces the old start text. In the file the break comes
            // out as #13#10 and the space after it as #32.
            d->memoSTART->selectAll();
            QTest::keyClicks(d->memoSTART, QStringLiteral("<strong"));
            QTest::keyClick(d->memoSTART, Qt::Key_Return);
            QTest::keyClicks(d->memoSTART, QStringLiteral(" class=x>"));
            QTest::mouseClick(d->Button2, Qt::LeftButton);
        });
        // The menu keeps its items until "O&K"; the texts take effect at once.
        QCOMPARE(menuItems().join(QLatin1Char(',')), QStringLiteral("&Setup...  ,|,More  ,Bold  0"));
        const IniFile ini = IniFile::load(ws->home.settingsFile());
        QCOMPARE(ini.readString(kTagStartsSection, "Item0"), std::string("<strong#13#10#32class=x>"));
        QCOMPARE(ini.readString(kTagDescriptionsSection, "Item0"), std::string("Strong"));
        QCOMPARE(insertWith(3, QStringLiteral("x")), QStringLiteral("<strong\n class=x>x</b>"));
    }

    void deletingTheSecondOfThreeTagsRenumbersTheMenu() {
        start(threeTags());
        inDialog([](ui::TagsDialog* d) {
            QCOMPARE(d->lstZNACKY->count(), 3);
            // Row 1 is B. C then moves from index 2 to 1 in every list, which its menu data and
            // the inserted texts below confirm.
            d->lstZNACKY->setCurrentRow(1);
            QCOMPARE(d->HotKey2->text(), QStringLiteral("Alt+2"));
            QTest::mouseClick(d->RxSpeedButton2, Qt::LeftButton);
            QCOMPARE(d->lstZNACKY->count(), 2);
            QVERIFY(d->Edit1->text().isEmpty() && d->memoSTART->toPlainText().isEmpty());
            QVERIFY(!d->Edit1->isEnabled());
            QTest::mouseClick(d->Button1, Qt::LeftButton);
        });
        QCOMPARE(menuItems().join(QLatin1Char(',')), QStringLiteral("&Setup...  ,|,More  ,A Alt+1 0,C Ctrl+F3 1"));
        QCOMPARE(insertWith(4, QStringLiteral("y")), QStringLiteral("<c x>y</c>"));
    }

    void theCloseBoxStoresTheListsAndThePlacement() {
        start("");
        QRect where;
        {
            ui::TagsDialog d(*ws);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            d.setGeometry(110, 120, 480, 330);
            QTest::mouseClick(d.RxSpeedButton1, Qt::LeftButton);
            d.lstZNACKY->setCurrentRow(0);
            QTest::keyClick(d.HotKey2, Qt::Key_G, Qt::ControlModifier);
            where = d.geometry();
            // No button is pressed: close() sends the same close event as the window's close box,
            // and that alone has to store the lists.
            d.close();
        }
        const IniFile ini = IniFile::load(ws->home.settingsFile());
        QCOMPARE(ini.readString(kTagDescriptionsSection, "Item0"), std::string("[Description]"));
        QCOMPARE(ini.readString(kTagHotKeysSection, "Item0"), std::string("Ctrl+G"));
        QVERIFY(ini.hasKey("ShortCuts", "NormPos"));
        // This dialog is never shown, so the placement must already be restored when it is built.
        ui::TagsDialog again(*ws);
        QCOMPARE(again.geometry(), where);
        QCOMPARE(again.lstZNACKY->count(), 1);
    }
};

QTEST_MAIN(TagsDialogTest)
#include "tagsdialog_test.moc"
