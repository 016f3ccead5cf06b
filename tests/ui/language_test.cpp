/*
 * Checks how language files change the texts of windows: the key rules on a small window built by
 * hand, switching on the real main window, and completeness of the two supplied files over ten
 * windows. Most checks rest on ui::languageTexts, which lists a window's texts with their keys;
 * textsOf turns the list into a map that can be compared before and after a change. An object name
 * is both the section of a window and a part of its keys, so renaming a widget breaks its
 * translation. Error reports and status lines are checked along the way.
 */
#include "language.h"

#include "aboutbox.h"
#include "commentsdialog.h"
#include "guard.h"
#include "imagedialog.h"
#include "linkdialog.h"
#include "mainwindow.h"
#include "projectpage.h"
#include "sendplandialog.h"
#include "sitecheckdialog.h"
#include "support/testworkspace.h"
#include "tagsdialog.h"
#include "templateeditor.h"
#include "textconv.h"
#include "uisupport.h"
#include "widgets.h"

#include "session/session.h"
#include "session/workspace.h"

#include "publish/comments.h"
#include "publish/readback.h"
#include "publish/send.h"

#include "generator/generation.h"

#include "posts/editor.h"

#include "project/appsettings.h"
#include "project/wizard.h"

#include "base/inifile.h"
#include "base/text.h"
#include "base/version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>
#include <set>

using namespace pm;

namespace {

// The folder with czech.ini and slovak.ini, compiled in so that the tests read the supplied files
// themselves.
const std::string kData = POSTMILL_SOURCE_DATA;

// A window with one component of every kind a language file addresses, and a dialog below it
// that is not its component.
struct SmallWindow {
    // Only the window is held by value. The pointers below refer to objects that belong to it
    // through Qt's parent chain, so they are valid exactly as long as this struct lives.
    QMainWindow window;
    QAction* actREAD;
    QAction* actCLOSE;
    QMenu* mnuBLOG;
    QToolBar* tbMAIN;
    QLabel* lblA;
    QCheckBox* chkA;
    QLineEdit* edtA;
    QPlainTextEdit* memoA;
    ui::RadioGroup* rgA;
    QComboBox* cmbA;
    QTabWidget* pgA;
    // Carries the same object name as lblA above, but sits in another window, so a search by name
    // alone would confuse the two.
    QLabel* childLabel;

    SmallWindow() {
        // The object names set from here on are what a key addresses: the label below answers to
        // frmTEST.lblA.Caption.
        window.setObjectName(QStringLiteral("frmTEST"));
        window.setWindowTitle(QStringLiteral("Test"));
        actREAD = new QAction(QStringLiteral("&Read"), &window);
        actREAD->setObjectName(QStringLiteral("actREAD"));
        // Tool tip and status tip start out equal, because a single Hint key is expected to change
        // both.
        actREAD->setToolTip(QStringLiteral("Read list of posts"));
        actREAD->setStatusTip(QStringLiteral("Read list of posts"));
        // Qt shows the part behind the tab as the shortcut in a menu; a translated caption has to
        // leave it in place.
        actCLOSE = new QAction(QStringLiteral("Close post\tEsc"), &window);
        actCLOSE->setObjectName(QStringLiteral("actCLOSE"));
        mnuBLOG = window.menuBar()->addMenu(QStringLiteral("&Blog"));
        mnuBLOG->setObjectName(QStringLiteral("mnuBLOG"));
        // actREAD is in the menu and also on the toolbar below, so one action has two places where
        // its text shows.
        mnuBLOG->addActions({actREAD, actCLOSE});
        tbMAIN = window.addToolBar(QStringLiteral("Commands"));
        tbMAIN->setObjectName(QStringLiteral("tbMAIN"));
        tbMAIN->addAction(actREAD);

        auto* central = new QWidget;
        auto* v = new QVBoxLayout(central);
        lblA = new QLabel(QStringLiteral("Label"));
        lblA->setObjectName(QStringLiteral("lblA"));
        chkA = new QCheckBox(QStringLiteral("Check"));
        chkA->setObjectName(QStringLiteral("chkA"));
        edtA = new QLineEdit(QStringLiteral("typed text"));
        edtA->setObjectName(QStringLiteral("edtA"));
        // Four lines give the valid indexes 0 to 3; index 4 is used below as one that does not
        // exist.
        memoA = new QPlainTextEdit(QStringLiteral("one\ntwo\nthree\nfour"));
        memoA->setObjectName(QStringLiteral("memoA"));
        rgA = new ui::RadioGroup(QStringLiteral("rgA"), QStringLiteral("Paragraphs"),
                                 {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        cmbA = new QComboBox;
        cmbA->setObjectName(QStringLiteral("cmbA"));
        cmbA->addItems({QStringLiteral("left"), QStringLiteral("right")});
        pgA = new QTabWidget;
        pgA->setObjectName(QStringLiteral("pgA"));
        auto* page = new QWidget;
        // A tab's caption is addressed by the name of its page, tabA, and not by that of the tab
        // widget.
        page->setObjectName(QStringLiteral("tabA"));
        pgA->addTab(page, QStringLiteral("Main"));
        // Adding a widget to the layout gives it a parent, which takes over its deletion. The
        // explicit list type is needed because the pointers have different classes.
        for (QWidget* w : std::initializer_list<QWidget*>{lblA, chkA, edtA, memoA, rgA, cmbA, pgA}) v->addWidget(w);
        window.setCentralWidget(central);

        // A dialog is a window of its own although it is a child in the object tree; that makes it
        // the test case for texts that must not be touched.
        auto* child = new QDialog(&window);
        child->setObjectName(QStringLiteral("frmCHILD"));
        childLabel = new QLabel(QStringLiteral("Child"), child);
        childLabel->setObjectName(QStringLiteral("lblA"));
    }

    QStringList memoLines() const {
        QStringList out;
        // Each line of the memo is one text block, so an emptied line still appears as an empty
        // string and the count stays right.
        for (QTextBlock b = memoA->document()->begin(); b.isValid(); b = b.next()) out << b.text();
        return out;
    }
    // The toolbar makes its own QToolButton for an action and takes the text without the "&"
    // mnemonic, which is why this differs from the menu text.
    QString toolbarText() const { return qobject_cast<QToolButton*>(tbMAIN->widgetForAction(actREAD))->text(); }
};

// A language file written to disk and loaded back, as the program reads it.
IniFile fileOf(const test::TempDir& dir, const std::string& bytes) {
    // Each call overwrites the same file, which is fine because the file has been loaded by the
    // time this returns. The bytes are meant as Windows-1250: \xE8 comes out as č.
    return IniFile::load(dir.write("lang.ini", bytes));
}

// Should two texts share a key, the later one wins in the map.
std::map<std::string, QString> textsOf(QWidget* window) {
    std::map<std::string, QString> out;
    for (const auto& t : ui::languageTexts(window)) out[t.key] = t.text;
    return out;
}

// The main window with its real home; the data folder is the source tree's.
struct Session : test::WindowSession {
    Session(const std::string& home, std::vector<std::string> dataDirs) : WindowSession(home) {
        // Set before open(), so that the window is opened with the given folders; an empty list
        // leaves it without supplied language files.
        ws.home.dataDirs = std::move(dataDirs);
        open();
        window->wizard = [](QWidget*, Workspace&, std::string*) { return false; };
    }
    QStringList gridTitles() const {
        QStringList out;
        // The column titles need a check of their own because textsOf does not show them: with a
        // missing language file they change while the map stays the same.
        for (int i = 0; i < 3; ++i) out << window->project->gridLINKS->horizontalHeaderItem(i)->text();
        return out;
    }
};

QString fromFile(const std::string& file, const std::string& section, const std::string& key) {
    // Taking the expected text from the supplied file lets a translation be reworded without
    // breaking the tests.
    return ui::toQ(IniFile::load(kData + "/" + file).readString(section, key));
}

// Texts that read the same in every language: markup, code names, the product's name.
const QSet<QString> kNeutral = {
    QStringLiteral("<p>"),
    QStringLiteral("<br />"),
    QStringLiteral("<div>"),
    QStringLiteral("<p></p>"),
    QStringLiteral("windows-1250"),
    QStringLiteral("iso-8859-2"),
    QStringLiteral("UTF-8"),
    QStringLiteral("DIV"),
    QStringLiteral("DIV ID"),
    QStringLiteral("DIV CLASS"),
    QStringLiteral("<b>Postmill</b>"),
    QStringLiteral("Postmill"),
    QStringLiteral("x"),
};

bool needsTranslation(const ui::LanguageText& t) {
    // A text without any letter, such as "?" or a number, needs no translation. The neutral texts
    // are compared as a whole, so "DIV" is exempt but a sentence containing it is not.
    bool letters = false;
    for (const QChar c : t.text) letters = letters || c.isLetter();
    // The main window's title is built from the version and the open project.
    return letters && !kNeutral.contains(t.text) && t.key != "form1.Caption";
}

}  // namespace

// The language files over real windows: the key rules, the Language menu's command and the
// dialogs that follow it, and both supplied files covering every window.
class LanguageTest : public QObject {
    Q_OBJECT

    QStringList reported_;

    // Every window a language file covers, created as the program creates it; each is listed
    // and destroyed before the next one is made.
    void forEachWindow(const std::function<void(QWidget*)>& visit) {
        test::TempDir dir;
        // The template must be on disk before the template editor below opens it.
        const std::string templateFile = dir.write("conf/t.html", "<html></html>\r\n");
        {
            // Without data folders and without a stored language choice the texts listed here are
            // the built-in English ones.
            Session s(dir.path(), {});
            visit(s.window.get());
        }
        Workspace ws;
        ws.home.home = dir.path();
        {
            ui::AboutBox box(VersionInfo{});
            visit(&box);
        }
        {
            ui::TagsDialog tags(ws);
            visit(&tags);
        }
        {
            ui::LinkDialog link(QString{});
            visit(&link);
        }
        {
            ui::ImageDialog image(ws);
            // The object name picks the section in the language file, so another name would send
            // the lookup to the wrong section.
            QCOMPARE(image.objectName(), QStringLiteral("frmIMG"));
            visit(&image);
        }
        {
            auto editor = ui::TemplateEditor::open(nullptr, ws, templateFile);
            visit(editor.get());
        }
        {
            ui::CommentsDialog comments(ws, CommentsView{}, QFont());
            visit(&comments);
        }
        {
            // All four buttons are requested so that the caption of each one is listed.
            const auto box =
                ui::makeMessageBox(nullptr, QMessageBox::Question, QStringLiteral("?"),
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
            visit(box.get());
        }
        {
            ui::SiteCheckDialog check(ws, SiteCheckResult{});
            visit(&check);
        }
        {
            ui::SendPlanDialog plan(ws, TransferPlan{}, 100);
            visit(&plan);
        }
    }

private slots:
    void captionHintAndItemKeys_changeWhatTheyNameAndNothingElse() {
        test::TempDir dir;
        SmallWindow w;
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));

        // One key for an action: its menu item and its toolbar button change, nothing else.
        const auto before = textsOf(&w.window);
        // Section and key are written in another case than the object names on purpose: names are
        // matched without regard to case.
        ui::ApplyLanguage(&w.window, fileOf(dir, "[FRMTEST]\r\nfrmtest.ACTREAD.caption=&Na\xE8\xEDst\r\n"));
        QCOMPARE(w.mnuBLOG->actions().front()->text(), QStringLiteral("&Načíst"));
        // The same caption appears on the toolbar button without the mnemonic's "&".
        QCOMPARE(w.toolbarText(), QStringLiteral("Načíst"));
        auto after = textsOf(&w.window);
        QCOMPARE(after.at("frmTEST.actREAD.Caption"), QStringLiteral("&Načíst"));
        // Putting the one changed entry back makes the maps equal only if nothing else has
        // changed.
        after["frmTEST.actREAD.Caption"] = before.at("frmTEST.actREAD.Caption");
        QVERIFY(after == before);

        // One line for each kind of component and for each rule. A hex escape swallows all hex
        // digits that follow it, so "da" stands in a literal of its own after \xEC, and the e
        // after \xF8 is written as \x65.
        ui::ApplyLanguage(&w.window, fileOf(dir,
                                            "[frmTEST]\r\n"
                                            "frmTEST.Caption=Zkou\x9Aka\r\n"
                                            "frmTEST.actREAD.Hint=Na\xE8te seznam\r\n"
                                            "frmTEST.actCLOSE.Caption=Zav\xF8\xEDt\r\n"
                                            "frmTEST.mnuBLOG.Caption=&Blog CZ\r\n"
                                            "frmTEST.tbMAIN.Caption=P\xF8\xEDkazy\r\n"
                                            "frmTEST.lblA.Caption=\x8At\xEDtek\r\n"
                                            "frmTEST.lblA.Hint=N\xE1pov\xEC"
                                            "da\r\n"
                                            "frmTEST.chkA.Caption=\r\n"               // empty: kept
                                            "frmTEST.edtA.Caption=not a caption\r\n"  // a line edit has no caption
                                            "frmTEST.rgA.Caption=Odstavce\r\n"
                                            "frmTEST.rgA.items[0]=\r\n"  // empty: kept
                                            "frmTEST.rgA.items[2]=t\xF8\x65t\xED\r\n"
                                            "frmTEST.rgA.items[3]=no such item\r\n"
                                            "frmTEST.cmbA.items[1]=vpravo\r\n"
                                            "frmTEST.tabA.Caption=Hlavn\xED\r\n"
                                            "frmTEST.lblMISSING.Caption=nobody\r\n"
                                            "frmCHILD.lblA.Caption=not this window's\r\n"));
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Zkouška"));
        QCOMPARE(w.actREAD->toolTip(), QStringLiteral("Načte seznam"));
        QCOMPARE(w.actREAD->statusTip(), QStringLiteral("Načte seznam"));
        QCOMPARE(w.actCLOSE->text(), QStringLiteral("Zavřít\tEsc"));  // the shown shortcut stays
        QCOMPARE(w.mnuBLOG->title(), QStringLiteral("&Blog CZ"));
        QCOMPARE(w.tbMAIN->windowTitle(), QStringLiteral("Příkazy"));
        QCOMPARE(w.lblA->text(), QStringLiteral("Štítek"));
        QCOMPARE(w.lblA->toolTip(), QStringLiteral("Nápověda"));
        QCOMPARE(w.chkA->text(), QStringLiteral("Check"));
        QCOMPARE(w.edtA->text(), QStringLiteral("typed text"));
        QCOMPARE(w.rgA->title(), QStringLiteral("Odstavce"));
        // items[3] lies past the end: it is ignored and does not add a fourth choice.
        QCOMPARE(w.rgA->count(), 3);
        QCOMPARE(w.rgA->itemText(0), QStringLiteral("first"));
        QCOMPARE(w.rgA->itemText(1), QStringLiteral("second"));
        QCOMPARE(w.rgA->itemText(2), QStringLiteral("třetí"));
        QCOMPARE(w.cmbA->count(), 2);
        QCOMPARE(w.cmbA->itemText(1), QStringLiteral("vpravo"));
        QCOMPARE(w.pgA->tabText(0), QStringLiteral("Hlavní"));
        // This label keeps its text twice over: the frmCHILD key is not meant for this window, and
        // frmTEST.lblA must not reach a label of the same name inside the dialog.
        QCOMPARE(w.childLabel->text(), QStringLiteral("Child"));
    }

    // Memo lines follow another rule than captions: an empty value clears the line, where an empty
    // caption is ignored. To leave a line alone the file says fsdef or omits the key.
    void memoLines_emptyValueClears_missingKeyOrFsdefLeaves() {
        test::TempDir dir;
        SmallWindow w;
        ui::ApplyLanguage(&w.window, fileOf(dir,
                                            "[frmTEST]\r\n"
                                            "frmTEST.memoA.lines[0]=\r\n"
                                            "frmTEST.memoA.lines[1]=fsdef\r\n"
                                            "frmTEST.memoA.lines[3]=  \xE8tvrt\xFD  \r\n"
                                            "frmTEST.memoA.lines[4]=no such line\r\n"));
        QCOMPARE(w.memoLines(),
                 (QStringList{QString(), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("čtvrtý")}));
    }

    void damagedFile_appliesWhatCanBeReadAndNeverCrashes() {
        test::TempDir dir;
        SmallWindow w;
        // An array is used because the data contains zero bytes, which would end an ordinary C
        // string early.
        const char raw[] =
            "\x00\x01\x02 binary \xFF\xFE\x00\x9F\r\n"
            "[frmTEST\r\n"  // unterminated: names the rest of the line
            "frmTEST.lblA.Caption=\x8At\xEDtek\r\n"
            "\x89PNG\x1A\x00=\x00\xFF\r\n"
            "=no key\r\n"
            "frmTEST.memoA.lines[1]=\x81\x83\x00\x98\r"
            "frmTEST.rgA.items[1]=druh\xFD\n"
            "[other\r\n"
            "frmTEST.cmbA.items[0]=not in this section\r\n"
            "frmTEST.chkA.Capt";
        // The length is given explicitly: sizeof counts the terminating zero as well, so 1 is
        // taken off, while the zeros inside the data are kept.
        const std::string damaged(raw, sizeof raw - 1);
        ui::ApplyLanguage(&w.window, fileOf(dir, damaged));
        // The section header without its bracket still opens the section, so the key after it
        // takes effect.
        QCOMPARE(w.lblA->text(), QStringLiteral("Štítek"));
        // The line before this key ends in a lone CR and the key's own line in a lone LF; either
        // one ends a line.
        QCOMPARE(w.rgA->itemText(1), QStringLiteral("druhý"));
        // The section a key stands in counts, not only its prefix: this one begins with frmTEST
        // but stands under "[other".
        QCOMPARE(w.cmbA->itemText(0), QStringLiteral("left"));
        // The file breaks off in the middle of this key, before any "=", so there is nothing to
        // apply.
        QCOMPARE(w.chkA->text(), QStringLiteral("Check"));
        const QStringList lines = w.memoLines();
        QCOMPARE(lines.size(), 4);
        // The value consists of bytes with no sure meaning as text, so the test asks only that the
        // line has changed while its neighbours and the number of lines have not.
        QVERIFY(lines[1] != QStringLiteral("two"));
        QCOMPARE(lines[0], QStringLiteral("one"));
        QCOMPARE(lines[3], QStringLiteral("four"));

        // Pure noise and an empty file change nothing.
        const auto before = textsOf(&w.window);
        std::string noise;
        // 7919 is odd, so each run of 256 steps produces every byte value once, starting with 13,
        // 252, 235. The noise is the same in each run, which makes a failure repeatable.
        for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 256);
        ui::ApplyLanguage(&w.window, fileOf(dir, noise));
        ui::ApplyLanguage(&w.window, IniFile());
        QVERIFY(textsOf(&w.window) == before);
    }

    // Regression: English after Czech left the window in Czech until a restart, and at the first
    // start no language was ticked.
    void languageMenu_switchesAtOnceInEveryDirection_andTicksTheLanguageShown() {
        test::TempDir dir;
        Session s(dir.path(), {kData});  // the first start: no postmill.ini
        QVERIFY(s.show());
        ui::MainWindow& w = *s.window;
        // Joins the names of all ticked items, so two ticks at once show up as "English1,czech1"
        // and none as an empty string.
        auto ticked = [&] {
            QStringList t;
            for (QAction* a : {w.English1, w.czech1, w.slovak1}) {
                if (a->isChecked()) t << a->objectName();
            }
            return t.join(QLatin1Char(','));
        };
        // Walks through the Options and Language menus as a user does, instead of triggering the
        // action directly.
        auto choose = [&](QAction* item) { test::clickMenu(w.menuBar(), {w.Options1, w.Language1}, item); };
        QCOMPARE(ticked(), QStringLiteral("English1"));
        // The reference for the way back: after returning to English, each text must equal this
        // map again.
        const auto english = textsOf(&w);

        choose(w.czech1);
        QCOMPARE(ticked(), QStringLiteral("czech1"));
        // The three flags exclude one another; the choice has to set one and clear the other two.
        QVERIFY(s.ws.app.czech1 && !s.ws.app.English1 && !s.ws.app.slovak1);
        QCOMPARE(s.ws.app.lblLANGUAGE, std::string("czech.ini"));
        const QString czechRead = fromFile("czech.ini", "form1", "form1.actREAD.Caption");
        QCOMPARE(w.actREAD->text(), czechRead);
        QCOMPARE(qobject_cast<QToolButton*>(w.ToolBar1->widgetForAction(w.actREAD))->text(),
                 QString(czechRead).remove(QLatin1Char('&')));
        // These titles are spelt out here because they do not come from the language file.
        QCOMPARE(s.gridTitles(),
                 (QStringList{QStringLiteral("Nadpis"), QStringLiteral("Zdroj; datum"), QStringLiteral("URL")}));
        {
            // A new dialog is created with its English texts, and applyActiveLanguage then
            // translates it. Leaving out that call would leave the dialog in English.
            ui::LinkDialog link(QString{}, &w);
            ui::applyActiveLanguage(&link, s.ws);
            QCOMPARE(link.windowTitle(), fromFile("czech.ini", "frmLINK", "frmLINK.Caption"));
        }

        choose(w.English1);
        QCOMPARE(ticked(), QStringLiteral("English1"));
        // English has no file: an empty name is what stands for it in the settings.
        QCOMPARE(s.ws.app.lblLANGUAGE, std::string());
        QVERIFY(textsOf(&w) == english);
        QCOMPARE(s.gridTitles(),
                 (QStringList{QStringLiteral("Title"), QStringLiteral("Source; Date"), QStringLiteral("URL")}));
        {
            ui::LinkDialog link(QString{}, &w);
            ui::applyActiveLanguage(&link, s.ws);
            QCOMPARE(link.windowTitle(), QStringLiteral("Insert link"));
        }

        // Slovak after Czech: every text is Slovak where the Slovak file has one, English elsewhere,
        // and nothing Czech is left over.
        choose(w.czech1);
        choose(w.slovak1);
        // A checkable item could lose its tick when clicked again, which would leave no language
        // chosen.
        choose(w.slovak1);  // a click on the ticked item keeps it
        QCOMPARE(ticked(), QStringLiteral("slovak1"));
        const IniFile slovak = IniFile::load(kData + "/slovak.ini");
        const auto shown = textsOf(&w);
        QCOMPARE(shown.size(), english.size());
        for (const auto& [key, text] : shown) {
            const std::string value = slovak.readString("form1", key);
            // Where the Slovak value is empty the English text is expected; a Czech text left from
            // the switch before would match neither.
            QCOMPARE(text, value.empty() ? english.at(key) : ui::toQ(value));
        }
        QCOMPARE(s.gridTitles().at(1), QStringLiteral("Zdroj; dátum"));
        ui::AboutBox about(s.ws.version, &w);
        ui::applyActiveLanguage(&about, s.ws);
        QCOMPARE(about.windowTitle(), fromFile("slovak.ini", "AboutBox", "AboutBox.Caption"));
    }

    // The questions of the core and their Yes/No/Cancel follow the chosen language; in English the
    // few questions the program asks in Czech come in English too.
    void messageBoxes_speakTheChosenLanguage() {
        test::TempDir dir;
        Session s(dir.path(), {kData});
        QVERIFY(s.show());
        // The session's own host is scripted; this one shows real boxes, whose text and buttons
        // can be inspected.
        ui::QtHost host(s.window.get());  // real message boxes
        auto ask = [&](const std::string& text, const std::function<void(QMessageBox*)>& drive) {
            // Starts as Yes, so that the No expected below can only come from the button that was
            // clicked.
            Answer a = Answer::Yes;
            test::inModal<QMessageBox>([&] { a = host.ask(text, Buttons::YesNoCancel); }, drive);
            return a;
        };

        ui::applyLanguageChoice(*s.window, s.ws, ui::Language::Czech);
        // Only the question has a translation; the line naming the post passes through unchanged.
        // The CRLF between them reaches the box as a plain line feed.
        const Answer a = ask(std::string(kDeleteQuestion) + "\r\n12.05.2024 Jaro", [](QMessageBox* box) {
            QCOMPARE(box->text(),
                     fromFile("czech.ini", "Messages", "Delete post?") + QStringLiteral("\n12.05.2024 Jaro"));
            auto* no = box->findChild<QPushButton*>(QStringLiteral("btnNO"));
            QVERIFY(no != nullptr);
            QCOMPARE(no->text(), fromFile("czech.ini", "frmMESSAGE", "frmMESSAGE.btnNO.Caption"));
            QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("btnCANCEL"))->text(),
                     fromFile("czech.ini", "frmMESSAGE", "frmMESSAGE.btnCANCEL.Caption"));
            // The box is modal, so ask() returns only after a button has been pressed.
            QTest::mouseClick(no, Qt::LeftButton);
        });
        QCOMPARE(a, Answer::No);

        ui::applyLanguageChoice(*s.window, s.ws, ui::Language::English);
        ask(std::string(kGenerateQuestion), [](QMessageBox* box) {
            QCOMPARE(box->text(), QStringLiteral("Generate all files?"));
            QCOMPARE(box->findChild<QPushButton*>(QStringLiteral("btnYES"))->text(), QStringLiteral("&Yes"));
        });
        // The project's name is put into the text, so the English wording has to be found for a
        // question with a variable part, and the name carried over into it.
        ask(overwriteProjectQuestion("Weblog"), [](QMessageBox* box) {
            QCOMPARE(box->text(), QStringLiteral("Project \"Weblog\" already exists.\nDo you want to replace its file "
                                                 "with the settings of the new weblog?"));
        });
    }

    // A status line of the core reads in the chosen language too, also one shown before the choice.
    void statusLine_followsTheLanguage() {
        test::TempDir dir;
        Session s(dir.path(), {kData});
        QVERIFY(s.show());
        // Set while the window is still in English, so the choice that follows has to translate a
        // line already on show.
        s.ws.status.set("Upload failure");
        ui::applyLanguageChoice(*s.window, s.ws, ui::Language::Slovak);
        QCOMPARE(s.window->StatusBar1->currentMessage(), fromFile("slovak.ini", "Messages", "Upload failure"));
        s.ws.status.set("Count of notes: 12");
        // The file keeps the message as a pattern with %s; the 12 is matched against it and put
        // into the Slovak text.
        QCOMPARE(s.window->StatusBar1->currentMessage(), fromFile("slovak.ini", "Messages", "Count of notes: %s")
                                                             .replace(QStringLiteral("%s"), QStringLiteral("12")));
        ui::applyLanguageChoice(*s.window, s.ws, ui::Language::English);
        // Switching back needs the original English line, so the translation must not replace the
        // text held by the status.
        QCOMPARE(s.window->StatusBar1->currentMessage(), QStringLiteral("Count of notes: 12"));
    }

    void missingLanguageFile_choiceRememberedAndGridTitlesChange() {
        test::TempDir dir;
        // The folder does not exist, so no language file can be found in it.
        Session s(dir.path(), {dir.file("nowhere")});
        QVERIFY(s.show());
        const auto before = textsOf(s.window.get());
        ui::applyLanguageChoice(*s.window, s.ws, ui::Language::Slovak);
        QVERIFY(s.window->slovak1->isChecked());
        QCOMPARE(s.ws.app.lblLANGUAGE, std::string("slovak.ini"));
        // Without a file no text changes, yet the choice is ticked and stored, and the grid titles
        // below still follow it.
        QVERIFY(textsOf(s.window.get()) == before);
        QCOMPARE(s.gridTitles().at(1), QStringLiteral("Zdroj; dátum"));
        ui::LinkDialog link(QString{});
        ui::applyActiveLanguage(&link, s.ws);
        QCOMPARE(link.windowTitle(), QStringLiteral("Insert link"));
    }

    // Regression: a language file that was there but could not be read translated nothing without
    // a word.
    void unreadableLanguageFile_isReportedTextsStayAndChoiceRemembered() {
        test::TempDir dir;
        // Placed in the home folder under the name of a supplied file, so that two candidates
        // exist and only the first cannot be read.
        const std::string file = dir.unreadable("czech.ini");
        // The list belongs to the test object, so it is still there if the reporter is called
        // after this method has ended.
        ui::setErrorReporter([this](QWidget*, const QString& text) { reported_ << text; });
        reported_.clear();
        Session s(dir.path(), {kData});
        QVERIFY(s.show());
        const auto before = textsOf(s.window.get());
        s.window->czech1->trigger();
        // The home's file is the one read; the installed one does not silently stand in for it.
        const QString message = ui::toQ("Cannot read file \"" + file + "\". Input/output error");
        // Exactly one message for one choice, naming the file and the reason.
        QCOMPARE(reported_, QStringList{message});
        QVERIFY(s.window->czech1->isChecked());
        QCOMPARE(s.ws.app.lblLANGUAGE, std::string("czech.ini"));
        QVERIFY(textsOf(s.window.get()) == before);
        QCOMPARE(s.gridTitles().at(0), QStringLiteral("Nadpis"));
        ui::LinkDialog link(QString{});
        ui::applyActiveLanguage(&link, s.ws);
        QCOMPARE(link.windowTitle(), QStringLiteral("Insert link"));
        // Translating another window reads the file again and reports again, so the failure is not
        // silenced after the first time.
        QCOMPARE(reported_, (QStringList{message, message}));
    }

    void startUp_runsTheStoredLanguageOnlyForItsExactFileName_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expectedFile");
        QTest::newRow("slovak") << QStringLiteral("slovak.ini") << QStringLiteral("slovak.ini");
        QTest::newRow("czech") << QStringLiteral("czech.ini") << QStringLiteral("czech.ini");
        // Unlike the names inside a language file, the stored file name is compared with regard to
        // case.
        QTest::newRow("other case stays English") << QStringLiteral("Czech.ini") << QString();
        QTest::newRow("empty stays English") << QString() << QString();
    }
    void startUp_runsTheStoredLanguageOnlyForItsExactFileName() {
        QFETCH(QString, stored);
        QFETCH(QString, expectedFile);
        test::TempDir dir;
        const bool slovak = stored == QStringLiteral("slovak.ini");
        // For czech.ini the file says English1_Checked=True as well, so that row also shows that
        // the stored file name wins over a contradicting tick.
        dir.write("postmill.ini", "[Tform1]\r\nlblLANGUAGE_Caption=" + stored.toStdString() +
                                      "\r\nslovak1_Checked=" + (slovak ? "True" : "False") +
                                      "\r\nEnglish1_Checked=" + (slovak ? "False" : "True") + "\r\n");
        Session s(dir.path(), {kData});
        QVERIFY(s.show());
        readAppSettings(IniFile::load(dir.file("postmill.ini")), s.ws.app);
        // The settings must be read first, since restoreLanguage gets nothing but the window and
        // the workspace that holds them.
        ui::restoreLanguage(*s.window, s.ws);
        const QString read = expectedFile.isEmpty()
                                 ? QStringLiteral("&Read")
                                 : fromFile(expectedFile.toStdString(), "form1", "form1.actREAD.Caption");
        QCOMPARE(s.window->actREAD->text(), read);
        QCOMPARE(s.window->slovak1->isChecked(), slovak);
        // English is ticked only when no file name was recognised, which covers the empty name and
        // the one in another case.
        QCOMPARE(s.window->English1->isChecked(), !slovak && expectedFile.isEmpty());
    }

    // The dump of what is missing doubles as the list of keys to write: key=English text.
    void bothFiles_translateEveryTextOfEveryWindow() {
        for (const char* name : {"czech.ini", "slovak.ini"}) {
            const IniFile file = IniFile::load(kData + "/" + name);
            QStringList missing;
            int windows = 0;
            forEachWindow([&](QWidget* window) {
                ++windows;
                // The window's object name is the section in which its keys are looked up.
                const std::string section = ui::fromQ(window->objectName());
                for (const auto& t : ui::languageTexts(window)) {
                    // An empty value counts as missing, because an empty caption is ignored and
                    // the English text would stay.
                    if (needsTranslation(t) && file.readString(section, t.key).empty()) {
                        missing << QString::fromStdString(t.key) + QLatin1Char('=') + t.text;
                    }
                }
            });
            // A check that fails inside forEachWindow ends only that helper, not this test; the
            // count makes sure that the walk got to its end.
            QCOMPARE(windows, 10);
            // Printed before the check, since a failing QVERIFY2 leaves the method at once.
            if (!missing.isEmpty()) qInfo().noquote() << name << "lacks:\n" + missing.join(QLatin1Char('\n'));
            QVERIFY2(missing.isEmpty(), name);
        }
    }

    // A key that addresses nothing is ignored by the program, so a misspelt one would go unseen.
    void bothFiles_addressOnlyTextsThatExist() {
        std::map<std::string, std::set<std::string>> keys;  // section (lower case) -> keys
        forEachWindow([&](QWidget* window) {
            // Both sides are folded to lower case, to judge a key by the same rule as the program,
            // which ignores case.
            auto& k = keys[lowerAscii(ui::fromQ(window->objectName()))];
            for (const auto& t : ui::languageTexts(window)) k.insert(lowerAscii(t.key));
        });
        for (const char* name : {"czech.ini", "slovak.ini"}) {
            const IniFile file = IniFile::load(kData + "/" + name);
            QStringList stray;
            for (const std::string& section : file.sections()) {
                if (lowerAscii(section) == "messages") continue;  // checked by the messages test
                const auto known = keys.find(lowerAscii(section));
                for (const std::string& key : file.keys(section)) {
                    // If no window has the section's name, all keys of that section count as
                    // stray.
                    if (known == keys.end() || known->second.count(lowerAscii(key)) == 0) {
                        stray << QString::fromStdString(section + ": " + key);
                    }
                }
            }
            QVERIFY2(stray.isEmpty(),
                     qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + stray.join(QStringLiteral(", "))));
        }
    }

    void bothFiles_translateTheMessagesOfTheCore() {
        // Where a message has a variable part, a sample value stands in it, such as a path or the
        // 3 in "Count of notes: 3", so pattern matching is tested along with the plain lookups.
        const std::string messages[] = {
            std::string(kGenerateQuestion),
            std::string(kOpenMainPageQuestion),
            std::string(kDeleteQuestion),
            std::string(kExitQuestion),
            std::string(kUnzipQuestion),
            std::string(kNoProjectMessage),
            std::string(kSetupFtpMessage),
            changedSettingsQuestion("blog"),
            "Unable to write to /home/jana/conf/blog.pmp",
            "Count of notes: 3",
            "Saved",
            "Generated",
            "Sent to FTP",
            "Read from FTP",
            "Downloaded",
            "Comments downloaded",
            "A command is still running.",
            "Stopped",
            "Upload failure",
            "Download failure",
            "ChangeDir failure",
            "Delete failure",
            "NList failure",
            "DoCommand failure",
            "Site checked",
            "Delete the pages left from earlier runs from the main folder (3)?\r\nThe next send deletes them from the "
            "server too.",
            "2 page(s) wait for deletion on the server at the next send.",
        };
        for (const char* name : {"czech.ini", "slovak.ini"}) {
            const ui::MessageCatalog catalog = ui::MessageCatalog::fromFile(IniFile::load(kData + "/" + name));
            for (const std::string& m : messages) {
                // Translation must keep the number of lines, so a text of two lines is split and
                // compared line by line.
                const QStringList before = ui::toQ(m).split(QStringLiteral("\r\n"));
                const QStringList after = catalog.translate(m).split(QStringLiteral("\r\n"));
                QCOMPARE(after.size(), before.size());
                for (int i = 0; i < before.size(); ++i) {
                    // Each line has to differ from the original; a line with no entry comes back
                    // unchanged and is caught here, as is an entry that merely repeats the
                    // English.
                    QVERIFY2(after[i] != before[i],
                             qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + before[i]));
                }
            }
        }
        // Slovak users get the questions the program asks in Czech in Slovak.
        const ui::MessageCatalog slovak = ui::MessageCatalog::fromFile(IniFile::load(kData + "/slovak.ini"));
        // "již" is a Czech word that Slovak does not use, so finding it would mean that the Czech
        // wording came through.
        QVERIFY(!slovak.translate(overwriteProjectQuestion("Weblog")).contains(QStringLiteral("již")));
    }

    void bothFiles_areWindows1250WithCrLf() {
        for (const char* name : {"czech.ini", "slovak.ini"}) {
            QFile f(QString::fromStdString(kData + "/" + name));
            // Opened without the Text flag, which would turn CRLF into LF on some platforms and
            // hide what is to be checked.
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray raw = f.readAll();
            QVERIFY2(!raw.isEmpty(), name);
            for (qsizetype i = 0; i < raw.size(); ++i) {
                // Each half of the pair is checked from its own side, so a lone LF and a lone CR
                // both fail. The index tests come first and keep the access inside the data at
                // either end.
                if (raw[i] == '\n') QVERIFY2(i > 0 && raw[i - 1] == '\r', name);
                if (raw[i] == '\r') QVERIFY2(i + 1 < raw.size() && raw[i + 1] == '\n', name);
            }
            // Czech and Slovak letters in Windows-1250 are never valid UTF-8.
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString asUtf8 = utf8.decode(raw);  // the decoding runs, and finds errors, here
            // A file saved again as UTF-8 would decode without an error and fail here.
            QVERIFY2(!asUtf8.isEmpty() && utf8.hasError(), name);
        }
    }
};

// QTEST_MAIN supplies the application object that widgets need before the first of them is
// created.
QTEST_MAIN(LanguageTest)
#include "language_test.moc"
