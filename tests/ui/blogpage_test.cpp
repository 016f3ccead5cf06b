#include "blogpage.h"

#include "support/testworkspace.h"
#include "uisupport.h"

#include "session/workspace.h"

#include "base/inifile.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace pm;

// The "Blog" tab driven as a user drives it: mouse clicks on the post list and the buttons, keys
// typed into the fields, the real files of a project.
class BlogPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<test::WindowSession> session;
    Workspace* ws = nullptr;
    ui::MainWindow* window = nullptr;
    ui::BlogPage* blog = nullptr;
    std::vector<std::string> asked;
    std::deque<Answer> answers;

    void open() {
        session = std::make_unique<test::WindowSession>(dir->path());
        ws = &session->ws;
        session->host->scriptedAnswer = [this](const std::string& text, Buttons) {
            asked.push_back(text);
            if (answers.empty()) return Answer::No;
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        };
        session->open();
        window = session->window.get();
        blog = window->blog;
        QVERIFY(session->show());
        QApplication::setActiveWindow(window);
        QCOMPARE(ws->project.name, std::string("blog"));
    }
    void close() {
        window = nullptr;
        blog = nullptr;
        ws = nullptr;
        session.reset();
    }

    void type(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(w, Qt::Key_Return);
            } else {
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
    // Replaces a masked field's text as typed digits.
    void retype(QLineEdit* field, const QString& digits) {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, digits);
    }
    void press(QAction* command) {
        QWidget* button = window->ToolBar1->widgetForAction(command);
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks the node, first opening its month with a click on the month's arrow.
    void click(const char* key) {
        QTreeWidget* tree = blog->tvPOSTS;
        QTreeWidgetItem* item = blog->itemOf(QString::fromLatin1(key));
        QVERIFY2(item != nullptr, key);
        if (QTreeWidgetItem* month = item->parent(); month != nullptr && !month->isExpanded()) {
            const QRect r = tree->visualItemRect(month);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              QPoint(r.left() - tree->indentation() / 2, r.center().y()));
            QVERIFY(month->isExpanded());
        }
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    QString selectedKey() const {
        const QTreeWidgetItem* item = blog->tvPOSTS->currentItem();
        return item != nullptr && item->isSelected() ? item->data(0, ui::BlogPage::kKeyRole).toString() : QString();
    }
    // The keys of the post nodes the list shows, top to bottom.
    QStringList listedPosts() const {
        QStringList keys;
        for (int i = 0; i < blog->tvPOSTS->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* m = blog->tvPOSTS->topLevelItem(i);
            for (int j = 0; j < m->childCount(); ++j) keys << m->child(j)->data(0, ui::BlogPage::kKeyRole).toString();
        }
        return keys;
    }

private slots:
    void init() {
        asked.clear();
        answers.clear();
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", "[Tform1]\r\n");
        dir->write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir->file("site") + "\r\npathDATA_Text=" +
                                        dir->file("site/data") + "\r\npathIMG_Text=" + dir->file("site/img") + "\r\n");
        dir->write("site/data/1049241600.txt", "Older\tA\tE\t\told.html\r\nold body");  // 02.04.2003 00:00:00
        open();
    }
    void cleanup() {
        close();
        dir.reset();
    }

    // Saving a new post used to leave the editor empty, the tree collapsed and nothing selected;
    // a character Windows-1250 lacks came back as "&#9731;" in the fields.
    void aNewPostWithCzechTextAndASnowmanStaysShownAfterSave() {
        QVERIFY(blog->edtNADPIS->isReadOnly());
        press(window->actNEW);
        QVERIFY(ws->editor.editing());
        QVERIFY(!blog->tvPOSTS->isEnabled());
        QVERIFY(!window->pgMAIN->isTabVisible(1));
        QVERIFY(!window->actGENERATE->isEnabled());
        retype(blog->DateEdit1, QStringLiteral("03042003"));
        retype(blog->timeedit1, QStringLiteral("000100"));
        QTest::mouseClick(blog->edtNADPIS, Qt::LeftButton);
        type(blog->edtNADPIS, QStringLiteral("Žluťoučký kůň"));
        QCOMPARE(blog->edtSEO->text(), QStringLiteral("zlutoucky-kun.html"));
        type(blog->edtNADPIS, QStringLiteral(" ☃"));
        QTest::mouseClick(blog->memoOBSAH->viewport(), Qt::LeftButton);
        type(blog->memoOBSAH, QStringLiteral("První řádek\nDruhý ☃"));
        QVERIFY(window->actSAVE->isEnabled());
        press(window->actSAVE);
        QVERIFY(!ws->editor.editing());
        const std::string saved = dir->read("site/data/1049328060.txt");
        QVERIFY(saved.starts_with(test::cp("Žluťoučký kůň &#9731;\tAuthor\tauthor@example.com\t\t")));
        QVERIFY(saved.ends_with(test::cp("\r\nPrvní řádek\r\nDruhý &#9731;")));
        QVERIFY(blog->tvPOSTS->isEnabled());
        QVERIFY(window->pgMAIN->isTabVisible(1));
        // The saved post is selected in its open month and shown as it was typed.
        QCOMPARE(selectedKey(), QStringLiteral("1049328060.txt"));
        QVERIFY(blog->tvPOSTS->currentItem()->parent()->isExpanded());
        QCOMPARE(blog->tvPOSTS->currentItem()->text(0), QStringLiteral("03.04. Žluťoučký kůň ☃"));
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Žluťoučký kůň ☃"));
        QCOMPARE(blog->memoOBSAH->toPlainText(), QStringLiteral("První řádek\nDruhý ☃"));
        QVERIFY(window->actEDIT->isEnabled());

        click("1049241600.txt");
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Older"));
        click("1049328060.txt");
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Žluťoučký kůň ☃"));
        QCOMPARE(blog->memoOBSAH->toPlainText(), QStringLiteral("První řádek\nDruhý ☃"));

        // Edited and saved again without a change, the file keeps its bytes.
        const std::string before = dir->read("site/data/1049328060.txt");
        press(window->actEDIT);
        QVERIFY(ws->editor.editing());
        QVERIFY(!blog->memoOBSAH->isReadOnly());
        press(window->actSAVE);
        QCOMPARE(dir->read("site/data/1049328060.txt"), before);
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Žluťoučký kůň ☃"));
        QCOMPARE(selectedKey(), QStringLiteral("1049328060.txt"));
    }

    // A click made the clicked post current before it selected it: the fields kept the post
    // shown before, Edit stayed grey, and Delete removed the clicked post all the same.
    void aClickShowsEditsAndDeletesTheClickedPost() {
        dir->write("site/data/1049328060.txt", "Newer\t\t\t\t\r\nnewer body");
        press(window->actREAD);
        click("1049328060.txt");
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Newer"));
        QVERIFY(window->actEDIT->isEnabled());
        click("1049241600.txt");
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Older"));
        QCOMPARE(blog->memoOBSAH->toPlainText(), QStringLiteral("old body"));
        QVERIFY(window->actEDIT->isEnabled());
        press(window->actEDIT);
        QCOMPARE(ws->editor.editedFileName, std::string("1049241600.txt"));
        QTest::mouseClick(blog->btnCLOSEPOST, Qt::LeftButton);
        QVERIFY(!ws->editor.editing());

        answers = {Answer::No};
        press(window->actDEL);
        QCOMPARE(asked.back(), std::string("Delete post?\r\n02.04.2003 00:00:00 \"Older\""));
        QVERIFY(dir->exists("site/data/1049241600.txt"));
        answers = {Answer::Yes};
        press(window->actDEL);
        QVERIFY(!dir->exists("site/data/1049241600.txt"));
        QVERIFY(dir->exists("site/data/1049328060.txt"));
        QCOMPARE(listedPosts(), QStringList{QStringLiteral("1049328060.txt")});
        // The post beside it takes its place in the list and the fields.
        QCOMPARE(selectedKey(), QStringLiteral("1049328060.txt"));
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Newer"));
    }

    // The Enter that answered "Delete post?" came back to the tree as a release alone, and
    // opened the post shown after the deletion for editing.
    void theEnterThatAnswersTheDeleteQuestionEditsNothing() {
        dir->write("site/data/1049328060.txt", "Newer\t\t\t\t\r\nnewer body");
        press(window->actREAD);
        click("1049241600.txt");
        session->host->scriptedAnswer = nullptr;  // the real question box
        test::inModal<QMessageBox>([&] { press(window->actDEL); },
                                   [](QMessageBox* box) { QTest::keyPress(box, Qt::Key_Return); });
        QTest::keyRelease(blog->tvPOSTS, Qt::Key_Return);
        QVERIFY(!dir->exists("site/data/1049241600.txt"));
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Newer"));
        QVERIFY(!ws->editor.editing());
        // Enter pressed and released in the tree opens the post.
        QTest::keyClick(blog->tvPOSTS, Qt::Key_Return);
        QVERIFY(ws->editor.editing());
        QCOMPARE(ws->editor.editedFileName, std::string("1049328060.txt"));
    }

    // The date picker writes the date as typed dates read; the post moves to its new name and
    // stays selected and shown, where it used to vanish from the fields.
    void aDateChosenInTheCalendarMovesThePostAndKeepsItShown() {
        click("1049241600.txt");
        QVERIFY(!blog->btnDATE->isEnabled());
        press(window->actEDIT);
        QTest::mouseClick(blog->btnDATE, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(blog->calendarPopup));
        QCOMPARE(blog->calDATE->selectedDate(), QDate(2003, 4, 2));
        auto* days = blog->calDATE->findChild<QTableView*>();
        QVERIFY(days != nullptr);
        QModelIndex fifteenth;
        for (int r = 2; r < days->model()->rowCount() && !fifteenth.isValid(); ++r) {
            for (int c = 1; c < days->model()->columnCount(); ++c) {  // column 0 holds week numbers
                const QModelIndex i = days->model()->index(r, c);
                if (i.data().toString() == QStringLiteral("15")) fifteenth = i;
            }
        }
        QVERIFY(fifteenth.isValid());
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(fifteenth).center());
        QVERIFY(!blog->calendarPopup->isVisible());
        QCOMPARE(blog->DateEdit1->text(), QStringLiteral("15.04.2003"));
        press(window->actSAVE);
        QVERIFY(!dir->exists("site/data/1049241600.txt"));
        QVERIFY(dir->exists("site/data/1050364800.txt"));
        QCOMPARE(selectedKey(), QStringLiteral("1050364800.txt"));
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Older"));
        QCOMPARE(blog->memoOBSAH->toPlainText(), QStringLiteral("old body"));
    }

    void theFilterNarrowsTheListByTitleCategoryOrTextAsOneTypes() {
        dir->write("site/data/1051747200.txt", test::cp("Žluťoučký kůň\t\t\tZvířata\t\r\n<p>Venku sněží.</p>"));
        dir->write("site/data/-1051833600.txt", "Draft\t\t\t\t\r\nnot yet");
        press(window->actREAD);
        const QStringList all = listedPosts();
        QCOMPARE(all.size(), 3);
        click("1049241600.txt");

        QTest::mouseClick(blog->edtFILTER, Qt::LeftButton);
        QTest::keyClicks(blog->edtFILTER, QStringLiteral("kun"));
        QCOMPARE(listedPosts(), QStringList{QStringLiteral("1051747200.txt")});
        const QTreeWidgetItem* kun = blog->itemOf(QStringLiteral("1051747200.txt"));
        QVERIFY(kun->parent()->isExpanded());
        QCOMPARE(kun->text(0), QStringLiteral("01.05. Žluťoučký kůň"));
        QVERIFY(kun->toolTip(0).startsWith(QStringLiteral("1051747200.txt\n01.05.2003 ")));
        // The shown post is no longer listed: the fields show nothing rather than a hidden post.
        QVERIFY(blog->edtNADPIS->text().isEmpty());
        QVERIFY(!window->actEDIT->isEnabled());

        const std::pair<const char*, QStringList> typed[] = {
            {"SNĚŽÍ", {QStringLiteral("1051747200.txt")}},     // the text, whatever the case
            {"zvirata", {QStringLiteral("1051747200.txt")}},   // the category
            {"not yet", {QStringLiteral("-1051833600.txt")}},  // an unpublished post
            {"nothing like this", {}},
        };
        for (const auto& [text, posts] : typed) {
            QTest::keyClick(blog->edtFILTER, Qt::Key_A, Qt::ControlModifier);
            type(blog->edtFILTER, QString::fromUtf8(text));
            QCOMPARE(listedPosts(), posts);
        }
        QTest::keyClick(blog->edtFILTER, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(blog->edtFILTER, Qt::Key_Backspace);
        QCOMPARE(listedPosts(), all);

        // Down from the filter goes to the first post it found, which shows.
        QTest::keyClicks(blog->edtFILTER, QStringLiteral("older"));
        QTest::keyClick(blog->edtFILTER, Qt::Key_Down);
        QCOMPARE(selectedKey(), QStringLiteral("1049241600.txt"));
        QCOMPARE(blog->edtNADPIS->text(), QStringLiteral("Older"));
    }

    // At about 700 pixels the date and time fields were squeezed until their digits were cut.
    void everyFieldIsReadableInASmallWindowAndTheTextsGrowInALargeOne() {
        int titleWidth = 0;
        const auto check = [&](QSize size) {
            window->resize(size);
            QTest::qWait(50);
            QApplication::processEvents();
            const QFontMetrics fm(blog->DateEdit1->font());
            for (QLineEdit* f : {blog->DateEdit1, blog->timeedit1}) {
                const int needed = fm.horizontalAdvance(f == blog->DateEdit1 ? QStringLiteral("88.88.8888")
                                                                             : QStringLiteral("88:88:88"));
                QVERIFY2(f->contentsRect().width() - 4 >= needed, qPrintable(f->objectName()));
            }
            for (QWidget* f : std::initializer_list<QWidget*>{blog->edtNADPIS, blog->cmbCATEGORY, blog->edtSEO,
                                                              blog->edtPOSTKEYWORDS, blog->edtFINDKEYWORDS,
                                                              blog->edtAUTHORPOST, blog->edtEMAILPOST}) {
                QVERIFY2(f->width() >= 8 * fm.averageCharWidth(), qPrintable(f->objectName()));
            }
            QVERIFY(blog->memoOBSAH->height() >= 100);
            titleWidth = blog->edtNADPIS->width();
        };
        check(QSize(700, 560));
        const int small = titleWidth;
        check(QSize(800, 600));
        check(QSize(1400, 900));
        QVERIFY(titleWidth > small + 500);
    }

    void wordWrapIsOnAtFirstAndTheChoiceIsRemembered() {
        QCOMPARE(blog->memoOBSAH->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QWidget* toggle = blog->tbEDITOR->widgetForAction(blog->actWORDWRAP);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(blog->memoOBSAH->lineWrapMode(), QPlainTextEdit::NoWrap);
        window->close();
        QCOMPARE(IniFile::load(dir->file("postmill.ini")).readString("Tform1", "actWORDWRAP_Checked"),
                 std::string("False"));
        close();
        open();
        QCOMPARE(blog->memoOBSAH->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(!blog->actWORDWRAP->isChecked());
    }

    void headerFieldsStayOneLine() {
        press(window->actNEW);
        blog->edtNADPIS->setText(QStringLiteral("a\tb"));
        QCOMPARE(ws->editor.fields.title, std::string("a b"));
    }

    // The editor no longer copies the post's text into the session on every key: each reader
    // must get the text as typed. A reader that used a copy of its own would write what the
    // editor held when the post was opened or read last.
    void saveAutosaveAndPreviewWriteTheTextAsTyped() {
        dir->write("site/conf/posts.html", "[<!-- %CONTENT% -->]");
        ws->settings.postsTEMPLATE = dir->file("site/conf/posts.html");
        click("1049241600.txt");
        press(window->actEDIT);
        QTest::mouseClick(blog->chkAUTOSAVE, Qt::LeftButton);
        QVERIFY(blog->autosaveTimer->isActive());
        QTest::mouseClick(blog->memoOBSAH->viewport(), Qt::LeftButton);
        QTest::keyClick(blog->memoOBSAH, Qt::Key_End, Qt::ControlModifier);

        type(blog->memoOBSAH, QStringLiteral(" č1"));
        blog->autosaveTimer->start(1);  // the next tick at once, not in a minute
        const auto backup = [this] {
            return dir->exists("site/data/_backup.sav") ? dir->read("site/data/_backup.sav") : "";
        };
        QTRY_COMPARE(backup(), test::cp("old body č1"));
        blog->autosaveTimer->stop();

        type(blog->memoOBSAH, QStringLiteral("\n2"));
        QTest::mouseClick(blog->btnPREVIEW, Qt::LeftButton);
        QCOMPARE(dir->read("site/1954512641254871.html"), test::cp("[old body č1\r\n<br />2\r\n<br />]\r\n"));

        // Save follows the text: greyed while the editor is empty.
        QTest::keyClick(blog->memoOBSAH, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(blog->memoOBSAH, Qt::Key_Delete);
        QVERIFY(!window->actSAVE->isEnabled());
        type(blog->memoOBSAH, QStringLiteral("new 3"));
        QVERIFY(window->actSAVE->isEnabled());
        press(window->actSAVE);
        QCOMPARE(dir->read("site/data/1049241600.txt"), std::string("Older\tA\tE\t\told.html\r\nnew 3"));
        QCOMPARE(blog->memoOBSAH->toPlainText(), QStringLiteral("new 3"));
    }

    void closeDiscardsAndExitAsks() {
        click("1049241600.txt");
        press(window->actEDIT);
        QTest::mouseClick(blog->memoOBSAH->viewport(), Qt::LeftButton);
        type(blog->memoOBSAH, QStringLiteral("changed"));
        QTest::keyClick(blog->memoOBSAH, Qt::Key_Escape);
        QVERIFY(!ws->editor.editing());
        QCOMPARE(dir->read("site/data/1049241600.txt"), std::string("Older\tA\tE\t\told.html\r\nold body"));
        QCOMPARE(blog->memoOBSAH->toPlainText(), QStringLiteral("old body"));

        press(window->actEDIT);
        answers = {Answer::Cancel};
        press(window->actEXIT);
        QVERIFY(window->isVisible());
        QCOMPARE(asked.back(), std::string("Post is not saved. Save now?"));
        QVERIFY(ws->editor.editing());
    }

    void closingTheWindowWithAnOpenPostAsksToo() {
        press(window->actNEW);
        type(blog->edtNADPIS, QStringLiteral("Unsaved"));
        type(blog->memoOBSAH, QStringLiteral("text"));
        answers = {Answer::Cancel};
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(asked.back(), std::string("Post is not saved. Save now?"));
        answers = {Answer::Yes};
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(ws->index.files().size(), 2u);  // saved, then the window closed
    }
};

QTEST_MAIN(BlogPageTest)
#include "blogpage_test.moc"
