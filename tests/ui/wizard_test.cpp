#include "guard.h"
#include "support/testworkspace.h"
#include "widgets.h"
#include "wizarddialog.h"

#include "session/workspace.h"

#include "project/scramble.h"

#include "base/inifile.h"

#include <QImage>
#include <QTest>

using namespace pm;
using ui::SetupWizard;

// The setup wizard driven through its widgets, on a home whose starter files come from the
// repository's data folder.
class WizardDialogTest : public QObject {
    Q_OBJECT

    struct Session {
        test::TestWorkspace t;
        Workspace& ws = t.ws;
        std::unique_ptr<SetupWizard> dialog;

        Session() { ws.home.dataDirs = {POSTMILL_SOURCE_DATA}; }
        SetupWizard& open() {
            dialog = std::make_unique<SetupWizard>(ws);
            dialog->show();
            QApplication::setActiveWindow(dialog.get());
            if (!QTest::qWaitForWindowExposed(dialog.get())) qFatal("the wizard was not shown");
            return *dialog;
        }
        QString page() const { return dialog->pages->currentWidget()->objectName(); }
        static void type(QLineEdit* e, const QString& text) {
            e->selectAll();
            QTest::keyClicks(e, text);
        }
    };

    QStringList errors_;

private slots:
    void init() {
        errors_.clear();
        ui::setErrorReporter([this](QWidget*, const QString& text) { errors_ << text; });
    }

    void pagesInOrderWithBackAndNextStates() {
        Session s;
        SetupWizard& w = s.open();
        QCOMPARE(w.objectName(), QStringLiteral("frmWIZARD"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Průvodce vytvořením weblogu"));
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
        QVERIFY(s.t.dir.exists("conf/Muj_blog.pmp"));
        QVERIFY(s.t.dir.exists("site/conf/template.html"));

        Session::type(w.edtFTPADDRESS, QStringLiteral("ftp.example.org"));
        Session::type(w.edtUSER, QStringLiteral("jana"));
        QCOMPARE(w.edtPASSWORD->echoMode(), QLineEdit::Password);
        QTest::keyClicks(w.edtPASSWORD, QStringLiteral("tajne"));
        QCOMPARE(w.lblPASS->text().toStdString(), scramblePassword("tajne", s.ws.app.scramble));
        QTest::mouseClick(w.RxSpeedButton1, Qt::LeftButton);
        QCOMPARE(w.edtPASSWORD->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(w.RxSpeedButton1, Qt::LeftButton);
        QCOMPARE(w.edtPASSWORD->echoMode(), QLineEdit::Password);
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("info"));

        const IniFile file = IniFile::load(s.t.dir.file("conf/Muj_blog.pmp"));
        QCOMPARE(file.readString("Tform1", "edtFTPADDRESS_Text"), std::string("ftp.example.org"));
        QCOMPARE(file.readString("Tform1", "lblPASS_Caption"), scramblePassword("tajne", s.ws.app.scramble));
        QCOMPARE(file.readString("Tform1", "edtMAINURI_Text"), std::string("https://blog.example.org/"));

        QTest::mouseClick(w.btnFINISH, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(w.projectOpened());
        QCOMPARE(s.ws.project.name, std::string("Muj_blog"));
        QCOMPARE(s.ws.settings.edtPASSWORD, std::string("tajne"));
        QVERIFY(errors_.isEmpty());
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
        QTest::mouseClick(w.btnPREV, Qt::LeftButton);
        QCOMPARE(s.page(), QStringLiteral("main"));
        QCOMPARE(IniFile::load(s.t.dir.file("conf/Weblog.pmp")).readString("Tform1", "edtPORT_Text"),
                 std::string("2121"));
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
        QVERIFY(ini.readString("Wizard", "NormPos").rfind("120,90,", 0) == 0);

        SetupWizard& again = s.open();
        QCOMPARE(again.geometry().topLeft(), QPoint(120, 90));
    }

    void decliningToReplaceAnExistingProjectStaysOnTheMainPage() {
        Session s;
        s.t.dir.write("conf/Weblog.pmp", "[Tform1]\r\nedtCOUNT_Text=3\r\n");
        s.t.host.answers = {Answer::No};
        SetupWizard& w = s.open();
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        Session::type(w.dirPATHPROJECT->edit(), QString::fromStdString(s.t.dir.file("site")));
        QTest::mouseClick(w.btnNEXT, Qt::LeftButton);
        QCOMPARE(s.t.host.asked.size(), std::size_t(1));
        QCOMPARE(s.page(), QStringLiteral("main"));
        QCOMPARE(s.t.dir.read("conf/Weblog.pmp"), std::string("[Tform1]\r\nedtCOUNT_Text=3\r\n"));
    }

    void theStarterLogoIsARealGif() {
        const QImage logo(QStringLiteral(POSTMILL_SOURCE_DATA "/conf/logo.gif"), "GIF");
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.size(), QSize(96, 96));
    }
};

QTEST_MAIN(WizardDialogTest)
#include "wizard_test.moc"
