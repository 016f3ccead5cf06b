/*
 * Runs the main window over a temporary home folder and checks where the FTP password ends up: in
 * the project file, in the keyring or only in memory. A test writes the project file first, opens
 * a Session with a chosen Keyring, drives the real widgets by mouse and keys, and then reads the
 * file or the keyring again. One test uses a FakeKeyring that reports itself unavailable, the
 * other a private daemon reached through systemKeyring(). Sessions over the same folder follow one
 * another, so a later one starts from what the earlier one left on disk.
 */
#include "guard.h"
#include "mainwindow.h"
#include "projectpage.h"
#include "support/fakekeyring.h"
#include "support/privatekeyring.h"
#include "support/testsupport.h"
#include "uisupport.h"

#include "session/workspace.h"

#include "project/keyring.h"
#include "project/scramble.h"

#include "base/inifile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

using namespace pm;

// "Keep the password in the system keyring" on the FTP page, clicked as a user clicks it, with
// the real Secret Service (a private bus and keyring daemon) and on a desktop without one.
class KeyringOptionTest : public QObject {
    Q_OBJECT

    struct Session : test::WindowSession {
        // Collects what would otherwise reach the user as a message, from the host and from the
        // error reporter alike; an empty list proves that the program had nothing to complain
        // about.
        QStringList told;
        explicit Session(const std::string& home, Keyring* keyring) : WindowSession(home) {
            // Only a pointer is stored, so the keyring must outlive the session; the tests obtain
            // it first. It is set before open(), so the window starts with it.
            ws.keyring = keyring;
            host->scriptedMessage = [this](const std::string& text) { told << QString::fromStdString(text); };
            ui::setErrorReporter([this](QWidget*, const QString& text) { told << text; });
            open();
            // The stub returns false without showing a dialog, so a start that calls the wizard
            // cannot wait for a user.
            window->wizard = [](QWidget*, Workspace&, std::string*) { return false; };
        }
        // Looked up by object name at each call; renaming the widget would make this return null.
        QCheckBox* box() const { return window->project->findChild<QCheckBox*>(QStringLiteral("chkKEYRING")); }
        // The FTP page, as the user brings it up.
        void showFtpPage() const {
            window->pgMAIN->setCurrentWidget(window->project);
            // The page is chosen by position, so a page inserted before it changes the number
            // needed here.
            window->project->pgOPTIONS->setCurrentIndex(3);
        }
        // On the box's indicator: the box is as wide as its form row, its text much shorter.
        void clickBox() const {
            // initFrom copies the rectangle and state of the box into the option, and the style
            // computes the indicator from these. The result is in the box's own coordinates, as
            // mouseClick expects.
            QStyleOptionButton option;
            option.initFrom(box());
            const QRect indicator = box()->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box());
            QTest::mouseClick(box(), Qt::LeftButton, {}, indicator.center());
        }
        void clickProject() const {
            // A list receives mouse events on its viewport, and visualItemRect answers in viewport
            // coordinates. The list must hold at least one project, since the first item is the
            // one clicked.
            auto* list = window->project->lstPROJEKTY;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        }
    };

    // Answers the password dialog: types text and presses OK, or Cancel when text is empty.
    static std::function<void(QInputDialog*)> answer(const QString& text, QString* shown = nullptr) {
        // The text is captured by value, but shown is a plain pointer, so its target has to live
        // until the dialog has been answered.
        return [text, shown](QInputDialog* d) {
            // The label is copied before a button is pressed, because the dialog may be gone
            // afterwards.
            if (shown != nullptr) *shown = d->labelText();
            QCOMPARE(d->textEchoMode(), QLineEdit::Password);
            auto* buttons = d->findChild<QDialogButtonBox*>();
            if (text.isEmpty()) {
                QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
                return;
            }
            QTest::keyClicks(d->findChild<QLineEdit*>(), text);
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        };
    }

    // Nothing but [Tform1] is opened here, so the lines in extra land in that section; each has to
    // bring its own line end.
    static std::string projectText(const std::string& extra) {
        return "[Tform1]\r\nedtFTPADDRESS_Text=ftp.example.com\r\nedtUSER_Text=jana\r\nedtPORT_Text=21\r\n"
               "rDATAPATH_Text=/data/\r\n" +
               extra;
    }

private slots:
    void withoutAKeyring_theOptionIsNotOffered_andAKeptPasswordIsAskedFor() {
        test::FakeKeyring none;
        // Part of this reason is looked for again below, in the password question and in the hint
        // on the FTP page.
        none.unavailable = "no Secret Service answers on this desktop (Cannot autolaunch D-Bus)";
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        // The ticked option with "---" in place of a scrambled password describes a project whose
        // password is expected in the keyring.
        dir.write("conf/blog.pmp", projectText("pathIMG_Text=" + dir.file("img") +
                                               "\r\nchkKEYRING_Checked=True\r\nlblPASS_Caption=---\r\n"));
        {
            // Opening the project asks for the password it cannot find; typed, it serves the session.
            Session s(dir.path(), &none);
            QString shown;
            // The question comes up while show() is still running, so show() itself has to run
            // inside inModal.
            test::inModal<QInputDialog>([&] { QVERIFY(s.show()); }, answer(QStringLiteral("typed-pw"), &shown));
            QVERIFY2(shown.startsWith(QStringLiteral("The FTP password of jana@ftp.example.com:21 (project blog) is "
                                                     "kept in the system keyring, but no Secret Service answers")),
                     qPrintable(shown));
            QCOMPARE(s.ws.settings.edtPASSWORD, std::string("typed-pw"));
            QVERIFY(s.window->project->btnSENDFTP->isEnabled());
            s.showFtpPage();
            QVERIFY(s.box()->isChecked());
            QVERIFY(s.box()->isEnabled());  // ticked, it can still be turned off
            QVERIFY(s.window->project->keyringHint->isVisible());
            QVERIFY(s.window->project->keyringHint->text().contains(QStringLiteral("Cannot autolaunch D-Bus")));
            s.window->close();
        }
        // The two checks complement each other: the placeholder shows that no scrambled password
        // was stored, the search that the clear text is nowhere in the file.
        QCOMPARE(IniFile::load(dir.file("conf/blog.pmp")).readString("Tform1", "lblPASS_Caption"), std::string("---"));
        QVERIFY(dir.read("conf/blog.pmp").find("typed-pw") == std::string::npos);
        {
            // Not typed at the opening, the password is asked for when the option is turned off,
            // and then the file keeps it again.
            Session s(dir.path(), &none);
            // The empty answer presses Cancel: the project still opens, but without a password
            // sending stays disabled.
            test::inModal<QInputDialog>([&] { QVERIFY(s.show()); }, answer(QString()));
            QVERIFY(s.ws.settings.edtPASSWORD.empty());
            QVERIFY(!s.window->project->btnSENDFTP->isEnabled());
            s.showFtpPage();
            test::inModal<QInputDialog>([&] { s.clickBox(); }, answer(QStringLiteral("typed-pw")));
            QVERIFY(!s.box()->isChecked());
            // With no keyring to be had the box works in one direction only: ticked it is enabled,
            // unticked it is not.
            QVERIFY(!s.box()->isEnabled());  // and is not offered again here
            QVERIFY(s.window->project->btnSENDFTP->isEnabled());
            QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join(QLatin1Char('\n'))));
            s.window->close();
        }
        const IniFile file = IniFile::load(dir.file("conf/blog.pmp"));
        QCOMPARE(file.readString("Tform1", "chkKEYRING_Checked"), std::string("False"));
        // The stored form is compared after unscrambling, so the test depends on the password it
        // yields and not on its exact characters.
        QCOMPARE(unscramblePassword(file.readString("Tform1", "lblPASS_Caption"), ScrambleSettings{}),
                 std::string("typed-pw"));
    }

    void withTheKeyring_clicksMoveThePasswordInAndOutOfTheFile() {
        const test::PrivateKeyring& k = test::PrivateKeyring::forThisProcess();
        // A machine without the daemon skips this test instead of failing it.
        if (!k.started()) QSKIP(qPrintable(QStringLiteral("no private keyring daemon: ") + toQString(k.skipReason())));
        Keyring& keyring = systemKeyring();
        // An entry is identified by project, host, port and user; the values must agree with
        // projectText and with the file name blog.pmp.
        const KeyringEntry entry{"blog", "ftp.example.com", "21", "jana"};
        test::TempDir dir;
        dir.write("postmill.ini", "[Tform1]\r\n");
        const std::string form = scramblePassword("s3cret", ScrambleSettings{});
        // The file has no chkKEYRING line, and the box starts unticked: the first click below
        // ticks it.
        dir.write("conf/blog.pmp",
                  projectText("pathIMG_Text=" + dir.file("img") + "\r\nlblPASS_Caption=" + form + "\r\n"));
        // Loads the file anew at each call, so it shows what is on disk now and not what the
        // window holds.
        auto stored = [&] { return IniFile::load(dir.file("conf/blog.pmp")).readString("Tform1", "lblPASS_Caption"); };

        Session s(dir.path(), &keyring);
        QVERIFY(s.show());
        s.clickProject();
        s.showFtpPage();
        QVERIFY(s.box()->isEnabled());
        QVERIFY(!s.window->project->keyringHint->isVisible());

        // Each click moves the password at once, before any save.
        s.clickBox();
        QVERIFY(s.box()->isChecked());
        QCOMPARE(keyring.find(entry), std::optional<std::string>("s3cret"));
        QCOMPARE(stored(), std::string("---"));
        // Saving must not bring the scrambled password back into the file once the keyring has it.
        QTest::mouseClick(s.window->project->btnSAVEPROJECT, Qt::LeftButton);
        QVERIFY(dir.read("conf/blog.pmp").find(form) == std::string::npos);

        s.clickBox();
        QVERIFY(!s.box()->isChecked());
        QCOMPARE(unscramblePassword(stored(), ScrambleSettings{}), std::string("s3cret"));
        // Moving back is a real move: the entry is gone from the keyring, not merely copied to the
        // file.
        QCOMPARE(keyring.find(entry), std::nullopt);
        QTest::mouseClick(s.window->project->btnSAVEPROJECT, Qt::LeftButton);
        QCOMPARE(unscramblePassword(stored(), ScrambleSettings{}), std::string("s3cret"));
        QVERIFY2(s.told.isEmpty(), qPrintable(s.told.join(QLatin1Char('\n'))));
    }

private:
    static QString toQString(const std::string& s) { return QString::fromStdString(s); }
};

QTEST_MAIN(KeyringOptionTest)
#include "keyringoption_test.moc"
