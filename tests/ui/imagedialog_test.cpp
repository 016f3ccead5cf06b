/*
 * Follows a picture from the insert-image dialog into the image folder, the upload list and the
 * post, using real files with and without Exif data. start() builds a temporary project and opens
 * the window; a test then either clicks the image button and works in the modal dialog, or makes
 * the dialog directly on the workspace. Failures are collected in a list through the error
 * reporter that init() installs, so a test can check both their number and their text. Several
 * tests open a second dialog to see which choices were remembered.
 */
#include "imagedialog.h"

#include "blogpage.h"
#include "editorcommands.h"
#include "guard.h"
#include "support/testworkspace.h"
#include "textconv.h"
#include "uisupport.h"

#include "session/workspace.h"

#include "base/fileio.h"
#include "base/inifile.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace pm;

// Inserting a picture through the insert-image dialog, with real JPEG fixtures and folders.
class ImageDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    // Declared after dir so that the window and its workspace are destroyed before the folder they
    // use.
    std::unique_ptr<test::WindowSession> session;
    Workspace* ws = nullptr;
    ui::MainWindow* window = nullptr;
    // Filled by the reporter from init() and emptied before each test, so a count of 1 means one
    // report in the current test.
    QStringList errors;

    // The EXIF list as the dialog shows it: "name|value" per row.
    static QStringList exifRows(const QTableWidget* t) {
        // Both cells of a row are read without a null check, so the list has to fill the name and
        // the value in each row.
        QStringList rows;
        for (int r = 0; r < t->rowCount(); ++r)
            rows << t->item(r, 0)->text() + QLatin1Char('|') + t->item(r, 1)->text();
        return rows;
    }

    static QString fixture(const char* name) {
        return QString::fromUtf8(POSTMILL_TEST_DATA) + QStringLiteral("/exif/") + QString::fromLatin1(name);
    }

    // A click on a check box where a user clicks it: its box, at the left end.
    static void clickCheckBox(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Types a width into a spin box over what it holds.
    static void typeWidth(QSpinBox* box, int width) {
        QTest::mouseClick(box, Qt::LeftButton);
        // Select-all makes the digits replace the old number. They arrive one by one, so the text
        // of the box passes through "1" and "16" before it is "160", and the dialog has to end up
        // right after such steps.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::number(width));
    }

    static QSize storedSize(const std::string& path) {
        QImageReader reader(QString::fromStdString(path));
        // Any Exif orientation is left out, so this is the size of the pixels as stored. A copy of
        // a turned photo passes only if it was written upright.
        reader.setAutoTransform(false);
        return reader.size();
    }

    // Called by the tests and not from init(), but by then the reporter is in place, so errors
    // during opening are collected too.
    void start() {
        dir = std::make_unique<test::TempDir>();
        dir->write("postmill.ini", "[Tform1]\r\n");
        dir->write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir->file("site") + "\r\npathDATA_Text=" +
                                        dir->file("site/data") + "\r\npathIMG_Text=" + dir->file("site/img") + "\r\n");
        // Inserting copies the picture into this folder, so it has to exist. The test of an
        // unwritable folder points the setting elsewhere afterwards.
        createFolder(dir->file("site/img"));
        session = std::make_unique<test::WindowSession>(dir->path());
        ws = &session->ws;
        session->open();
        window = session->window.get();
        // The window takes ownership of commands made here, and without them the image button
        // would have nothing to open the dialog.
        if (window->findChild<ui::EditorCommands*>() == nullptr) new ui::EditorCommands(*ws, window->blog, window);
        QVERIFY(session->show());
        // The project's name comes from its file, blog.pmp, so this shows that the right project
        // was opened.
        QCOMPARE(ws->project.name, std::string("blog"));
    }

private slots:
    void init() {
        errors.clear();
        ui::setErrorReporter([this](QWidget*, const QString& text) { errors << text; });
    }
    void cleanup() {
        window = nullptr;
        ws = nullptr;
        session.reset();
        dir.reset();
        // One test switches the default locale to Czech. Setting it back here works even when that
        // test stops early at a failed check, so decimal commas do not leak into later tests.
        QLocale::setDefault(QLocale::c());
    }

    void aCameraJpegLandsInTheImageFolderAndThePost() {
        start();
        window->actNEW->trigger();
        QPlainTextEdit* editor = window->blog->memoOBSAH;
        editor->setPlainText(QStringLiteral("before\nafter"));
        QTextCursor c = editor->textCursor();
        // Position 7 is 6 letters plus the line break, the start of "after", so the picture must
        // go in between the two words.
        c.setPosition(7);
        editor->setTextCursor(c);
        test::inModal<ui::ImageDialog>(
            [&] { QTest::mouseClick(window->blog->btnIMG, Qt::LeftButton); },
            [&](ui::ImageDialog* d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("Insert image"));
                QVERIFY(!d->btnINSERT->isEnabled());
                QVERIFY(!d->edtCLASS_EXIFTD1->isVisibleTo(d));
                // A modal dialog inside a modal dialog: the file dialog is opened and answered
                // while the image dialog is still running.
                test::inModal<QFileDialog>(
                    [&] { QTest::mouseClick(d->Button1, Qt::LeftButton); },
                    [](QFileDialog* f) {
                        QCOMPARE(f->nameFilters(),
                                 (QStringList{QStringLiteral("All picture (*.jpeg, *.gif) (*.jpeg *.jpg *.gif)"),
                                              QStringLiteral("*.jpeg, *.jpg (*.jpeg *.jpg)"),
                                              QStringLiteral("*.gif (*.gif)"), QStringLiteral("All files (*)")}));
                        f->selectFile(fixture("camera_le.jpg"));
                        static_cast<QDialog*>(f)->accept();  // QFileDialog hides its own
                    });
                QCOMPARE(d->fileSRC->text(), fixture("camera_le.jpg"));
                // The proposed size is measured on the picture itself. The Exif data of the same
                // file speaks of 640 x 480, and that must not be used.
                QCOMPARE(d->edtWIDTH->text(), QStringLiteral("8"));
                QCOMPARE(d->edtHEIGHT->text(), QStringLiteral("8"));
                QVERIFY(!d->Image1->pixmap().isNull());
                QVERIFY(exifRows(d->Memo1).contains(QStringLiteral("FNumber|2.8")));
                d->edtALT->setText(QStringLiteral("Tower"));
                d->edtID->setText(QStringLiteral("p1"));
                // The page has to be in front before the visibility check below, since
                // isVisibleTo() also answers no for a widget on a hidden page.
                d->PageControl1->setCurrentIndex(1);
                d->chkTABLE->click();
                QVERIFY(d->chkTABLE->isChecked());
                QVERIFY(d->edtCLASS_EXIFTD1->isVisibleTo(d));
                // An empty class must leave out the attribute: the expected rows begin with a
                // plain "<tr>", while the table and the cells keep their classes.
                d->edtCLASS_EXIFTR->clear();
                QTest::mouseClick(d->btnINSERT, Qt::LeftButton);
            });
        // Without resizing the picture is copied byte for byte, so its Exif data survives.
        QCOMPARE(readFile(dir->file("site/img/camera_le.jpg")), readFile(ui::fromQ(fixture("camera_le.jpg"))));
        QCOMPARE(ws->uploads.lstIMAGES, std::vector<std::string>{"camera_le.jpg"});
        const std::string& body = ws->editor.body();
        // The address starts with the "%IMG%" mark and not with a folder. The text is compared as
        // the body's encoded bytes, which is why the name with "Ž" passes through test::cp().
        const std::string element =
            "before\r\n<img src=\"<!-- %IMG% -->camera_le.jpg\" id=\"p1\" alt=\"Tower\" "
            "width=\"8\" height=\"8\" />\r\n"
            "<table class=\"exif_table\"><tr><td class=\"exif_td1\">ImageDescription</td><td "
            "class=\"exif_td2\"> " +
            test::cp("Towerof Žilina") +
            "</td></tr><tr><td class=\"exif_td1\">Make</td><td class=\"exif_td2\"> "
            "PostmillCam</td></tr>";
        // Only the beginning is compared in full, and QVERIFY2 prints the whole body if it
        // differs. Two checks below cover one row further on and the end.
        QVERIFY2(body.starts_with(element), body.c_str());
        QVERIFY(body.find("<tr><td class=\"exif_td1\">FocalLength</td><td class=\"exif_td2\"> 5.80 "
                          "mm</td></tr>") != std::string::npos);
        // The table ends right against "after": no line break is added behind it.
        QVERIFY(body.ends_with("</table>after"));
        QVERIFY(errors.isEmpty());
        // The fields are remembered for the next picture.
        const IniFile ini = IniFile::load(ws->home.settingsFile());
        QCOMPARE(ini.readString("TfrmIMG", "edtID_Text"), std::string("p1"));
        QCOMPARE(ini.readString("TfrmIMG", "edtCLASS_EXIFTR_Text"), std::string());
        ui::ImageDialog next(*ws);
        QCOMPARE(next.edtID->text(), QStringLiteral("p1"));
        QCOMPARE(next.edtCLASS_EXIFTD2->text(), QStringLiteral("exif_td2"));
        // The id and the classes carry over to the next picture, but the alternative text and the
        // table option start afresh.
        QVERIFY(next.edtALT->text().isEmpty() && !next.chkTABLE->isChecked());
    }

    // A phone's portrait photo, stored on its side with an Exif orientation, was proposed and
    // shown on its side: the element got the stored width and height, swapped for a browser,
    // which shows the photo upright.
    void aPortraitPhotoIsProposedAndShownUpright() {
        start();
        ui::ImageDialog d(*ws);
        d.chooseFile(fixture("rotated.jpg"));
        // The file stores 320 x 200 pixels, and its orientation turns them to 200 x 320. The
        // fields and the preview must both use the turned size.
        QCOMPARE(d.edtWIDTH->text(), QStringLiteral("200"));
        QCOMPARE(d.edtHEIGHT->text(), QStringLiteral("320"));
        QCOMPARE(d.Image1->pixmap().size(), QSize(200, 320));
    }

    void resizedCopyAndThumbnailTickedWithTheMouseGoIntoThePostAndTheProject() {
        start();
        window->actNEW->trigger();
        QPlainTextEdit* editor = window->blog->memoOBSAH;
        editor->setPlainText(QStringLiteral("before\nafter"));
        QTextCursor c = editor->textCursor();
        c.setPosition(7);
        editor->setTextCursor(c);
        test::inModal<ui::ImageDialog>(
            [&] { QTest::mouseClick(window->blog->btnIMG, Qt::LeftButton); },
            [&](ui::ImageDialog* d) {
                // A project file from before these options: nothing ticked, the usual widths.
                QVERIFY(!d->chkIMGRESIZE->isChecked() && !d->chkIMGTHUMB->isChecked());
                // These values come from a project file that has no such keys, so they are the
                // defaults.
                QCOMPARE(d->edtIMGWIDTH->value(), 1200);
                QCOMPARE(d->edtTHUMBWIDTH->value(), 300);
                QTest::mouseClick(d->fileSRC, Qt::LeftButton);
                QTest::keyClicks(d->fileSRC, fixture("rotated.jpg"));
                QTest::keyClick(d->fileSRC, Qt::Key_Return);
                clickCheckBox(d->chkIMGRESIZE);
                QVERIFY(d->chkIMGRESIZE->isChecked());
                // 1200 px is wider than the photo: it would be used as it is.
                QCOMPARE(d->edtWIDTH->text() + "x" + d->edtHEIGHT->text(), QStringLiteral("200x320"));
                // As no smaller copy will be made, the size stays free to edit.
                QVERIFY(d->edtWIDTH->isEnabled());
                typeWidth(d->edtIMGWIDTH, 160);
                // The height follows the upright proportions: 160 * 320 / 200 = 256.
                QCOMPARE(d->edtWIDTH->text() + "x" + d->edtHEIGHT->text(), QStringLiteral("160x256"));
                // The fields are locked now, because the size is fixed by the copy that will be
                // written.
                QVERIFY(!d->edtWIDTH->isEnabled() && !d->edtHEIGHT->isEnabled());
                clickCheckBox(d->chkIMGTHUMB);
                typeWidth(d->edtTHUMBWIDTH, 80);
                // With both options ticked, the fields show the thumbnail, which is what the post
                // displays: 80 * 320 / 200 = 128.
                QCOMPARE(d->edtWIDTH->text() + "x" + d->edtHEIGHT->text(), QStringLiteral("80x128"));
                QTest::mouseClick(d->edtALT, Qt::LeftButton);
                QTest::keyClicks(d->edtALT, QStringLiteral("Tower"));
                QTest::mouseClick(d->btnINSERT, Qt::LeftButton);
            });
        QVERIFY(errors.isEmpty());
        // The thumbnail is shown and links to the resized copy. The copies are named after the
        // original, with "-160" for the width and "-thumb" for the thumbnail. The Exif lines
        // follow as plain text, and their resolution is still that of the stored photo.
        QCOMPARE(ui::toQ(ws->editor.body()),
                 QStringLiteral("before\r\n<a href=\"<!-- %IMG% -->rotated-160.jpg\"><img src=\"<!-- %IMG% "
                                "-->rotated-thumb.jpg\" alt=\"Tower\" width=\"80\" height=\"128\" /></a>\r\n"
                                "Make: PostmillPhone\r\nModel: PM-2\r\nResolution: 320 x 200\r\nafter"));
        // The original goes into the folder unchanged as well, although the markup names only its
        // two copies.
        QCOMPARE(readFile(dir->file("site/img/rotated.jpg")), readFile(ui::fromQ(fixture("rotated.jpg"))));
        QCOMPARE(storedSize(dir->file("site/img/rotated-160.jpg")), QSize(160, 256));
        QCOMPARE(storedSize(dir->file("site/img/rotated-thumb.jpg")), QSize(80, 128));
        // All three files are queued for upload, in the order original, resized copy, thumbnail.
        QCOMPARE(ws->uploads.lstIMAGES,
                 (std::vector<std::string>{"rotated.jpg", "rotated-160.jpg", "rotated-thumb.jpg"}));
        // The options are the project's now, and the project knows it changed.
        QVERIFY(ws->settings.chkIMGRESIZE && ws->settings.chkIMGTHUMB);
        // The spin boxes hold numbers, but the project settings keep the widths as text.
        QCOMPARE(ws->settings.edtIMGWIDTH, std::string("160"));
        QCOMPARE(ws->settings.edtTHUMBWIDTH, std::string("80"));
        QVERIFY(ws->project.changed);

        // The next picture starts from them; unticking gives the picture's own size back to edit.
        ui::ImageDialog next(*ws);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QVERIFY(next.chkIMGRESIZE->isChecked() && next.chkIMGTHUMB->isChecked());
        QCOMPARE(next.edtIMGWIDTH->value(), 160);
        next.chooseFile(fixture("quarters.jpg"));
        // This picture is 320 x 200, so the remembered thumbnail width gives 80 * 200 / 320 = 50.
        QCOMPARE(next.edtWIDTH->text() + "x" + next.edtHEIGHT->text(), QStringLiteral("80x50"));
        // Unticking goes back one stage at a time: from the thumbnail to the resized copy, 160 x
        // 100, and then to the picture's own size, which can be edited again.
        clickCheckBox(next.chkIMGTHUMB);
        QCOMPARE(next.edtWIDTH->text() + "x" + next.edtHEIGHT->text(), QStringLiteral("160x100"));
        clickCheckBox(next.chkIMGRESIZE);
        QCOMPARE(next.edtWIDTH->text() + "x" + next.edtHEIGHT->text(), QStringLiteral("320x200"));
        QVERIFY(next.edtWIDTH->isEnabled() && next.edtHEIGHT->isEnabled());
    }

    void exifOptionsAndTheUsersDecimalSeparator() {
        start();
        // The default locale has to be changed before the picture is loaded, since the decimal
        // separator is put into the values when the list is filled.
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        ui::ImageDialog d(*ws);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.PageControl1->setCurrentIndex(1);
        d.chooseFile(fixture("camera_le.jpg"));
        QVERIFY(exifRows(d.Memo1).contains(QStringLiteral("FocalLength|5,80 mm")));
        d.CheckBox1->click();
        QCOMPARE(exifRows(d.Memo1).value(0), QStringLiteral("BitsPerSample|8,8,8"));
        // Unticked again, so that the alternative text below is checked against the normal list.
        d.CheckBox1->click();
        // This option writes the Exif data into the alternative text as "name: value, " pairs; the
        // last pair keeps its comma and space.
        d.CheckBox2->click();
        QVERIFY(d.edtALT->text().startsWith(QStringLiteral("ImageDescription: Towerof Žilina, Make: PostmillCam, ")));
        QVERIFY(d.edtALT->text().endsWith(QStringLiteral("Resolution: 640 x 480, ")));
        const QString alt = d.edtALT->text();
        // The table and the alternative text exclude each other. When the table option does the
        // unticking, the text already written stays.
        d.chkTABLE->click();
        QVERIFY(!d.CheckBox2->isChecked());
        QCOMPARE(d.edtALT->text(), alt);
        QVERIFY(d.edtCLASS_EXIFTABLE->isVisible());
        d.CheckBox2->click();
        QVERIFY(!d.chkTABLE->isChecked());
        QVERIFY(!d.edtCLASS_EXIFTABLE->isVisible());
        // Here the user unticks the option directly, and that does clear the text, unlike the
        // unticking caused by the table option above.
        d.CheckBox2->click();
        QVERIFY(d.edtALT->text().isEmpty());
    }

    // The file field took only the "..." button's choice; a typed or pasted path was refused.
    void aTypedOrPastedPathLoadsThePicture() {
        start();
        ui::ImageDialog d(*ws);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(!d.fileSRC->isReadOnly());
        QTest::mouseClick(d.fileSRC, Qt::LeftButton);
        QTest::keyClicks(d.fileSRC, fixture("tiny.gif"));
        QTest::keyClick(d.fileSRC, Qt::Key_Return);
        QCOMPARE(d.edtWIDTH->text(), QStringLiteral("1"));
        QVERIFY(d.isVisible());  // Enter loads the picture, it does not insert it
        QVERIFY(d.btnINSERT->isEnabled());

        // A path pasted as a file manager copies it, then "Insert" at once.
        QGuiApplication::clipboard()->setText(QUrl::fromLocalFile(fixture("camera_le.jpg")).toString());
        // Select-all first, so that the pasted address replaces the path of the GIF.
        QTest::keyClick(d.fileSRC, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(d.fileSRC, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(d.btnINSERT, Qt::LeftButton);
        QVERIFY(errors.isEmpty());
        QVERIFY(!d.isVisible());
        QVERIFY(d.insertedMarkup().starts_with("<img src=\"<!-- %IMG% -->camera_le.jpg\""));
        QVERIFY(d.insertedMarkup().find("width=\"8\" height=\"8\"") != std::string::npos);
        // The GIF was loaded but not inserted, so it must not be queued.
        QCOMPARE(ws->uploads.lstIMAGES, std::vector<std::string>{"camera_le.jpg"});

        // A typed path that names nothing: "Insert" says so and inserts nothing.
        ui::ImageDialog again(*ws);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTest::mouseClick(again.fileSRC, Qt::LeftButton);
        QTest::keyClicks(again.fileSRC, QString::fromStdString(dir->file("missing.jpg")));
        QTest::mouseClick(again.btnINSERT, Qt::LeftButton);
        // One report, naming the file. The dialog stays open with empty markup, so the path can be
        // corrected.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QStringLiteral("missing.jpg")));
        QVERIFY(again.isVisible());
        QVERIFY(again.insertedMarkup().empty());
    }

    // With long lines left unwrapped, a table inserted in one line scrolled the editor sideways,
    // away from the text around it.
    void aLongExifTableKeepsTheTextInView() {
        start();
        window->actNEW->trigger();
        QPlainTextEdit* editor = window->blog->memoOBSAH;
        editor->setPlainText(QStringLiteral("before\nafter"));
        QTextCursor c = editor->textCursor();
        c.setPosition(7);
        editor->setTextCursor(c);
        test::inModal<ui::ImageDialog>([&] { QTest::mouseClick(window->blog->btnIMG, Qt::LeftButton); },
                                       [&](ui::ImageDialog* d) {
                                           // Choosing the file by method skips the file dialog,
                                           // which another test covers.
                                           d->chooseFile(fixture("camera_le.jpg"));
                                           d->chkTABLE->click();
                                           QTest::mouseClick(d->btnINSERT, Qt::LeftButton);
                                       });
        QVERIFY(ws->editor.body().find("</table>after") != std::string::npos);
        // The first check rules out sideways scrolling. The next one makes sure that the caret,
        // which moved with the insertion, is still on screen.
        QCOMPARE(editor->horizontalScrollBar()->value(), 0);
        QVERIFY(editor->viewport()->rect().contains(editor->cursorRect()));
    }

    void aPictureThatCannotBeLoadedShowsItsErrorAndKeepsThePrevious() {
        start();
        // The name looks like a JPEG but the content is not one, so the failure comes from reading
        // the file.
        dir->write("broken.jpg", "not a picture");
        ui::ImageDialog d(*ws);
        d.chooseFile(fixture("camera_le.jpg"));
        // Kept from the good picture, to compare with the list after the failed load.
        const QStringList exif = exifRows(d.Memo1);
        d.chooseFile(QString::fromStdString(dir->file("broken.jpg")));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QStringLiteral("broken.jpg")));
        // The field shows the path that failed, while size, Exif list and preview still belong to
        // the previous picture.
        QCOMPARE(d.fileSRC->text(), QString::fromStdString(dir->file("broken.jpg")));
        QCOMPARE(d.edtWIDTH->text(), QStringLiteral("8"));
        QCOMPARE(exifRows(d.Memo1), exif);
        QVERIFY(!d.Image1->pixmap().isNull());
        // This goes with the mismatch above: what is shown is not what the path names, so
        // inserting is blocked until a load succeeds.
        QVERIFY(!d.btnINSERT->isEnabled());
        // A GIF loads and has no Exif data.
        d.chooseFile(fixture("tiny.gif"));
        QCOMPARE(d.edtWIDTH->text(), QStringLiteral("1"));
        // The rows of the earlier JPEG must be gone, not left standing beside the GIF.
        QCOMPARE(d.Memo1->rowCount(), 0);
        QVERIFY(d.btnINSERT->isEnabled());
    }

    // Regression: a postmill.ini that could not be read gave the fields their defaults without a
    // word, and closing the dialog wrote the file over with them.
    void anUnreadableSettingsFileIsReportedOnceAndNotWrittenOver() {
        start();
        // Made unreadable only after start(), so opening the window adds no report and the one
        // expected below comes from the dialog.
        const std::string ini = dir->unreadable("postmill.ini");
        window->actNEW->trigger();
        test::inModal<ui::ImageDialog>([&] { QTest::mouseClick(window->blog->btnIMG, Qt::LeftButton); },
                                       [&](ui::ImageDialog* d) {
                                           // The expected text is taken from a fresh
                                           // ImageInsertion, so the test follows the default if it
                                           // changes.
                                           QCOMPARE(d->edtCLASS_EXIFTABLE->text(),
                                                    ui::toQ(ImageInsertion{}.edtCLASS_EXIFTABLE));
                                           QTest::mouseClick(d->btnCANCEL, Qt::LeftButton);
                                       });
        // The exact list covers opening and closing together: the failed read is reported and the
        // cancel adds nothing.
        QCOMPARE(errors, QStringList{ui::toQ("Cannot read file \"" + ini + "\". Input/output error")});
        QVERIFY(dir->isStillUnreadable("postmill.ini"));
    }

    void anUnwritableImageFolderKeepsTheDialogOpenAndQueuesNothing() {
        start();
        // Neither this folder nor its parent exists, so the copy cannot be written. The path is
        // changed before the dialog is made, so the dialog sees it from the start.
        ws->settings.pathIMG = dir->file("missing/img");
        ui::ImageDialog d(*ws);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.chooseFile(fixture("camera_le.jpg"));
        d.edtALT->setText(QStringLiteral("kept"));
        QTest::mouseClick(d.btnINSERT, Qt::LeftButton);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].contains(QStringLiteral("camera_le.jpg")));
        // The dialog and what was typed into it remain, so the user can try again without filling
        // in the fields anew.
        QVERIFY(d.isVisible());
        QCOMPARE(d.edtALT->text(), QStringLiteral("kept"));
        QVERIFY(d.insertedMarkup().empty());
        // A picture may be queued only after its copy was written; otherwise the upload list would
        // name a file that is not in the folder.
        QVERIFY(ws->uploads.lstIMAGES.empty());
    }
};

QTEST_MAIN(ImageDialogTest)
#include "imagedialog_test.moc"
