/*
 * Runs the dialog that loads a picture, shows its size and EXIF list, and turns the fields into
 * markup. Each way of naming a file ends in chooseFile, which fills picture_, raw_, short_ and
 * loadedPath_; the tick box and width handlers redraw from these without reading the file again.
 * insertion() gathers the state into one value, and both the size preview and accept() give it to
 * planPictures, so what is shown and what is made follow the same plan. accept() makes the copies
 * before insertImage takes them, and done() stores the id and class fields.
 */
#include "imagedialog.h"

#include "guard.h"
#include "imageresize.h"
#include "language.h"
#include "textconv.h"
#include "widgets.h"

#include "session/workspace.h"

#include "posts/exif.h"

#include "project/storage.h"

#include "base/errors.h"
#include "base/inifile.h"
#include "base/text.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLocale>
#include <QPixmap>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

namespace pm::ui {

namespace {

constexpr std::string_view kSection = "TfrmIMG";
// The spin boxes and widthSetting share these bounds. QSpinBox clamps what lies outside its range,
// so a stored 5 that got past widthSetting would show as 10 instead of the default.
constexpr int kMinCopyWidth = 10;
constexpr int kMaxCopyWidth = 10000;

// A width setting as the spin box shows it: a stored value that is no width in its range gives
// the default.
int widthSetting(const std::string& stored, const std::string& fallback) {
    // The 0 lies below kMinCopyWidth, so text that gives no number takes the same way to the
    // default as a width out of range.
    const int w = toIntOr(stored, 0);
    return w >= kMinCopyWidth && w <= kMaxCopyWidth ? w : toInt(fallback);
}

QSpinBox* widthBox(const char* name) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(kMinCopyWidth, kMaxCopyWidth);
    box->setAccelerated(true);
    return box;
}

}  // namespace

// Splits at every bar first and pairs the parts afterwards: "Photos|*.jpg;*.gif|All|*.*" gives
// four parts and the two entries "Photos (*.jpg *.gif)" and "All (*)".
QStringList qtNameFilters(std::string_view filter) {
    QStringList out;
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t bar = filter.find('|', from);
        // The part is stored before the loop ends, so the text after the last bar counts too. An
        // empty filter gives one empty part, hence no pair and an empty list.
        parts.emplace_back(filter.substr(from, bar == std::string_view::npos ? std::string_view::npos : bar - from));
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    // Stops while a partner is left, so a last name without patterns is dropped rather than read
    // past the end.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : toQ(parts[i + 1]).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p.trimmed());
        }
        out << toQ(parts[i]) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

ImageDialog::ImageDialog(Workspace& ws, QWidget* parent) : QDialog(parent), ws_(ws) {
    setObjectName(QStringLiteral("frmIMG"));
    setWindowTitle(QStringLiteral("Insert image"));

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto* picture = new QWidget;
    picture->setObjectName(QStringLiteral("TabSheet1"));
    fileSRC = lineEdit("fileSRC");
    // Lets eventFilter take Enter before the line edit and the dialog do; otherwise it would press
    // btnINSERT, the default button.
    fileSRC->installEventFilter(this);
    Button1 = new QPushButton(QStringLiteral("..."));
    Button1->setObjectName(QStringLiteral("Button1"));
    // Push buttons in a dialog are auto-default: with the focus, this one would take Enter over
    // from btnINSERT.
    Button1->setAutoDefault(false);
    edtALT = lineEdit("edtALT");
    edtWIDTH = lineEdit("edtWIDTH");
    edtHEIGHT = lineEdit("edtHEIGHT");
    edtID = lineEdit("edtID");
    edtCLASS = lineEdit("edtCLASS");
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1 = new QScrollArea;
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidget(Image1);
    // The label keeps the size that adjustSize gives it in chooseFile, so a picture larger than
    // the view scrolls at full size.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setMinimumSize(320, 220);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileSRC, 1);
    fileRow->addWidget(Button1);
    auto* fields = new QGridLayout;
    fields->addWidget(caption("lbl_fileSRC", QStringLiteral("File:"), fileSRC), 0, 0);
    fields->addLayout(fileRow, 0, 1, 1, 3);
    fields->addWidget(caption("lbl_edtALT", QStringLiteral("Alt:"), edtALT), 1, 0);
    fields->addWidget(edtALT, 1, 1, 1, 3);
    fields->addWidget(caption("lbl_edtWIDTH", QStringLiteral("Width:"), edtWIDTH), 2, 0);
    fields->addWidget(edtWIDTH, 2, 1);
    fields->addWidget(caption("lbl_edtHEIGHT", QStringLiteral("Height:"), edtHEIGHT), 2, 2);
    fields->addWidget(edtHEIGHT, 2, 3);
    fields->addWidget(caption("lbl_edtID", QStringLiteral("ID:"), edtID), 3, 0);
    fields->addWidget(edtID, 3, 1);
    fields->addWidget(caption("lbl_edtCLASS", QStringLiteral("Class:"), edtCLASS), 3, 2);
    fields->addWidget(edtCLASS, 3, 3);
    chkIMGRESIZE = checkBox("chkIMGRESIZE", QStringLiteral("Resize to width"));
    edtIMGWIDTH = widthBox("edtIMGWIDTH");
    chkIMGTHUMB = checkBox("chkIMGTHUMB", QStringLiteral("Make a thumbnail"));
    edtTHUMBWIDTH = widthBox("edtTHUMBWIDTH");
    auto* copies = new QGridLayout;
    copies->addWidget(chkIMGRESIZE, 0, 0);
    copies->addWidget(edtIMGWIDTH, 0, 1);
    copies->addWidget(caption("lbl_edtIMGWIDTH", QStringLiteral("px"), edtIMGWIDTH), 0, 2);
    copies->addWidget(chkIMGTHUMB, 1, 0);
    copies->addWidget(edtTHUMBWIDTH, 1, 1);
    copies->addWidget(
        caption("lbl_edtTHUMBWIDTH", QStringLiteral("px wide linking to the full picture"), edtTHUMBWIDTH), 1, 2);
    copies->setColumnStretch(3, 1);
    auto* pv = new QVBoxLayout(picture);
    pv->addLayout(fields);
    pv->addLayout(copies);
    pv->addWidget(ScrollBox1, 1);
    PageControl1->addTab(picture, QStringLiteral("Image"));

    auto* exif = new QWidget;
    exif->setObjectName(QStringLiteral("TabSheet2"));
    Memo1 = new QTableWidget(0, 2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The table is for reading: insertion() takes the lines from raw_ or short_, so text changed
    // in a cell would never reach the post.
    Memo1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Memo1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Memo1->setWordWrap(true);
    Memo1->horizontalHeader()->setVisible(false);
    Memo1->verticalHeader()->setVisible(false);
    Memo1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Memo1->horizontalHeader()->setStretchLastSection(true);
    CheckBox1 = checkBox("CheckBox1", QStringLiteral("Completed informations"));
    CheckBox2 = checkBox("CheckBox2", QStringLiteral("Insert to ALT tag"));
    chkTABLE = checkBox("chkTABLE", QStringLiteral("EXIF to table"));
    edtCLASS_EXIFTABLE = lineEdit("edtCLASS_EXIFTABLE");
    edtCLASS_EXIFTR = lineEdit("edtCLASS_EXIFTR");
    edtCLASS_EXIFTD1 = lineEdit("edtCLASS_EXIFTD1");
    edtCLASS_EXIFTD2 = lineEdit("edtCLASS_EXIFTD2");
    auto* classes = new QGridLayout;
    const std::pair<QLineEdit*, const char*> classFields[] = {{edtCLASS_EXIFTABLE, "CLASS for table:"},
                                                              {edtCLASS_EXIFTR, "CLASS for tr:"},
                                                              {edtCLASS_EXIFTD1, "CLASS for td:"},
                                                              {edtCLASS_EXIFTD2, "CLASS for td:"}};
    int row = 0;
    for (const auto& [field, text] : classFields) {
        QLabel* l = caption(QStringLiteral("lbl_") + field->objectName(), QString::fromLatin1(text), field);
        classes->addWidget(l, row, 0);
        classes->addWidget(field, row, 1);
        // Caption and field go into the same list, so showTableClasses hides or shows them
        // together.
        tableClassWidgets_ << l << field;
        ++row;
    }
    auto* ev = new QVBoxLayout(exif);
    ev->addWidget(Memo1, 1);
    ev->addWidget(CheckBox1);
    ev->addWidget(CheckBox2);
    ev->addWidget(chkTABLE);
    ev->addLayout(classes);
    PageControl1->addTab(exif, QStringLiteral("EXIF info"));

    btnINSERT = new QPushButton(QStringLiteral("&Insert"));
    btnINSERT->setObjectName(QStringLiteral("btnINSERT"));
    btnINSERT->setDefault(true);
    // Nothing is named yet. fileEdited enables the button once the field holds text, chooseFile
    // once a picture has loaded.
    btnINSERT->setEnabled(false);
    btnCANCEL = new QPushButton(QStringLiteral("Cancel"));
    btnCANCEL->setObjectName(QStringLiteral("btnCANCEL"));
    btnCANCEL->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnINSERT);
    buttons->addWidget(btnCANCEL);
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1, 1);
    v->addLayout(buttons);
    resize(620, 520);

    // A settings file that cannot be read is reported once; the fields start from their defaults
    // and are then not written back over it when the dialog closes.
    IniFile ini;
    settingsRead_ = guarded(this, [&] { ini = IniFile::load(ws_.home.settingsFile()); });
    const ImageInsertion defaults;
    for (auto [field, fallback] :
         {std::pair{edtID, defaults.edtID}, std::pair{edtCLASS, defaults.edtCLASS},
          std::pair{edtCLASS_EXIFTABLE, defaults.edtCLASS_EXIFTABLE},
          std::pair{edtCLASS_EXIFTR, defaults.edtCLASS_EXIFTR}, std::pair{edtCLASS_EXIFTD1, defaults.edtCLASS_EXIFTD1},
          std::pair{edtCLASS_EXIFTD2, defaults.edtCLASS_EXIFTD2}}) {
        std::string value = fallback;
        // The key is the object name with "_Text" behind it, such as "edtID_Text", and done()
        // builds it the same way. Renaming one of these widgets would lose the value a user has
        // stored.
        storage::readText(ini, kSection, field->objectName().toStdString() + "_Text", value);
        field->setText(toQ(value));
    }
    const ProjectSettings defaultSettings;
    // Unlike the id and class fields, the copy options come from the project settings;
    // rememberCopyOptions puts them back there.
    chkIMGRESIZE->setChecked(ws_.settings.chkIMGRESIZE);
    edtIMGWIDTH->setValue(widthSetting(ws_.settings.edtIMGWIDTH, defaultSettings.edtIMGWIDTH));
    chkIMGTHUMB->setChecked(ws_.settings.chkIMGTHUMB);
    edtTHUMBWIDTH->setValue(widthSetting(ws_.settings.edtTHUMBWIDTH, defaultSettings.edtTHUMBWIDTH));
    // Called by hand because chkTABLE is not connected yet; it starts without a tick, so the class
    // fields start hidden.
    showTableClasses();
    applyActiveLanguage(this, ws_);
    fileSRC->setFocus();  // a path can be typed or pasted at once

    // The signals are connected after the fields have their starting values, so filling them runs
    // none of these handlers.
    connect(Button1, &QPushButton::clicked, this, &ImageDialog::Button1Click);
    // textEdited comes from the user's typing or pasting and not from setText, so chooseFile can
    // write the path without fileEdited judging it halfway through a load.
    connect(fileSRC, &QLineEdit::textEdited, this, &ImageDialog::fileEdited);
    connect(fileSRC, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field loads what it names, once that is a file: a path half typed stays
        // quiet until Enter or "Insert".
        const QString path = typedPath(fileSRC->text());
        // Without the check of loaded_, leaving the field would load the same picture again, which
        // resets the EXIF choice and overwrites a size typed by hand.
        if (!loaded_ && QFileInfo(path).isFile()) chooseFile(path);
    });
    connect(CheckBox1, &QCheckBox::toggled, this, &ImageDialog::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &ImageDialog::CheckBox2Click);
    connect(chkTABLE, &QCheckBox::toggled, this, &ImageDialog::chkTABLEClick);
    connect(chkIMGRESIZE, &QCheckBox::toggled, this, &ImageDialog::showInsertedSize);
    connect(chkIMGTHUMB, &QCheckBox::toggled, this, &ImageDialog::showInsertedSize);
    connect(edtIMGWIDTH, &QSpinBox::valueChanged, this, &ImageDialog::showInsertedSize);
    connect(edtTHUMBWIDTH, &QSpinBox::valueChanged, this, &ImageDialog::showInsertedSize);
    connect(btnINSERT, &QPushButton::clicked, this, &ImageDialog::accept);
    connect(btnCANCEL, &QPushButton::clicked, this, &ImageDialog::reject);
}

// Gives a reference to a member, so no list is copied; its content changes with the next
// chooseFile. Table, alternative text and insertion() read it here and so agree on which list is
// in use.
const std::vector<std::string>& ImageDialog::shownExif() const { return CheckBox1->isChecked() ? raw_ : short_; }

void ImageDialog::Button1Click() {
    QFileDialog dialog(this, QStringLiteral("Open picture"));
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    // Qt's own dialog, which takes the preview beside its file list.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(kPictureFilter));
    if (!fileSRC->text().isEmpty()) dialog.setDirectory(QFileInfo(typedPath(fileSRC->text())).absolutePath());
    auto* preview = new QLabel;
    preview->setObjectName(QStringLiteral("Preview"));
    preview->setFixedSize(180, 180);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // columnCount() is the first free column, so the preview stands to the right of what the
        // dialog has. With four rows it spans the three from row 1 down.
        grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    }
    connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // Folders are highlighted too; they give a null image here, which clears the preview.
        const QImage image = QFileInfo(path).isFile() ? reader.read() : QImage();
        if (image.isNull()) {
            preview->clear();
        } else {
            // Only a picture larger than the 180 by 180 box is scaled: 3000x2000 becomes 180x120,
            // while 100x50 stays as it is instead of being blown up.
            preview->setPixmap(
                QPixmap::fromImage(image.width() > preview->width() || image.height() > preview->height()
                                       ? image.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                       : image));
        }
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    chooseFile(dialog.selectedFiles().constFirst());
}

QString typedPath(const QString& text) {
    QString t = text.trimmed();
    // Blanks outside the quotation marks are already gone, so the marks are found at the ends. A
    // lone mark both starts and ends the text; the size check leaves it in place.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'))) t = t.mid(1, t.size() - 2);
    if (t.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
        const QUrl url(t);
        // toLocalFile also decodes percent escapes, so "%20" becomes a blank. An address that QUrl
        // cannot parse stays as typed.
        if (url.isLocalFile()) t = url.toLocalFile();
    }
    return t;
}

bool ImageDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileSRC && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the file field loads the picture; it does not insert it yet.
            if (!fileSRC->text().trimmed().isEmpty()) chooseFile(typedPath(fileSRC->text()));
            // The key is swallowed even when the field is empty. It reaches neither the default
            // button nor the line edit, whose editingFinished would otherwise follow the load done
            // here.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Typing the loaded path back in makes the picture current again without a new load. "Insert" is
// enabled for any text that is not blank, because accept() loads a path that is still pending.
void ImageDialog::fileEdited() {
    loaded_ = !loadedPath_.isEmpty() && typedPath(fileSRC->text()) == loadedPath_;
    btnINSERT->setEnabled(!fileSRC->text().trimmed().isEmpty());
}

void ImageDialog::chooseFile(const QString& path) {
    fileSRC->setText(QDir::toNativeSeparators(path));
    // Cleared before the load, so that after a failure fileEdited finds no path to match and
    // cannot declare the picture still in picture_ current.
    loadedPath_.clear();
    LoadedPicture loaded = loadPicture(path);
    if (loaded.image.isNull()) {
        loaded_ = false;
        btnINSERT->setEnabled(false);
        // Thrown just to be reported, so that a picture that fails to load is shown through
        // guarded like the other errors of this dialog.
        guarded(this, [&] {
            throw Error("Cannot load picture " + fromQ(QDir::toNativeSeparators(path)) + ". " + fromQ(loaded.error));
        });
        return;
    }
    // Upright, as a browser shows it: a portrait photo stored on its side gets its own width and
    // height, not the stored ones.
    picture_ = std::move(loaded.image);
    pictureFormat_ = loaded.format;
    pictureFrames_ = loaded.frames;
    Image1->setPixmap(QPixmap::fromImage(picture_));
    Image1->adjustSize();
    showingCopySize_ = true;  // the picture's own size goes into the fields below
    // Needs the new picture_, since it does nothing while that is null. With the flag set above,
    // the fields are overwritten even if a size was typed for the previous picture.
    showInsertedSize();
    raw_ = readExifListFromFile(fromQ(path)).lines;
    short_ = shortExifList(raw_, fromQ(QLocale().decimalPoint()));
    {
        // Unticking would run CheckBox1Click only if the box had a tick. Blocking the signal and
        // calling the handler below fills the table exactly once in both cases.
        const QSignalBlocker b(CheckBox1);
        CheckBox1->setChecked(false);
    }
    CheckBox1Click();
    loaded_ = true;
    loadedPath_ = QDir::toNativeSeparators(path);
    btnINSERT->setEnabled(true);
}

void ImageDialog::CheckBox1Click() {
    const std::vector<std::string>& lines = shownExif();
    // Must match the list shownExif() chose: raw lines are split at "=", short ones at "^".
    const char separator = CheckBox1->isChecked() ? '=' : '^';
    Memo1->setRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < Memo1->rowCount(); ++r) {
        const ExifRow row = exifRow(lines[static_cast<std::size_t>(r)], separator);
        // The table owns its items and deletes the one a cell held before, so refilling it needs
        // no clearing.
        Memo1->setItem(r, 0, new QTableWidgetItem(toQ(row.name)));
        Memo1->setItem(r, 1, new QTableWidgetItem(toQ(row.value)));
    }
    // Comes after the items are set, because long values wrap and the row heights depend on them.
    Memo1->resizeRowsToContents();
}

void ImageDialog::CheckBox2Click() {
    if (CheckBox2->isChecked()) {
        {
            // The two ticks exclude each other. With the signal blocked chkTABLEClick does not
            // run, so the class fields are hidden by the call below.
            const QSignalBlocker b(chkTABLE);
            chkTABLE->setChecked(false);
        }
        showTableClasses();
        edtALT->setText(toQ(exifAltText(shownExif())));
    } else {
        // Unticking empties the field, including text typed after the EXIF values went in.
        edtALT->clear();
    }
}

void ImageDialog::chkTABLEClick() {
    if (chkTABLE->isChecked()) {
        // The alternative text keeps what "Insert to ALT tag" put into it.
        const QSignalBlocker b(CheckBox2);
        CheckBox2->setChecked(false);
    }
    showTableClasses();
}

void ImageDialog::showTableClasses() {
    for (QWidget* w : tableClassWidgets_) w->setVisible(chkTABLE->isChecked());
}

void ImageDialog::showInsertedSize() {
    if (picture_.isNull()) return;
    const PicturePlan plan = planPictures(insertion());
    // The thumbnail goes first, as it is what the element shows when there is one: with a copy 800
    // wide and a thumbnail 150 wide, the fields show 150.
    const std::optional<PictureCopy>& copy = plan.thumbnail ? plan.thumbnail : plan.resized;
    if (copy) {
        edtWIDTH->setText(QString::number(copy->size.width));
        edtHEIGHT->setText(QString::number(copy->size.height));
    } else if (showingCopySize_) {
        edtWIDTH->setText(QString::number(picture_.width()));
        edtHEIGHT->setText(QString::number(picture_.height()));
    }
    // The size attributes of a copy are those of the file written: shown, greyed, not typed.
    showingCopySize_ = copy.has_value();
    edtWIDTH->setEnabled(!showingCopySize_);
    edtHEIGHT->setEnabled(!showingCopySize_);
}

ImageInsertion ImageDialog::insertion() const {
    ImageInsertion in;
    // Taken from the loaded path and not from the field, so that path, picture and EXIF list
    // belong together while another path is being typed.
    in.fileSRC = fromQ(QDir::fromNativeSeparators(loadedPath_));
    in.edtALT = fromQLine(edtALT->text());
    in.edtWIDTH = fromQLine(edtWIDTH->text());
    in.edtHEIGHT = fromQLine(edtHEIGHT->text());
    in.edtID = fromQLine(edtID->text());
    in.edtCLASS = fromQLine(edtCLASS->text());
    in.exifLines = shownExif();
    in.insertToAlt = CheckBox2->isChecked();
    in.exifTable = chkTABLE->isChecked();
    in.edtCLASS_EXIFTABLE = fromQLine(edtCLASS_EXIFTABLE->text());
    in.edtCLASS_EXIFTR = fromQLine(edtCLASS_EXIFTR->text());
    in.edtCLASS_EXIFTD1 = fromQLine(edtCLASS_EXIFTD1->text());
    in.edtCLASS_EXIFTD2 = fromQLine(edtCLASS_EXIFTD2->text());
    if (!picture_.isNull()) in.pictureSize = {picture_.width(), picture_.height()};
    in.pictureFormat = pictureFormat_.toStdString();
    in.pictureFrames = pictureFrames_;
    in.resize = chkIMGRESIZE->isChecked();
    in.resizeWidth = edtIMGWIDTH->value();
    in.thumbnail = chkIMGTHUMB->isChecked();
    in.thumbnailWidth = edtTHUMBWIDTH->value();
    return in;
}

void ImageDialog::rememberCopyOptions() {
    ProjectSettings& s = ws_.settings;
    const std::string width = std::to_string(edtIMGWIDTH->value());
    const std::string thumbWidth = std::to_string(edtTHUMBWIDTH->value());
    // Compares first, so that an insertion with the same options does not mark the project as
    // changed. Widths are compared as text: a stored value the box replaced by the default counts
    // as a change.
    if (s.chkIMGRESIZE == chkIMGRESIZE->isChecked() && s.edtIMGWIDTH == width &&
        s.chkIMGTHUMB == chkIMGTHUMB->isChecked() && s.edtTHUMBWIDTH == thumbWidth) {
        return;
    }
    s.chkIMGRESIZE = chkIMGRESIZE->isChecked();
    s.edtIMGWIDTH = width;
    s.chkIMGTHUMB = chkIMGTHUMB->isChecked();
    s.edtTHUMBWIDTH = thumbWidth;
    if (ws_.hasProject()) ws_.project.changed = true;
}

void ImageDialog::accept() {
    // A path typed or pasted without Enter is loaded now, with its size and EXIF list.
    if (!loaded_ && !fileSRC->text().trimmed().isEmpty()) chooseFile(typedPath(fileSRC->text()));
    // chooseFile has already reported why the load failed; the dialog stays open for another path.
    if (!loaded_) return;
    const bool inserted = guarded(this, [this] {
        const ImageInsertion in = insertion();
        // Not const: makeCopies writes the encoded bytes into the plan, and insertImage needs them
        // there.
        PicturePlan plan = planPictures(in);
        if (plan.resized || plan.thumbnail) {
            QApplication::setOverrideCursor(Qt::WaitCursor);  // a large photo takes a moment
            // Restores the cursor when the block is left, also when makeCopies throws, so the wait
            // cursor is gone before the error is reported.
            struct Restore {
                ~Restore() { QApplication::restoreOverrideCursor(); }
            } restore;
            makeCopies(picture_, plan);
        }
        markup_ = insertImage(ws_, in, plan);
    });
    if (!inserted) return;
    // Reached after a successful insertion only, so cancelling or a failure leaves the project's
    // options alone.
    rememberCopyOptions();
    QDialog::accept();
}

// Both accept() and reject() end here, so the fields are stored on "Cancel" as well.
void ImageDialog::done(int result) {
    if (settingsRead_) {
        guarded(this, [this] {
            // Reads the file afresh instead of keeping the copy from the constructor, so that
            // other settings written while the dialog was open survive; just the six keys below
            // are replaced.
            IniFile ini = IniFile::load(ws_.home.settingsFile());
            for (QLineEdit* field :
                 {edtID, edtCLASS, edtCLASS_EXIFTABLE, edtCLASS_EXIFTR, edtCLASS_EXIFTD1, edtCLASS_EXIFTD2}) {
                storage::writeText(ini, kSection, field->objectName().toStdString() + "_Text",
                                   fromQLine(field->text()));
            }
            ini.saveOrReport();
        });
    }
    // Stands outside guarded, so the dialog closes even when saving reported an error.
    QDialog::done(result);
}

}  // namespace pm::ui
