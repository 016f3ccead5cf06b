/*
 * Walks the setup wizard through its pages with mouse and keys and reads back the project file and
 * site folder that come of it. The pages run "welcome", "main", "ftp" and "info". Leaving "main"
 * with a folder given creates the project, leaving "ftp" writes the connection values into its
 * file, and closing with OK opens it in the workspace. Session holds the temporary workspace and
 * the wizard for one test, and errors_ collects what is passed to the error reporter.
 */
#include "guard.h"
#include "support/testworkspace.h"
#include "textconv.h"
#include "widgets.h"
#include "wizarddialog.h"

#include "session/workspace.h"

#include "project/scramble.h"

#include "base/inifile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QTest>

using namespace pm;
using ui::SetupWizard;

// The setup wizard driven through its widgets, on a home whose starter files come from the
// repository's data folder.
class WizardDialogTest : public QObject {
    Q_OBJECT

    struct Session {
        // The order matters: ws refers into t, and the wizard, declared last, is destroyed before
        // the workspace it was built on.
        test::TestWorkspace t;
        Workspace& ws = t.ws;
        std::unique_ptr<SetupWizard> dialog;

        Session() { ws.home.dataDirs = {POSTMILL_SOURCE_DATA}; }
        // May be called again in a session. The new wizard is built first, then the old one is
        // destroyed, and references from the earlier call must not be used any more. qFatal()
        // stands where QVERIFY cannot, because the macro's bare return does not fit a function
        // that returns a value.
        SetupWizard& open() {
            dialog = std::make_unique<SetupWizard>(ws);
            dialog->show();
            QApplication::setActiveWindow(dialog.get());
            if (!QTest::qWaitForWindowExposed(dialog.get())) qFatal("the wizard was not shown");
            return *dialog;
        }
        QString page() const { return dialog->pages->currentWidget()->objectName(); }
        // Through the welcome and "main" pages to "ftp", the project made in folder "site".
        SetupWizard& openAtFtpPage() {
            SetupWizard& w = open();
            QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
            // The name keeps its default, so the project file made on leaving this page is
            // conf/Weblog.pmp in the home folder, while the site's own files go to "site".
            type(w.dirPATHPROJECT->edit(), QString::fromStdString(t.dir.file("site")));
            QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
            if (page() != QStringLiteral("ftp")) qFatal("the wizard did not reach its ftp page");
            return w;
        }
        // Opens the combo's list with a click and clicks the item.
        static void choose(QComboBox* combo, int item) {
            QTest::mouseClick(combo, Qt::LeftButton);
            QAbstractItemView* view = combo->view();
            // The list pops up in a window of its own, so that one has to be exposed before a
            // click can reach it.
            if (!QTest::qWaitForWindowExposed(view->window())) qFatal("the list did not open");
            // The list ignores a release that follows its opening click as closely as a double
            // click would; its timer may run late on a busy machine.
            QTest::qWait(2 * QApplication::doubleClickInterval());
            // visualRect() is in viewport coordinates, so the click goes to the viewport and not
            // to the view.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->model()->index(item, 0)).center());
        }
        // The label of a field of one of the dialog's forms.
        QWidget* labelOf(QWidget* field) const {
            // A form that does not hold the field gives null and the search goes on; null comes
            // back when no form holds it.
            for (QFormLayout* form : dialog->findChildren<QFormLayout*>()) {
                if (QWidget* label = form->labelForField(field)) return label;
            }
            return nullptr;
        }
        // Replaces the whole text by key presses, which emit textEdited as a user's typing does,
        // unlike setText(). An empty text would press no key and leave the old one.
        static void type(QLineEdit* e, const QString& text) {
            e->selectAll();
            QTest::keyClicks(e, text);
        }
    };

    QStringList errors_;

private slots:
    // Qt Test calls this before each test and data row, so errors_ holds only the current run's
    // texts.
    void init() {
        errors_.clear();
        ui::setErrorReporter([this](QWidget*, const QString& text) { errors_ << text; });
    }

    void pagesInOrderWithBackAndNextStates() {
        Session s;
        SetupWizard& w = s.open();
        QCOMPARE(w.objectName(), QStringLiteral("frmWIZARD"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Weblog setup wizard"));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.btnPREV->text(), QStringLiteral("< &Back"));
        QCOMPARE(w.btnNEXT->text(), QStringLiteral("&Next >"));
        QCOMPARE(w.btnFINISH->text(), QStringLiteral("&OK"));

        QCOMPARE(s.page(), QStringLiteral("welcome"));
        QVERIFY(!w.btnPREV->isEnabled());
        QVERIFY(w.btnNEXT->isEnabled());
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("main"));
        QVERIFY(w.btnPREV->isEnabled());
        QCOMPARE(w.btnNEXT->text(), QStringLiteral("&Create >"));  // leaving this page creates the project
        QCOMPARE(w.edtNAMEPROJECT->text(), QStringLiteral("Weblog"));
        QVERIFY(w.edtURL->text().startsWith(QStringLiteral("https://")));
        QVERIFY(w.dirPATHPROJECT->edit()->text().isEmpty());
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("ftp"));
        QCOMPARE(w.edtPORT->text(), QStringLiteral("21"));
        QCOMPARE(w.rPATHMAIN->text(), QStringLiteral("/"));
        QCOMPARE(w.rDATAPATH->text(), QStringLiteral("/data/"));
        QCOMPARE(w.rCONFPATH->text(), QStringLiteral("/conf/"));
        QCOMPARE(w.rIMGPATH->text(), QStringLiteral("/img/"));
        QVERIFY(!w.chkPROXY->isChecked());
        QVERIFY(w.lblPASS->isHidden());
        // The hidden label carries the scrambled form of the password, and "---" is its text while
        // the password is empty.
        QCOMPARE(w.lblPASS->text(), QStringLiteral("---"));
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("info"));
        QVERIFY(!w.btnNEXT->isEnabled());
        QTest::mouseClick(w.btnPREV, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("ftp"));
        QVERIFY(w.btnNEXT->isEnabled());
        // Without a folder nothing was created on the way.
        QVERIFY(!s.t.dir.exists("conf"));
        QVERIFY(errors_.isEmpty());
    }

    void aProjectMadeThroughThePagesIsOpenedWhenTheWizardCloses() {
        Session s;
        SetupWizard& w = s.open();
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        Session::type(w.edtNAMEPROJECT, QStringLiteral("Muj blog"));
        Session::type(w.edtURL, QStringLiteral("https://blog.example.org/"));
        Session::type(w.dirPATHPROJECT->edit(), QString::fromStdString(s.t.dir.file("site")));
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("ftp"));
        // The space of "Muj blog" becomes an underscore in the file name and in the project's
        // name, while the site's title keeps the name as typed.
        QVERIFY(s.t.dir.exists("conf/Muj_blog.pmp"));
        QVERIFY(s.t.dir.exists("site/conf/template.html"));

        Session::type(w.edtFTPADDRESS, QStringLiteral("ftp.example.org"));
        Session::type(w.edtUSER, QStringLiteral("jana"));
        QCOMPARE(w.edtPASSWORD->echoMode(), QLineEdit::Password);
        QTest::keyClicks(w.edtPASSWORD, QStringLiteral("tajne"));
        // The scrambled text is already in the label while the page is still open.
        QCOMPARE(w.lblPASS->text().toStdString(), scramblePassword("tajne", s.ws.app.scramble));
        // One click shows the password in clear, a second hides it again.
        QTest::mouseClick(w.RxSpeedButton1, Qt::LeftButton);
        QCOMPARE(w.edtPASSWORD->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(w.RxSpeedButton1, Qt::LeftButton);
        QCOMPARE(w.edtPASSWORD->echoMode(), QLineEdit::Password);
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("info"));

        // Read from disk while the wizard is still open: leaving the "ftp" page has been enough to
        // write these values.
        const IniFile file = IniFile::load(s.t.dir.file("conf/Muj_blog.pmp"));
        QCOMPARE(file.readString("Tform1", "edtFTPADDRESS_Text"), std::string("ftp.example.org"));
        QCOMPARE(file.readString("Tform1", "lblPASS_Caption"), scramblePassword("tajne", s.ws.app.scramble));
        QCOMPARE(file.readString("Tform1", "edtMAINURI_Text"), std::string("https://blog.example.org/"));

        QTest::mouseClick(w.btnFINISH, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(w.projectOpened());
        QCOMPARE(s.ws.project.name, std::string("Muj_blog"));
        // The file holds the password scrambled, so this shows that opening the project turns it
        // back into the typed text.
        QCOMPARE(s.ws.settings.edtPASSWORD, std::string("tajne"));
        // The typed name is the starter site's title.
        QVERIFY(s.t.dir.read("site/conf/template.html").find("<span class=\"site-title\">Muj blog</span>") !=
                std::string::npos);
        QVERIFY(errors_.isEmpty());
    }

    // Regression: the wizard spoke Czech whatever language the window had, and its instructions
    // named buttons ("Vytvořit", "Další", "Předchozí") that the wizard did not have.
    void speaksTheInterfaceLanguage_andNamesOnlyButtonsItHas_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        // An empty language name means English, for which the test reads no language file below.
        QTest::newRow("English") << QString() << QStringLiteral("Weblog setup wizard");
        QTest::newRow("Czech") << QStringLiteral("czech.ini") << QStringLiteral("Průvodce vytvořením weblogu");
        QTest::newRow("Slovak") << QStringLiteral("slovak.ini") << QStringLiteral("Sprievodca vytvorením weblogu");
    }
    void speaksTheInterfaceLanguage_andNamesOnlyButtonsItHas() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        Session s;
        // Set before open(), so that the wizard is built with this language.
        s.ws.app.lblLANGUAGE = language.toStdString();
        SetupWizard& w = s.open();
        QCOMPARE(w.windowTitle(), title);
        auto text = [&](const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name))->text(); };
        // Gives the caption without its mnemonic mark and arrow, so that "&Create >" becomes
        // "Create". That is the word an instruction has to use for the button.
        auto shown = [](const QAbstractButton* b) {
            QString t = b->text();
            t.remove(QLatin1Char('&'));
            return t.remove(QLatin1Char('<')).remove(QLatin1Char('>')).trimmed();
        };
        // These are checked on the first page, before the Next button turns into Create.
        QVERIFY(text("lblWELCOMETEXT").contains(shown(w.btnNEXT)));
        QVERIFY(text("lblWELCOMETEXT").contains(shown(w.btnPREV)));
        QVERIFY(text("lblWELCOMEHINT").contains(shown(w.btnFINISH)));
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        // On this page the button reads Create, so the same expression now looks for another word.
        QVERIFY2(text("lblMAINTEXT").contains(shown(w.btnNEXT)), qPrintable(shown(w.btnNEXT)));
        // The last page names the window's own commands as that language shows them.
        auto caption = [&](const char* key, const char* english) {
            if (language.isEmpty()) return QString::fromLatin1(english);
            // The expected words come from the language file itself, with the mnemonic mark
            // dropped so that they can be found in running text.
            QString c = ui::toQ(IniFile::load(std::string(POSTMILL_SOURCE_DATA) + "/" + language.toStdString())
                                    .readString("form1", key));
            return c.remove(QLatin1Char('&'));
        };
        for (const auto& [key, english] :
             {std::pair{"form1.actGENERATE.Caption", "Generate"}, std::pair{"form1.Help1.Caption", "Help"},
              std::pair{"form1.PostmillontheWWW1.Caption", "Postmill on the WWW"}}) {
            // The last page's label can be read while "main" is showing, since findChild() looks
            // through all pages, shown or not.
            QVERIFY2(text("lblINFOTEXT").contains(caption(key, english)), key);
        }
        // The protocol's entries and the SFTP fields as the project's FTP page names them.
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("ftp"));
        const char* const items[] = {"FTP", "FTP over TLS (explicit)", "SFTP"};
        QCOMPARE(w.rgPROTOCOL->count(), 3);
        // The language file numbers the entries from 0, so the combo box must keep the order FTP,
        // FTP over TLS, SFTP. The same index is what the project file stores.
        for (int i = 0; i < 3; ++i) {
            const std::string key = "form1.rgPROTOCOL.items[" + std::to_string(i) + "]";
            QCOMPARE(w.rgPROTOCOL->itemText(i), caption(key.c_str(), items[i]));
        }
        // labelOf() returns a plain QWidget, so the text is read as a Qt property instead of
        // through a cast to QLabel.
        QCOMPARE(s.labelOf(w.edtSSHKEY)->property("text").toString(),
                 caption("form1.lbl_edtSSHKEY.Caption", "SSH key file:"));
        QCOMPARE(s.labelOf(w.edtKNOWNHOSTS)->property("text").toString(),
                 caption("form1.lbl_edtKNOWNHOSTS.Caption", "Known hosts file:"));
        // A path field's browse button is found by the field's name with "_browse" added.
        QCOMPARE(w.findChild<QToolButton*>(QStringLiteral("edtSSHKEY_browse"))->toolTip(),
                 caption("form1.edtSSHKEY_browse.Hint", "Choose file"));
        // The hint comes from the pathMAIN_browse entry, not from one under the field's own name.
        QCOMPARE(w.findChild<QToolButton*>(QStringLiteral("dirPATHPROJECT_browse"))->toolTip(),
                 caption("form1.pathMAIN_browse.Hint", "Choose folder"));
        if (language == QStringLiteral("czech.ini")) {
            // The Czech texts are the wizard's original ones.
            QCOMPARE(text("lblMAINTEXT"),
                     QStringLiteral("Vypllňte prosím název weblogu, umístění a stiskněte tlačítko Vytvořit"));
            QCOMPARE(text("lblWELCOMEHINT"),
                     QStringLiteral("Pro pokračování stiskněte tlačítko Další, pro ukončení průvodce stiskněte "
                                    "tlačítko OK."));
        }
    }

    void sftpChosenOnTheFtpPageGoesIntoTheProjectWithItsKeyFile() {
        Session s;
        SetupWizard& w = s.openAtFtpPage();
        QCOMPARE(w.rgPROTOCOL->currentText(), QStringLiteral("FTP"));
        // Under plain FTP the two SSH fields are off and the proxy field is on; choosing SFTP
        // below turns this round.
        QVERIFY(!w.edtSSHKEY->isEnabled());
        QVERIFY(!w.edtKNOWNHOSTS->isEnabled());
        QVERIFY(!s.labelOf(w.edtSSHKEY)->isEnabled());
        QVERIFY(w.edtFIREWALL->isEnabled());

        Session::type(w.edtFTPADDRESS, QStringLiteral("sftp.example.org"));
        // Index 2 is SFTP. The port moves from 21 to 22 because no other one was typed.
        Session::choose(w.rgPROTOCOL, 2);
        QCOMPARE(w.rgPROTOCOL->currentText(), QStringLiteral("SFTP"));
        QCOMPARE(w.edtPORT->text(), QStringLiteral("22"));
        QVERIFY(w.edtSSHKEY->isEnabled());
        QVERIFY(w.edtKNOWNHOSTS->isEnabled());
        QVERIFY(s.labelOf(w.edtSSHKEY)->isEnabled());
        QVERIFY(!w.edtFIREWALL->isEnabled());  // SFTP goes through no FTP proxy
        QVERIFY(!w.chkPROXY->isEnabled());
        QVERIFY(w.edtFTPADDRESS->text() == QStringLiteral("sftp.example.org"));  // the other fields stay
        // The test creates neither file; the wizard takes the paths as typed.
        const QString key = QString::fromStdString(s.t.dir.file("keys/id_ed25519"));
        const QString hosts = QString::fromStdString(s.t.dir.file("keys/known_hosts"));
        QTest::mouseClick(w.edtSSHKEY->edit(), Qt::LeftButton);
        QTest::keyClicks(w.edtSSHKEY->edit(), key);
        QTest::mouseClick(w.edtKNOWNHOSTS->edit(), Qt::LeftButton);
        QTest::keyClicks(w.edtKNOWNHOSTS->edit(), hosts);
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("info"));

        const IniFile file = IniFile::load(s.t.dir.file("conf/Weblog.pmp"));
        QCOMPARE(file.readString("Tform1", "rgPROTOCOL_ItemIndex"), std::string("2"));
        QCOMPARE(file.readString("Tform1", "chkFTPTLS_Checked"), std::string("False"));
        QCOMPARE(file.readString("Tform1", "edtPORT_Text"), std::string("22"));
        QCOMPARE(file.readString("Tform1", "edtFTPADDRESS_Text"), std::string("sftp.example.org"));
        QCOMPARE(file.readString("Tform1", "edtSSHKEY_Text"), key.toStdString());
        QCOMPARE(file.readString("Tform1", "edtKNOWNHOSTS_Text"), hosts.toStdString());

        // Back on the page the choice is shown as recorded.
        QTest::mouseClick(w.btnPREV, Qt::LeftButton);
        QCOMPARE(w.rgPROTOCOL->currentIndex(), 2);
        QCOMPARE(w.edtSSHKEY->edit()->text(), key);
        QVERIFY(w.edtSSHKEY->isEnabled());
        // OK finishes the wizard from the "ftp" page too, without a return to the last page.
        QTest::mouseClick(w.btnFINISH, Qt::LeftButton);
        QVERIFY(w.projectOpened());
        QCOMPARE(s.ws.settings.rgPROTOCOL, 2);
        QCOMPARE(s.ws.settings.edtSSHKEY, key.toStdString());
        QVERIFY(errors_.isEmpty());
    }

    // The port follows a change between FTP (or FTPS) and SFTP only while it is the other
    // protocol's usual one; a typed port stays.
    void thePortFollowsTheProtocolBothWaysUnlessOneWasTyped() {
        // The port goes 21, 22, 21, 22, 21 while only the protocol changes. Once 2222 is typed
        // neither switch moves it, since it is not the usual port of either protocol.
        Session s;
        SetupWizard& w = s.openAtFtpPage();
        QCOMPARE(w.edtPORT->text(), QStringLiteral("21"));
        QTest::keyClick(w.rgPROTOCOL, Qt::Key_End);  // SFTP, the last entry
        QCOMPARE(w.rgPROTOCOL->currentIndex(), 2);
        QCOMPARE(w.edtPORT->text(), QStringLiteral("22"));
        QTest::keyClick(w.rgPROTOCOL, Qt::Key_Up);  // FTP over TLS
        QCOMPARE(w.rgPROTOCOL->currentIndex(), 1);
        QCOMPARE(w.edtPORT->text(), QStringLiteral("21"));
        QVERIFY(!w.edtSSHKEY->isEnabled());
        QTest::keyClick(w.rgPROTOCOL, Qt::Key_Down);
        QCOMPARE(w.edtPORT->text(), QStringLiteral("22"));
        QTest::keyClick(w.rgPROTOCOL, Qt::Key_Home);  // FTP
        QCOMPARE(w.edtPORT->text(), QStringLiteral("21"));

        Session::type(w.edtPORT, QStringLiteral("2222"));
        QTest::keyClick(w.rgPROTOCOL, Qt::Key_End);
        QCOMPARE(w.edtPORT->text(), QStringLiteral("2222"));
        QTest::keyClick(w.rgPROTOCOL, Qt::Key_Home);
        QCOMPARE(w.rgPROTOCOL->currentIndex(), 0);
        QCOMPARE(w.edtPORT->text(), QStringLiteral("2222"));
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        const IniFile file = IniFile::load(s.t.dir.file("conf/Weblog.pmp"));
        QCOMPARE(file.readString("Tform1", "edtPORT_Text"), std::string("2222"));
        QCOMPARE(file.readString("Tform1", "rgPROTOCOL_ItemIndex"), std::string("0"));
    }

    // Nothing touched on the "ftp" page: the file is the one the wizard's logic writes with its
    // own defaults, as before the page offered the protocol.
    void anUntouchedFtpPageWritesTheDefaultProjectFile() {
        Session s;
        SetupWizard& w = s.openAtFtpPage();
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("info"));
        // Kept before the second run, which writes to the same path.
        const std::string shown = s.t.dir.read("conf/Weblog.pmp");

        // The wizard's logic is run here without its widgets. It is given only the folder, so the
        // name and the connection values are its own defaults.
        ProjectWizard plain(s.ws);
        plain.fields.dirPATHPROJECT = s.t.dir.file("site");
        // The first run's project file exists by now, so leaving the main page asks whether to
        // replace it, and Yes lets the run go on.
        s.t.host.answers = {Answer::Yes};
        QCOMPARE(plain.pageProxy2Leave(), ProjectWizard::Created::Yes);
        // Together with the call above this repeats the dialog's order: leave "main", enter "ftp",
        // leave "ftp". The files can only be compared when both runs take the same steps.
        plain.pageProxy3Enter();
        plain.pageProxy3Leave();
        QCOMPARE(s.t.dir.read("conf/Weblog.pmp"), shown);
        const IniFile file = IniFile::load(s.t.dir.file("conf/Weblog.pmp"));
        QCOMPARE(file.readString("Tform1", "rgPROTOCOL_ItemIndex"), std::string("0"));
        QCOMPARE(file.readString("Tform1", "edtPORT_Text"), std::string("21"));
        QCOMPARE(file.readString("Tform1", "edtSSHKEY_Text"), std::string());
    }

    // Leaving "main" a second time writes the main window's settings again, FTP values included,
    // and the "ftp" page shows the file as it now is.
    void goingBackAndForthRefillsTheFtpPageFromTheRewrittenFile() {
        Session s;
        SetupWizard& w = s.open();
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        Session::type(w.dirPATHPROJECT->edit(), QString::fromStdString(s.t.dir.file("site")));
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QTest::keyClicks(w.edtPASSWORD, QStringLiteral("pw"));
        Session::type(w.edtPORT, QStringLiteral("2121"));
        // Going back counts as leaving the page too, so 2121 is already in the file.
        QTest::mouseClick(w.btnPREV, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("main"));
        QCOMPARE(IniFile::load(s.t.dir.file("conf/Weblog.pmp")).readString("Tform1", "edtPORT_Text"),
                 std::string("2121"));
        // The port and password just typed do not survive this: the page comes back with 21, an
        // empty password and "---".
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(w.edtPORT->text(), QStringLiteral("21"));
        QVERIFY(w.edtPASSWORD->text().isEmpty());
        QCOMPARE(w.lblPASS->text(), QStringLiteral("---"));
    }

    void escClosesAnyPageAndThePlacementIsKept() {
        Session s;
        {
            SetupWizard& w = s.open();
            QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
            Session::type(w.dirPATHPROJECT->edit(), QString::fromStdString(s.t.dir.file("site")));
            // Only the position changes, as the size is fixed.
            w.setGeometry(QRect(QPoint(120, 90), w.size()));
            QTest::keyClick(&w, Qt::Key_Escape);
            QVERIFY(!w.isVisible());
            QCOMPARE(w.result(), int(QDialog::Rejected));
            // The "main" page was not left: nothing is created.
            QVERIFY(!w.projectOpened());
            QVERIFY(!s.t.dir.exists("site"));
        }
        const IniFile ini = IniFile::load(s.ws.home.settingsFile());
        QVERIFY(ini.hasKey("Wizard", "NormPos"));
        // rfind() with position 0 can match only at the start, so this is a prefix test: the value
        // begins with left and top, 120 and 90, and whatever follows is left open.
        QVERIFY(ini.readString("Wizard", "NormPos").rfind("120,90,", 0) == 0);

        // This call destroys the first wizard, whose reference ended with the block above.
        SetupWizard& again = s.open();
        QCOMPARE(again.geometry().topLeft(), QPoint(120, 90));
    }

    void decliningToReplaceAnExistingProjectStaysOnTheMainPage() {
        Session s;
        // This is the file the default name leads to, so leaving "main" finds a project already
        // there.
        s.t.dir.write("conf/Weblog.pmp", "[Tform1]\r\nedtCOUNT_Text=3\r\n");
        s.t.host.answers = {Answer::No};
        SetupWizard& w = s.open();
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        Session::type(w.dirPATHPROJECT->edit(), QString::fromStdString(s.t.dir.file("site")));
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        // Exactly one question is asked, and after No neither the page nor the file's bytes
        // change.
        QCOMPARE(s.t.host.asked.size(), std::size_t(1));
        QCOMPARE(s.page(), QStringLiteral("main"));
        QCOMPARE(s.t.dir.read("conf/Weblog.pmp"), std::string("[Tform1]\r\nedtCOUNT_Text=3\r\n"));
    }

    void theStarterLogoIsARealGif() {
        // Naming the format makes Qt read the file as a GIF, so a picture of another kind under
        // this name would give a null image.
        const QImage logo(QStringLiteral(POSTMILL_SOURCE_DATA "/conf/logo.gif"), "GIF");
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.size(), QSize(96, 96));
    }
};

QTEST_MAIN(WizardDialogTest)
#include "wizard_test.moc"
