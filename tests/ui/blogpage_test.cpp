#include "blogpage.h"

#include "support/testworkspace.h"
#include "uisupport.h"

#include "session/workspace.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace pm;

// The editing of posts on the "Blog" tab, through the real widgets and files.
class BlogPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<test::WindowSession> session;
    Workspace* ws = nullptr;
    ui::MainWindow* window = nullptr;
    std::vector<std::string> asked;
    std::deque<Answer> answers;

    void type(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(w, Qt::Key_Return);
            } else {
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }
    QTreeWidgetItem* postItem(const QString& name) {
        QTreeWidget* tree = window->blog->tvPOSTS;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) {
                if (tree->topLevelItem(i)->child(j)->text(0) == name) return tree->topLevelItem(i)->child(j);
            }
        }
        return nullptr;
    }

private slots:
    void init() {
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", "[Tform1]\r\n");
        dir->write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir->file("site") + "\r\npathDATA_Text=" +
                                        dir->file("site/data") + "\r\npathIMG_Text=" + dir->file("site/img") + "\r\n");
        dir->write("site/data/1049241600.txt", "Older\tA\tE\t\told.html\r\nold body");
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
        QVERIFY(session->show());
        QApplication::setActiveWindow(window);
        QCOMPARE(ws->project.name, std::string("blog"));
    }
    void cleanup() {
        window = nullptr;
        ws = nullptr;
        session.reset();
        dir.reset();
    }

    void newTypeSaveEditSave() {
        ui::BlogPage* b = window->blog;
        QVERIFY(b->edtNADPIS->isReadOnly());
        window->actNEW->trigger();
        QVERIFY(ws->editor.editing());
        QVERIFY(!b->tvPOSTS->isEnabled());
        QVERIFY(!window->pgMAIN->isTabVisible(1));
        QVERIFY(!window->actGENERATE->isEnabled());
        b->DateEdit1->setText(QStringLiteral("03.04.2003"));
        b->timeedit1->setText(QStringLiteral("00:01:00"));
        type(b->edtNADPIS, QStringLiteral("Žluťoučký kůň"));
        QCOMPARE(b->edtSEO->text(), QStringLiteral("zlutoucky-kun.html"));
        type(b->memoOBSAH, QStringLiteral("První řádek\nDruhý ☃"));
        QVERIFY(window->actSAVE->isEnabled());
        window->actSAVE->trigger();
        QVERIFY(!ws->editor.editing());
        QCOMPARE(
            dir->read("site/data/1049328060.txt"),
            test::cp(
                "Žluťoučký kůň\tAuthor\tauthor@example.com\t\tzlutoucky-kun.html\r\nPrvní řádek\r\nDruhý &#9731;"));
        QVERIFY(b->tvPOSTS->isEnabled());
        QVERIFY(window->pgMAIN->isTabVisible(1));

        // Edit it again: the text shows in Unicode and comes back byte for byte.
        QTreeWidgetItem* item = postItem(QStringLiteral("1049328060.txt"));
        QVERIFY(item != nullptr);
        b->tvPOSTS->setCurrentItem(item);
        QCOMPARE(b->edtNADPIS->text(), QStringLiteral("Žluťoučký kůň"));
        QVERIFY(window->actEDIT->isEnabled());
        window->actEDIT->trigger();
        QVERIFY(ws->editor.editing());
        QVERIFY(!b->memoOBSAH->isReadOnly());
        const std::string before = dir->read("site/data/1049328060.txt");
        window->actSAVE->trigger();
        QCOMPARE(dir->read("site/data/1049328060.txt"), before);
        QCOMPARE(b->edtNADPIS->text(), QStringLiteral("Žluťoučký kůň"));  // still shown: no Read ran
    }

    void headerFieldsStayOneLine() {
        window->actNEW->trigger();
        ui::BlogPage* b = window->blog;
        b->edtNADPIS->setText(QStringLiteral("a\tb"));
        QCOMPARE(ws->editor.fields.title, std::string("a b"));
    }

    void closeDiscardsAndExitAsks() {
        ui::BlogPage* b = window->blog;
        b->tvPOSTS->setCurrentItem(postItem(QStringLiteral("1049241600.txt")));
        window->actEDIT->trigger();
        type(b->memoOBSAH, QStringLiteral("changed"));
        window->actCLOSEPOST->trigger();
        QVERIFY(!ws->editor.editing());
        QCOMPARE(dir->read("site/data/1049241600.txt"), std::string("Older\tA\tE\t\told.html\r\nold body"));

        window->actEDIT->trigger();
        answers = {Answer::Cancel};
        window->actEXIT->trigger();
        QVERIFY(window->isVisible());
        QCOMPARE(asked.back(), std::string("Post is not saved. Save now?"));
        QVERIFY(ws->editor.editing());
    }

    void closingTheWindowWithAnOpenPostAsksToo() {
        window->actNEW->trigger();
        type(window->blog->edtNADPIS, QStringLiteral("Unsaved"));
        type(window->blog->memoOBSAH, QStringLiteral("text"));
        answers = {Answer::Cancel};
        window->close();
        QVERIFY(window->isVisible());
        QCOMPARE(asked.back(), std::string("Post is not saved. Save now?"));
        answers = {Answer::Yes};
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(ws->index.files().size(), 2u);  // saved, then the window closed
    }

    void deleteAsksAndRemovesTheFile() {
        window->blog->tvPOSTS->setCurrentItem(postItem(QStringLiteral("1049241600.txt")));
        answers = {Answer::Yes};
        window->actDEL->trigger();
        QCOMPARE(asked.back(), std::string("Delete post?"));
        QVERIFY(!dir->exists("site/data/1049241600.txt"));
        QVERIFY(postItem(QStringLiteral("1049241600.txt")) == nullptr);
    }
};

QTEST_MAIN(BlogPageTest)
#include "blogpage_test.moc"
