#pragma once

#include "posts/imageinsert.h"

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>

#include <string>
#include <string_view>
#include <vector>

namespace pm {
struct Workspace;
}

namespace pm::ui {

// The filter of the picture chooser, "Name|patterns|Name|patterns…" with ";" between patterns, in
// Qt's "Name (patterns)" form. "*.*" becomes "*", which is what it means on every platform.
QStringList qtNameFilters(std::string_view filter);
inline constexpr std::string_view kPictureFilter =
    "All picture (*.jpeg, *.gif)|*.jpeg;*.jpg;*.gif|*.jpeg, *.jpg|*.jpeg;*.jpg|*.gif|*.gif|All "
    "files|*.*";

// A path as a user types or pastes it: blanks and one pair of quotation marks around it go, and a
// file:// address (what a file manager copies) becomes its local file.
QString typedPath(const QString& text);

// "Insert image": the chosen picture at full size, its proposed size, alternative text, id and
// class, and its EXIF list, which can go into the alternative text or below the picture as text
// or a table. "Insert" copies the picture into the image folder and queues it; when that fails
// the error is shown and the dialog stays open. The id, the class and the table's classes are
// remembered in postmill.ini (section TfrmIMG) whenever the dialog closes.
//
// "Resize to width" and "Make a thumbnail" add smaller copies beside the original, and the
// element shows the copy with its own size, which the size fields then show (greyed). Their
// ticks and widths are project settings, taken from the project when the dialog opens and
// given back to it by a successful "Insert".
class ImageDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ImageDialog(Workspace& ws, QWidget* parent = nullptr);

    // The markup for the post, once "Insert" succeeded.
    const std::string& insertedMarkup() const noexcept { return markup_; }
    ImageInsertion insertion() const;
    // What follows a confirmed file chooser, or a path typed or pasted into the file field and
    // confirmed with Enter: the path shown, the picture loaded with its size and short EXIF
    // list. A picture that cannot be loaded shows its error and leaves the picture, the size and
    // the list as they were; "Insert" is then disabled until a picture loads.
    void chooseFile(const QString& path);

    QTabWidget* PageControl1;
    QLineEdit *fileSRC, *edtALT, *edtWIDTH, *edtHEIGHT, *edtID, *edtCLASS;
    QPushButton* Button1;
    QScrollArea* ScrollBox1;
    QLabel* Image1;
    QTableWidget* Memo1;  // the EXIF list, name and value of each line side by side
    QCheckBox *CheckBox1, *CheckBox2, *chkTABLE;
    QLineEdit *edtCLASS_EXIFTABLE, *edtCLASS_EXIFTR, *edtCLASS_EXIFTD1, *edtCLASS_EXIFTD2;
    QPushButton *btnINSERT, *btnCANCEL;
    QCheckBox *chkIMGRESIZE, *chkIMGTHUMB;
    QSpinBox *edtIMGWIDTH, *edtTHUMBWIDTH;

    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Button1Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void chkTABLEClick();
    void showTableClasses();
    void fileEdited();
    void showInsertedSize();
    void rememberCopyOptions();
    const std::vector<std::string>& shownExif() const;

    Workspace& ws_;
    std::vector<std::string> raw_, short_;
    bool loaded_ = false;        // the picture shown is the one fileSRC names
    bool settingsRead_ = false;  // the fields came from postmill.ini, so they may go back into it
    QString loadedPath_;
    QImage picture_;  // upright, as loaded: what the copies are scaled from
    QByteArray pictureFormat_;
    int pictureFrames_ = 1;
    bool showingCopySize_ = false;  // the size fields show a copy's size, not the picture's
    std::string markup_;
    QList<QWidget*> tableClassWidgets_;
};

}  // namespace pm::ui
