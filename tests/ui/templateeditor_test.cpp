/*
 * Opens the template editor on files in a temporary workspace, sends it keys and clicks, and
 * compares the bytes it saves with the bytes it was given. The central rule is that a save changes
 * only what was typed: line breaks of each kind and Windows-1250 characters come back as they
 * were. openShown() gives a test its visible editor, and init() installs an error reporter that
 * collects the texts in reported, so that a test can tell a silent result from a reported one.
 */
#include "templateeditor.h"

#include "guard.h"
#include "support/testworkspace.h"
#include "textconv.h"

#include "session/workspace.h"

#include "base/inifile.h"

#include <QApplication>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <filesystem>

using namespace pm;

// The internal template editor driven as a user drives it, on real files.
class TemplateEditorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestWorkspace> t;
    QStringList reported;

    // Gives null when the window is not exposed in time, so callers check the result before use.
    // The caller owns the editor.
    std::unique_ptr<ui::TemplateEditor> openShown(const std::string& file) {
        auto editor = ui::TemplateEditor::open(nullptr, t->ws, file);
        editor->show();
        if (!QTest::qWaitForWindowExposed(editor.get())) return nullptr;
        return editor;
    }

private slots:
    void init() {
        t = std::make_unique<test::TestWorkspace>();
        reported.clear();
        ui::setErrorReporter([this](QWidget*, const QString& text) { reported << text; });
    }

    void unchangedTextIsSavedBackByteForByte_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF, trailing break") << QByteArray("<html>\r\n<!-- %TITLE% -->\r\n</html>\r\n");
        // QTextDocument::toPlainText() turns a no-break space into an ordinary one, so a save
        // built on that text alone would lose the A0 byte.
        QTest::newRow("Windows-1250 letters, no-break space")
            << QByteArray("P\xF8\xEDli\xB9\xA0\x9Elu\x9Dou\xE8k\xFD\r\n\r\n");
        QTest::newRow("LF, no trailing break") << QByteArray("a\nb");
        QTest::newRow("mixed breaks, lone CR") << QByteArray("a\r\nb\nc\rd\r\n");
    }
    void unchangedTextIsSavedBackByteForByte() {
        QFETCH(QByteArray, bytes);
        const std::string file = t->dir.write("conf/t.html", bytes.toStdString());
        auto editor = openShown(file);
        QVERIFY(editor);
        // With the file gone, the bytes compared below can only come from the save, not from the
        // original left in place.
        std::filesystem::remove(file);
        editor->ToolButton4->click();
        QVERIFY(reported.isEmpty());
        QCOMPARE(QByteArray::fromStdString(t->dir.read("conf/t.html")), bytes);
        QVERIFY(editor->isVisible());
    }

    void anEditedTextKeepsTheFilesLineBreaksAndCharacters() {
        const std::string file = t->dir.write("conf/t.html", "a\xA0\xE8\r\n<p>\r\n");
        auto editor = openShown(file);
        QVERIFY(editor);
        // The cursor starts at the top, so X and the new break land before the first line. The
        // typed break is saved as CR LF, like the others in this file.
        QTest::keyClicks(editor->PlusMemo1, QStringLiteral("X"));
        QTest::keyClick(editor->PlusMemo1, Qt::Key_Return);
        editor->ToolButton4->click();
        QCOMPARE(t->dir.read("conf/t.html"), std::string("X\r\na\xA0\xE8\r\n<p>\r\n"));
        // A second save of the saved text writes the same bytes.
        editor->ToolButton4->click();
        QCOMPARE(t->dir.read("conf/t.html"), std::string("X\r\na\xA0\xE8\r\n<p>\r\n"));
    }

    // Regression: the first line break of the file stood for all of them, so after any edit a lone
    // CR or LF elsewhere came back as another break (or CR CR), and a CR LF in a CR file showed as
    // a blank line that is not in the file.
    void anEditChangesOnlyTheTypedBytes_data() {
        // Each row types " x" at the end of the line reached after down steps, with a Return
        // before it when newLine is set. A final break counts as one more, empty line.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("blocks");  // the lines the editor shows
        QTest::addColumn<int>("down");    // the line typed at the end of
        QTest::addColumn<bool>("newLine");
        QTest::addColumn<QByteArray>("saved");
        // Four breaks of three kinds give five lines, the last one empty. One step down reaches
        // the line ended by a lone LF, which must keep it.
        QTest::newRow("mixed breaks") << QByteArray("<html>\r\n<p>one</p>\n<p>two</p>\r<p>three</p>\r\n") << 5 << 1
                                      << false << QByteArray("<html>\r\n<p>one</p> x\n<p>two</p>\r<p>three</p>\r\n");
        // The CR LF is one break: a, b, c and the empty end make four lines. Counted as two breaks
        // it would give five.
        QTest::newRow("CR LF in a CR file")
            << QByteArray("a\rb\r\nc\r") << 4 << 2 << false << QByteArray("a\rb\r\nc x\r");
        // The new line takes the LF of the line it was split from, not the CR LF that the file
        // begins with.
        QTest::newRow("a new line after a lone LF")
            << QByteArray("a\r\nb\nc\r\n") << 4 << 1 << true << QByteArray("a\r\nb\n x\nc\r\n");
        // Here z is the fourth and last line, and no break may be added after it.
        QTest::newRow("blank lines, no final break")
            << QByteArray("a\n\n\nz") << 4 << 3 << false << QByteArray("a\n\n\nz x");
    }
    void anEditChangesOnlyTheTypedBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, blocks);
        QFETCH(int, down);
        QFETCH(bool, newLine);
        QFETCH(QByteArray, saved);
        const std::string file = t->dir.write("conf/t.html", bytes.toStdString());
        auto editor = openShown(file);
        QVERIFY(editor);
        QCOMPARE(editor->PlusMemo1->document()->blockCount(), blocks);
        editor->PlusMemo1->setFocus();
        for (int i = 0; i < down; ++i) QTest::keyClick(editor->PlusMemo1, Qt::Key_Down);
        QTest::keyClick(editor->PlusMemo1, Qt::Key_End);
        if (newLine) QTest::keyClick(editor->PlusMemo1, Qt::Key_Return);
        QTest::keyClicks(editor->PlusMemo1, QStringLiteral(" x"));
        QTest::mouseClick(editor->ToolButton4, Qt::LeftButton);
        QVERIFY(reported.isEmpty());
        QCOMPARE(QByteArray::fromStdString(t->dir.read("conf/t.html")), saved);
    }

    // Regression: a postmill.ini that could not be read gave the editor a default placement
    // without a word and was written over with that placement when the editor closed.
    void anUnreadableSettingsFileIsReportedAndNotWrittenOver() {
        const std::string ini = t->dir.unreadable("postmill.ini");
        auto editor = openShown(t->dir.write("conf/t.html", "x\r\n"));
        QVERIFY(editor);
        QCOMPARE(reported, QStringList{ui::toQ("Cannot read file \"" + ini + "\". Input/output error")});
        QTest::mouseClick(editor->ToolButton1, Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        // Opening reported the failure once. Closing, which otherwise stores the placement, must
        // add no second report.
        QCOMPARE(reported.size(), 1);
        QVERIFY(t->dir.isStillUnreadable("postmill.ini"));
    }

    void closeAfterEditsLeavesTheFile() {
        const std::string file = t->dir.write("conf/t.html", "keep\r\n");
        auto editor = openShown(file);
        QVERIFY(editor);
        QTest::keyClicks(editor->PlusMemo1, QStringLiteral("changed "));
        // Closing counts as a rejection: the typed text is dropped, nothing is written and nothing
        // is reported.
        editor->ToolButton1->click();
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->result(), int(QDialog::Rejected));
        QCOMPARE(t->dir.read("conf/t.html"), std::string("keep\r\n"));
        QVERIFY(reported.isEmpty());
    }

    void aPlaceholderItemReplacesTheSelectionWithItsCaption() {
        const std::string file = t->dir.write("conf/t.html", "<h1>NAME</h1>\r\n");
        auto editor = openShown(file);
        QVERIFY(editor);
        const QList<QAction*> menus = editor->keywordsMenu->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("Keywords for header and footer"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Keywords for content"));
        QCOMPARE(menus[0]->menu()->actions().size(), 8);
        const QList<QAction*> content = menus[1]->menu()->actions();
        QCOMPARE(content.size(), 21);
        QTextCursor c = editor->PlusMemo1->textCursor();
        // Positions 4 to 8 select NAME, since the opening tag takes 0 to 3.
        c.setPosition(4);
        c.setPosition(8, QTextCursor::KeepAnchor);
        editor->PlusMemo1->setTextCursor(c);
        QAction* title = content[7];
        QCOMPARE(title->text(), QStringLiteral("<!-- %TITLE% -->"));
        title->trigger();
        QCOMPARE(editor->PlusMemo1->toPlainText(), QStringLiteral("<h1><!-- %TITLE% --></h1>\n"));
        editor->ToolButton4->click();
        QCOMPARE(t->dir.read("conf/t.html"), std::string("<h1><!-- %TITLE% --></h1>\r\n"));
    }

    void aSaveThatFailsIsReportedAndTheTextStays() {
        const std::string file = t->dir.write("conf/sub/t.html", "old\r\n");
        auto editor = openShown(file);
        QVERIFY(editor);
        QTest::keyClicks(editor->PlusMemo1, QStringLiteral("new "));
        // Removing the folder makes the write fail, as save() does not create it anew.
        std::filesystem::remove_all(t->dir.file("conf/sub"));
        QVERIFY(!editor->save());
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains(QStringLiteral("t.html")), qPrintable(reported[0]));
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->PlusMemo1->toPlainText(), QStringLiteral("new old\n"));
    }

    void editFileOpensTheModalEditorAndRemembersItsPlacement() {
        t->ws.app.chkUSEINT = true;
        const std::string file = t->dir.write("conf/t.html", "x\r\n");
        QString seen;
        // Runs inside the dialog's own event loop. If no editor came up, seen stays empty and the
        // comparison below fails.
        auto inspect = [&] {
            auto* editor = qobject_cast<ui::TemplateEditor*>(QApplication::activeModalWidget());
            if (editor == nullptr) return;
            // Joins object name, title, check box state and wrap mode into one string; wrap mode 0
            // is QPlainTextEdit::NoWrap.
            seen = editor->objectName() + QLatin1Char('|') + editor->windowTitle() + QLatin1Char('|') +
                   QString::number(editor->CheckBox1->isChecked()) + QLatin1Char('|') +
                   QString::number(editor->PlusMemo1->lineWrapMode());
            editor->resize(500, 300);
            editor->ToolButton1->click();
        };
        // Must be queued before the next call, which does not return until the editor is closed.
        QTimer::singleShot(0, inspect);
        ui::openTemplateFile(nullptr, t->ws, file);
        QCOMPARE(seen, QStringLiteral("frmIEDITOR|Internal editor for templates|0|0"));
        const IniFile ini = IniFile::load(t->ws.home.settingsFile());
        QVERIFY(ini.hasSection("TfrmIEDITOR"));

        // The size is there before any show(), so open() itself applies the stored placement.
        auto editor = ui::TemplateEditor::open(nullptr, t->ws, file);
        QCOMPARE(editor->size(), QSize(500, 300));
    }

    void anUnreadableFileIsReportedAndNoWindowOpens() {
        t->ws.app.chkUSEINT = true;
        bool opened = false;
        // If a window did open it is closed here, so that the call below cannot hang the test.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
        ui::openTemplateFile(nullptr, t->ws, t->dir.file("conf/none.html"));
        // With no dialog there was no event loop to run the timer, so it runs here, while opened,
        // which it refers to, still exists.
        QCoreApplication::processEvents();
        QVERIFY(!opened);
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains(QStringLiteral("none.html")), qPrintable(reported[0]));
    }
};

QTEST_MAIN(TemplateEditorTest)
#include "templateeditor_test.moc"
