/*
 * Builds the widget tree for a project's settings: a splitter with the project list on the left
 * and six tabs of options on the right. The constructor lays out the left side, then calls one
 * build method per tab; each returns a page without a parent, which its scroll area or the tab
 * widget takes over. Form adds the labelled rows. Some controls land in members, while many keep
 * only their object name. No signal is connected and no project is read here, so other code must
 * wire the buttons and fill the fields.
 */
#include "projectpage.h"

#include "widgets.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace pm::ui {

namespace {

// A path is readable from this width on; a narrower row puts it below its label.
constexpr int kPathWidth = 280;

// Adds labelled rows to a form; labels are named "lbl_" + the control, for the language files.
class Form {
public:
    // Installs a new form layout on parent, which must not have a layout yet, as a QWidget takes
    // only one. For rows inside another layout, pass a parentless QFormLayout to the other
    // constructor.
    explicit Form(QWidget* parent) : Form(new QFormLayout(parent)) {}
    // The fields take the width the labels leave; a row too narrow for both (long labels, a
    // narrow window) puts its field below the label instead of squeezing it.
    explicit Form(QFormLayout* layout) : layout_(layout) {
        layout_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        layout_->setRowWrapPolicy(QFormLayout::WrapLongRows);
    }

    // The label is in no layout yet; the caller has to put it in a row, which gives it a parent.
    // The ui:: prefix is needed, as the parameter caption hides the function of that name.
    QLabel* label(const QString& control, const QString& caption) {
        return ui::caption(QStringLiteral("lbl_") + control, caption, nullptr);
    }
    QLineEdit* text(const QString& name, const QString& caption) {
        QLineEdit* e = lineEdit(name);
        layout_->addRow(label(name, caption), e);
        return e;
    }
    // Returns the line edit inside the SpinEdit, so callers get the same type as from text(); the
    // SpinEdit itself is the widget in the row.
    QLineEdit* number(const QString& name, const QString& caption) {
        auto* s = new SpinEdit(name);
        layout_->addRow(label(name, caption), s);
        return s->edit();
    }
    QLineEdit* path(const QString& name, const QString& caption, PathEdit::Mode mode) {
        auto* p = new PathEdit(name, mode);
        // This minimum is what sets off the wrapping chosen in the constructor: beside a label
        // column of 200 pixels the row needs 480 plus spacing, and with less room the field drops
        // below its label.
        p->setMinimumWidth(kPathWidth);
        layout_->addRow(label(name, caption), p);
        return p->edit();
    }
    // A template or data file with its "Edit file" button.
    QToolButton* file(const QString& name, const QString& caption, const QString& editButton) {
        // A form row takes one field widget, so the path and its button share a wrapper. Zero
        // margins line the path up with the fields of other rows, and the path alone has a
        // stretch, so spare width goes to it. The button is returned, not the edit, because
        // callers pair it with the control's name in editFileButtons.
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        auto* p = new PathEdit(name, PathEdit::Mode::OpenFile);
        p->setMinimumWidth(kPathWidth);
        QToolButton* edit = toolButton(editButton, QStringLiteral("Edit"), QStringLiteral("Edit file"));
        h->addWidget(p, 1);
        h->addWidget(edit);
        layout_->addRow(label(name, caption), row);
        return edit;
    }
    QCheckBox* check(const QString& name, const QString& caption) {
        QCheckBox* c = checkBox(name, caption);
        // The empty label text leaves the label column blank and puts the box in the field column;
        // row(QWidget*) spans both columns instead.
        layout_->addRow(QString(), c);
        return c;
    }
    void row(QWidget* w) { layout_->addRow(w); }
    // The label is named after control, not after w, which matters when w is a wrapper around
    // several widgets: it then follows the edit inside, as lbl_edtMAINURI does.
    void row(const QString& control, const QString& caption, QWidget* w) {
        layout_->addRow(label(control, caption), w);
    }
    QFormLayout* layout() const { return layout_; }

private:
    // Not owned by Form: the layout belongs to the widget or layout it is added to, so a Form can
    // be a local that ends with the build method.
    QFormLayout* layout_;
};

QGroupBox* group(const QString& name, const QString& title) {
    auto* g = new QGroupBox(title);
    g->setObjectName(name);
    return g;
}

QPushButton* button(const QString& name, const QString& caption, const QString& hint = {}) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

QListWidget* list(const QString& name) {
    auto* l = new QListWidget;
    l->setObjectName(name);
    return l;
}

// Lets a page scroll when the window is too small for it. The content comes with its layout
// already set, as QScrollArea expects, and belongs to the area afterwards. Being resizable, it
// follows the width of the viewport, so the form fields widen with the window.
QWidget* scrolled(QWidget* content, const QString& name) {
    auto* area = new QScrollArea;
    area->setObjectName(name);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

}  // namespace

// The order of the page calls shows in editFileButtons: buildMainPage adds ten entries and
// buildFeedsPage two more behind them.
ProjectPage::ProjectPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tabPROJECT"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("splitPROJECT"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(split);

    // Left: projects and the local paths.
    auto* left = new QWidget;
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    auto* projects = group(QStringLiteral("gbPROJECTS"), QStringLiteral("Projects"));
    auto* pv = new QVBoxLayout(projects);
    lstPROJEKTY = list(QStringLiteral("lstPROJEKTY"));
    pv->addWidget(lstPROJEKTY, 1);
    auto* pbuttons = new QHBoxLayout;
    btnSAVEPROJECT = toolButton(QStringLiteral("btnSAVEPROJECT"), QStringLiteral("Save"),
                                QStringLiteral("Save to PMP File"), style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Starts disabled, and nothing in this file enables it; other code has to switch it on.
    btnSAVEPROJECT->setEnabled(false);
    RxSpeedButton4 = toolButton(QStringLiteral("RxSpeedButton4"), QStringLiteral("Add project"),
                                QStringLiteral("Add project"), style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    pbuttons->addWidget(btnSAVEPROJECT);
    pbuttons->addWidget(RxSpeedButton4);
    pbuttons->addStretch(1);
    pv->addLayout(pbuttons);
    Form defForm(new QFormLayout);
    // Replaces the WrapLongRows policy set by Form's constructor, so it has to come after it.
    defForm.layout()->setRowWrapPolicy(QFormLayout::WrapAllRows);  // the column is narrow
    cmbDEFPROJ = new QComboBox;
    cmbDEFPROJ->setObjectName(QStringLiteral("cmbDEFPROJ"));
    defForm.row(QStringLiteral("cmbDEFPROJ"), QStringLiteral("Default project:"), cmbDEFPROJ);
    // Until this call the form layout, its label and the combo box have no parent; adding the
    // layout makes projects the parent of both widgets.
    pv->addLayout(defForm.layout());
    lv->addWidget(projects, 1);
    split->addWidget(left);

    pgOPTIONS = new QTabWidget;
    pgOPTIONS->setObjectName(QStringLiteral("pgOPTIONS"));
    pgOPTIONS->addTab(scrolled(buildMainPage(), QStringLiteral("tabMAIN")), QStringLiteral("Main"));
    pgOPTIONS->addTab(scrolled(buildContentPage(), QStringLiteral("tabCONTENT")), QStringLiteral("Content"));
    pgOPTIONS->addTab(scrolled(buildFeedsPage(), QStringLiteral("tabRSS")), QStringLiteral("RSS/RDF/list"));
    pgOPTIONS->addTab(scrolled(buildFtpPage(), QStringLiteral("tabFTP")), QStringLiteral("FTP"));
    pgOPTIONS->addTab(scrolled(buildOtherPage(), QStringLiteral("tabOTHER")), QStringLiteral("Other"));
    // Links goes in without a scroll area: its table scrolls by itself and can take the full
    // height of the tab.
    pgOPTIONS->addTab(buildLinksPage(), QStringLiteral("Links"));
    split->addWidget(pgOPTIONS);
    // Pane 1, the tabs, has the only stretch factor, so a wider window widens the options and
    // leaves the project list as it is. The sizes below are a starting proportion: 200 of 960
    // gives the list about a fifth of the width.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 760});
}

// The edits that path(), text() and number() return are dropped here; btnSHOWWEB and the entries
// of editFileButtons are the pointers kept from this page.
QWidget* ProjectPage::buildMainPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    // The local paths come first and get the page's whole width: they are long.
    auto* paths = group(QStringLiteral("gbPATHS"), QStringLiteral("Local paths"));
    Form pf(paths);
    pf.path(QStringLiteral("pathMAIN"), QStringLiteral("Main Path"), PathEdit::Mode::Folder);
    pf.path(QStringLiteral("pathCONF"), QStringLiteral("Config Folder"), PathEdit::Mode::Folder);
    pf.path(QStringLiteral("pathDATA"), QStringLiteral("Data Folder"), PathEdit::Mode::Folder);
    pf.path(QStringLiteral("pathIMG"), QStringLiteral("IMG Folder"), PathEdit::Mode::Folder);
    v->addWidget(paths);

    auto* site = group(QStringLiteral("gbSITE"), QStringLiteral("Site"));
    Form f(site);
    auto* url = new QWidget;
    auto* uh = new QHBoxLayout(url);
    uh->setContentsMargins(0, 0, 0, 0);
    QLineEdit* edtMAINURI = lineEdit(QStringLiteral("edtMAINURI"));
    btnSHOWWEB = button(QStringLiteral("btnSHOWWEB"), QStringLiteral("Show web"));
    uh->addWidget(edtMAINURI, 1);
    uh->addWidget(btnSHOWWEB);
    f.row(QStringLiteral("edtMAINURI"), QStringLiteral("Main URL:"), url);
    f.number(QStringLiteral("edtCOUNT"), QStringLiteral("Count of Notes on the Main Page"));
    f.text(QStringLiteral("edtMAINHTML"), QStringLiteral("Name of Main HTML Page"));
    f.text(QStringLiteral("dirPATHARCHIVES"), QStringLiteral("Relative Path for Archives"));
    f.text(QStringLiteral("edtEXTENSION"), QStringLiteral("Default extension"));
    f.text(QStringLiteral("edtKEYWORDS"), QStringLiteral("Keywords:"));
    f.check(QStringLiteral("chkSEO"), QStringLiteral("SEO (a page for every post)"));
    v->addWidget(site);

    auto* templates = group(QStringLiteral("gbTEMPLATES"), QStringLiteral("Templates"));
    Form t(templates);
    // The button names cannot be derived from the control names, so the table pairs them:
    // postsTEMPLATE goes with RxSpeedButton5, archiveTEMPLATE with edtF2. Rows appear in table
    // order, and the texts must stay within Latin-1, as the loop converts them with fromLatin1.
    const struct {
        const char* control;
        const char* caption;
        const char* button;
    } files[] = {
        {"fileTEMPLATE", "Template for Main Page", "edtF1"},
        {"postsTEMPLATE", "Template for Posts", "RxSpeedButton5"},
        {"archiveTEMPLATE", "Template for Archive", "edtF2"},
        {"allarchiveTEMPLATE", "Template for All Archives:", "RxSpeedButton11"},
        {"categoryTEMPLATE", "Template for Category", "RxSpeedButton2"},
        {"edtRSSTEMPLATE", "RSS/RDF Template", "edtF3"},
        {"edtATOMTEMPLATE", "Atom feed template:", "RxSpeedButton8"},
        {"edtTXTTEMPLATE", "TXT Template", "edtF4"},
        {"fileDATUM", "Date names file:", "RxSpeedButton6"},
        {"fileincludes", "Includes file:", "RxSpeedButton9"},
    };
    for (const auto& file : files) {
        // The control's name is used twice: for the path field, and beside the button, so that a
        // click can be traced to the file it edits. It is a string literal, so the pointer stays
        // valid after the local table is gone.
        editFileButtons.push_back({t.file(QString::fromLatin1(file.control), QString::fromLatin1(file.caption),
                                          QString::fromLatin1(file.button)),
                                   file.control});
    }
    v->addWidget(templates);

    auto* outputs = group(QStringLiteral("gbOUTPUTS"), QStringLiteral("Output"));
    Form o(outputs);
    o.text(QStringLiteral("edtRSSFILE"), QStringLiteral("Name of RSS File"));
    o.text(QStringLiteral("edtTXTFILE"), QStringLiteral("Name of TXT File"));
    o.path(QStringLiteral("fileRUN"), QStringLiteral("Run program after generate"), PathEdit::Mode::OpenFile);
    v->addWidget(outputs);
    // Takes up the spare height, so the groups stay together at the top when the tab is taller
    // than they need.
    v->addStretch(1);
    return page;
}

QWidget* ProjectPage::buildContentPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    gbCONTENT = group(QStringLiteral("gbCONTENT"), QString());
    Form f(gbCONTENT);
    f.text(QStringLiteral("edtAUTHOR"), QStringLiteral("Author:"));
    f.text(QStringLiteral("edtEMAIL"), QStringLiteral("E-mail:"));
    f.text(QStringLiteral("edtLONGPOSTSEPARATOR"), QStringLiteral("Next (long post)"));
    f.text(QStringLiteral("edtDATEFORM"), QStringLiteral("Date format:"));
    f.text(QStringLiteral("edtCATEGDESC"), QStringLiteral("Category description:"));
    f.number(QStringLiteral("edtPEREX"), QStringLiteral("Perex length"));
    // Both radio groups share one row across the form's two columns; the stretch after them holds
    // them to the left.
    auto* radios = new QWidget;
    auto* rh = new QHBoxLayout(radios);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->addWidget(new RadioGroup(QStringLiteral("rgPARAGRAPH"), QStringLiteral("Paragraphs"),
                                 {QStringLiteral("<br />"), QStringLiteral("<p></p>"), QStringLiteral("unformatted")}));
    rh->addWidget(
        new RadioGroup(QStringLiteral("rgCHARSET"), QStringLiteral("Charset"),
                       {QStringLiteral("windows-1250"), QStringLiteral("iso-8859-2"), QStringLiteral("UTF-8")}));
    rh->addStretch(1);
    f.row(radios);
    v->addWidget(gbCONTENT);

    auto* lists = new Columns;
    auto* cat = group(QStringLiteral("gbCATEGORY"), QStringLiteral("Category"));
    auto* cg = new QGridLayout(cat);
    lstCATEGORY = list(QStringLiteral("lstCATEGORY"));
    // The list spans rows 0 to 3 of column 0, beside Up, Down and Remove in rows 0 to 2 of column
    // 1. The line for a new category therefore starts at row 4; another button fits in row 3
    // without moving anything.
    cg->addWidget(lstCATEGORY, 0, 0, 4, 1);
    btnUP = button(QStringLiteral("btnUP"), QStringLiteral("Up"));
    btnDOWN = button(QStringLiteral("btnDOWN"), QStringLiteral("Down"));
    btnDELCATEGORY = button(QStringLiteral("btnDELCATEGORY"), QStringLiteral("Remove"));
    cg->addWidget(btnUP, 0, 1);
    cg->addWidget(btnDOWN, 1, 1);
    cg->addWidget(btnDELCATEGORY, 2, 1);
    // Kept in a local only, unlike the Add button next to it: code that handles the button has to
    // find this edit in the widget tree.
    QLineEdit* newCat = lineEdit(QStringLiteral("edtNEWCATEGORY"));
    btnADDCATEGORY = button(QStringLiteral("btnADDCATEGORY"), QStringLiteral("Add"));
    cg->addWidget(newCat, 4, 0);
    cg->addWidget(btnADDCATEGORY, 4, 1);
    cg->addWidget(checkBox(QStringLiteral("chkUSECATEGORY"), QStringLiteral("use category")), 5, 0);
    cg->addWidget(checkBox(QStringLiteral("chkSEOCATEG"), QStringLiteral("SEO category")), 6, 0);
    lists->addWidget(cat);

    auto* rep = group(QStringLiteral("gbREPLACE"), QStringLiteral("Replace"));
    auto* rg = new QGridLayout(rep);
    lstREPLACE = list(QStringLiteral("lstREPLACE"));
    // Spans the three columns used below it: the two edits in columns 0 and 1, and Add above
    // Remove in column 2.
    rg->addWidget(lstREPLACE, 0, 0, 1, 3);
    QLineEdit* r1 = lineEdit(QStringLiteral("edtREPL1"));
    // The two edits have no labels; the placeholder, seen while a field is empty, is what tells
    // them apart.
    r1->setPlaceholderText(QStringLiteral("find"));
    QLineEdit* r2 = lineEdit(QStringLiteral("edtREPL2"));
    r2->setPlaceholderText(QStringLiteral("replace with"));
    rg->addWidget(r1, 1, 0);
    rg->addWidget(r2, 1, 1);
    btnADDREPLACE = button(QStringLiteral("btnADDREPLACE"), QStringLiteral("Add"));
    btnDELREPLACE = button(QStringLiteral("btnDELREPLACE"), QStringLiteral("Remove"));
    rg->addWidget(btnADDREPLACE, 1, 2);
    rg->addWidget(btnDELREPLACE, 2, 2);
    lists->addWidget(rep);
    v->addWidget(lists);
    v->addStretch(1);
    return page;
}

QWidget* ProjectPage::buildFeedsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* feeds = group(QStringLiteral("gbRSS"), QStringLiteral("RSS/RDF"));
    Form f(feeds);
    // Built by hand instead of with Form::number, because the remark about 0 has to stand beside
    // the field in the same row. The stretch at the end keeps the two together on the left.
    auto* len = new SpinEdit(QStringLiteral("edtLENGHTPOST"));
    auto* lenRow = new QWidget;
    auto* lh = new QHBoxLayout(lenRow);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->addWidget(len);
    auto* zero = new QLabel(QStringLiteral("(0 = full post)"));
    zero->setObjectName(QStringLiteral("lblFULLPOST"));
    lh->addWidget(zero);
    lh->addStretch(1);
    f.row(QStringLiteral("edtLENGHTPOST"), QStringLiteral("Post length"), lenRow);
    f.check(QStringLiteral("chkFULLRSS"), QStringLiteral("Generate full_rss.xml"));
    f.check(QStringLiteral("chkASCII"), QStringLiteral("ASCII (text export without accents)"));
    v->addWidget(feeds);

    auto* lists = group(QStringLiteral("gbLIST"), QStringLiteral("List of posts"));
    Form l(lists);
    // Joins the same list as the template buttons of the main page, so code that goes through
    // editFileButtons serves both tabs alike.
    editFileButtons.push_back(
        {l.file(QStringLiteral("fileLIST"), QStringLiteral("Template for list:"), QStringLiteral("RxSpeedButton7")),
         "fileLIST"});
    l.text(QStringLiteral("edtLIST"), QStringLiteral("Name of list file:"));
    l.number(QStringLiteral("edtCOUNTLIST"), QStringLiteral("Count of posts:"));
    l.check(QStringLiteral("chkFULLLIST1"), QStringLiteral("All posts"));
    l.text(QStringLiteral("edtLISTINC"), QStringLiteral("Name of formatted list file:"));
    l.number(QStringLiteral("edtCOUNTLISTINC"), QStringLiteral("Count of posts (formatted list):"));
    l.check(QStringLiteral("chkFULLLIST2"), QStringLiteral("All posts (formatted list)"));
    v->addWidget(lists);

    auto* comp = group(QStringLiteral("gbCOMP"), QStringLiteral("Compressor"));
    Form c(comp);
    editFileButtons.push_back({c.file(QStringLiteral("fileCOMP"), QStringLiteral("Template for compressor:"),
                                      QStringLiteral("RxSpeedButton10")),
                               "fileCOMP"});
    c.text(QStringLiteral("edtCOMPFILENAME"), QStringLiteral("Name of compressor file:"));
    c.number(QStringLiteral("edtPOSTCOMP"), QStringLiteral("Count of posts:"));
    c.number(QStringLiteral("edtPEREXCOMP"), QStringLiteral("Compressor Perex length:"));
    v->addWidget(comp);
    v->addStretch(1);
    return page;
}

// Stacks three bands: the server beside the remote folders, the upload group, and the two groups
// for content read back from the server. The local lambdas mk and readGroup fill members through
// reference parameters, so a member pointer such as btnSAVETOLOCAL may be used only after its call
// has run.
QWidget* ProjectPage::buildFtpPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new Columns;

    auto* server = group(QStringLiteral("gbFTP"), QStringLiteral("FTP server"));
    Form f(server);
    f.text(QStringLiteral("edtFTPADDRESS"), QStringLiteral("Address:"));
    f.text(QStringLiteral("edtUSER"), QStringLiteral("User:"));
    auto* pw = new QWidget;
    auto* ph = new QHBoxLayout(pw);
    ph->setContentsMargins(0, 0, 0, 0);
    auto* password = new QLineEdit;
    password->setObjectName(QStringLiteral("edtPASSWORD"));
    // Masks the display only: text() still returns the characters typed. Switching the echo mode
    // is all it takes to show them.
    password->setEchoMode(QLineEdit::Password);
    RxSpeedButton1 = new QToolButton;
    RxSpeedButton1->setObjectName(QStringLiteral("RxSpeedButton1"));
    RxSpeedButton1->setText(QStringLiteral("x"));
    RxSpeedButton1->setToolTip(QStringLiteral("Show/hide password"));
    ph->addWidget(password, 1);
    ph->addWidget(RxSpeedButton1);
    f.row(QStringLiteral("edtPASSWORD"), QStringLiteral("Password:"), pw);
    // Goes into no layout: the parent passed here is what ties it to the group and deletes it with
    // the page. It is hidden, and nothing in this file gives it a text.
    lblPASS = new QLabel(server);
    lblPASS->setObjectName(QStringLiteral("lblPASS"));
    lblPASS->setVisible(false);
    f.check(QStringLiteral("chkKEYRING"), QStringLiteral("Keep the password in the system keyring"))
        ->setToolTip(QStringLiteral("The FTP password is kept in the desktop's keyring (Secret Service) "
                                    "instead of the project file"));
    // Says why the keyring is not offered; unnamed, as its text comes from the system.
    keyringHint = new QLabel;
    keyringHint->setWordWrap(true);
    keyringHint->setVisible(false);
    // The empty label puts the hint in the field column, right under the keyring box, and word
    // wrap lets a long message break instead of widening the form.
    f.layout()->addRow(QString(), keyringHint);
    f.text(QStringLiteral("edtFIREWALL"), QStringLiteral("Firewall:"));
    f.text(QStringLiteral("edtPORT"), QStringLiteral("Port:"));
    f.check(QStringLiteral("chkPROXY"), QStringLiteral("use proxy"));
    rgPROTOCOL =
        new RadioGroup(QStringLiteral("rgPROTOCOL"), QStringLiteral("Protocol"),
                       {QStringLiteral("FTP"), QStringLiteral("FTP over TLS (explicit)"), QStringLiteral("SFTP")});
    f.row(rgPROTOCOL);
    f.check(QStringLiteral("chkPASSIVE"), QStringLiteral("Passive mode (behind NAT or a firewall)"));
    f.path(QStringLiteral("edtCAFILE"), QStringLiteral("Certificate authority file:"), PathEdit::Mode::OpenFile);
    f.path(QStringLiteral("edtSSHKEY"), QStringLiteral("SSH key file:"), PathEdit::Mode::OpenFile);
    f.path(QStringLiteral("edtKNOWNHOSTS"), QStringLiteral("Known hosts file:"), PathEdit::Mode::SaveFile);
    f.number(QStringLiteral("edtCONNECTIONS"), QStringLiteral("Connections at once:"));
    top->addWidget(server);

    auto* remote = group(QStringLiteral("gbREMOTE"), QStringLiteral("Remote folders"));
    Form r(remote);
    r.text(QStringLiteral("rPATHMAIN"), QStringLiteral("Remote Path:"));
    r.text(QStringLiteral("rDATAPATH"), QStringLiteral("Remote Data Path:"));
    r.text(QStringLiteral("rCONFPATH"), QStringLiteral("Remote Conf. Path:"));
    r.text(QStringLiteral("rIMGPATH"), QStringLiteral("Remote Images Path:"));
    r.text(QStringLiteral("edtCOMMENTS"), QStringLiteral("Remote comments path:"));
    // A local folder among remote ones, hence a path field; the remote paths are plain text, as
    // they name folders on the server.
    r.path(QStringLiteral("dirLOCALCOMMENTS"), QStringLiteral("Local comments path:"), PathEdit::Mode::Folder);
    r.text(QStringLiteral("edtNOTE"), QStringLiteral("Note:"));
    top->addWidget(remote);
    v->addWidget(top);

    auto* send = group(QStringLiteral("gbSEND"), QStringLiteral("Upload"));
    auto* sendLayout = new QVBoxLayout(send);
    auto* sendColumns = new Columns;
    sendLayout->addWidget(sendColumns);
    auto* lists = new QWidget;
    auto* sg = new QGridLayout(lists);
    sg->setContentsMargins(0, 0, 0, 0);
    sg->addWidget(caption(QStringLiteral("lbl_lstFILESFTP"), QStringLiteral("Files"), nullptr), 0, 0);
    RxSpeedButton3 = toolButton(QStringLiteral("RxSpeedButton3"), QStringLiteral("Remove from list"),
                                QStringLiteral("Remove from list"));
    sg->addWidget(RxSpeedButton3, 0, 1, Qt::AlignRight);
    lstFILESFTP = list(QStringLiteral("lstFILESFTP"));
    sg->addWidget(lstFILESFTP, 1, 0, 1, 2);
    sg->addWidget(caption(QStringLiteral("lbl_lstIMAGES"), QStringLiteral("Images"), nullptr), 0, 2);
    lstIMAGES = list(QStringLiteral("lstIMAGES"));
    sg->addWidget(lstIMAGES, 1, 2);
    // Column 1, which holds the remove button, has no stretch and keeps its own width. The rest is
    // shared 2 to 1 where minimum widths allow: of 600 pixels, 400 go to column 0 and 200 to the
    // images.
    sg->setColumnStretch(0, 2);
    sg->setColumnStretch(2, 1);
    sendColumns->addWidget(lists, 2);
    auto* checksBox = new QWidget;
    auto* checks = new QVBoxLayout(checksBox);
    checks->setContentsMargins(0, 0, 0, 0);
    // Takes the member by reference, creates the box and stores it there. Each call appends to the
    // same column, so the order of calls, mixed with the addWidget calls for buttons, is the order
    // on screen: chkSYNCDELETE comes between the sync button and its preview because it is made
    // between them.
    auto mk = [&](QCheckBox*& c, const char* name, const char* caption) {
        c = checkBox(QString::fromLatin1(name), QString::fromLatin1(caption));
        checks->addWidget(c);
    };
    mk(chkALLFILES, "chkALLFILES", "Send content of DATA Folder");
    mk(chkOTHERFILES, "chkOTHERFILES", "Send content of CONF Folder");
    mk(chkALLIMAGES, "chkALLIMAGES", "Send All Files from IMG folder");
    mk(chkDELDATAREMOTE, "chkDELDATAREMOTE", "Delete Files in Remote DATA Folder");
    mk(chkDELCONFREMOTE, "chkDELCONFREMOTE", "Delete Files in Remote CONF Folder");
    btnSENDFTP = button(QStringLiteral("btnSENDFTP"), QStringLiteral("&Send to FTP"));
    // The four buttons of this column start disabled, this one here and the other three in the
    // loop below; nothing in this file enables them.
    btnSENDFTP->setEnabled(false);
    checks->addWidget(btnSENDFTP);
    // The whole site against what the server holds, and what each would do beforehand.
    btnSHOWSEND = button(QStringLiteral("btnSHOWSEND"), QStringLiteral("Show what would be sent"));
    checks->addWidget(btnSHOWSEND);
    // The mnemonic sits on the y, as Alt+S already belongs to btnSENDFTP; two buttons sharing a
    // key would make it ambiguous.
    btnSYNCFTP =
        button(QStringLiteral("btnSYNCFTP"), QStringLiteral("S&ynchronise site"),
               QStringLiteral("Upload every file of the site that the server lacks or holds in an older form"));
    checks->addWidget(btnSYNCFTP);
    mk(chkSYNCDELETE, "chkSYNCDELETE", "Delete remote files the site no longer has");
    btnSHOWSYNC = button(QStringLiteral("btnSHOWSYNC"), QStringLiteral("Show what a sync would do"));
    checks->addWidget(btnSHOWSYNC);
    for (QPushButton* b : {btnSHOWSEND, btnSYNCFTP, btnSHOWSYNC}) b->setEnabled(false);
    pbSENDFTP = new QProgressBar;
    pbSENDFTP->setObjectName(QStringLiteral("pbSENDFTP"));
    pbSENDFTP->setVisible(false);
    checks->addWidget(pbSENDFTP);
    checks->addStretch(1);
    sendColumns->addWidget(checksBox, 1);
    lstCHANGED = list(QStringLiteral("lstCHANGED"));
    lstDATAFTP = list(QStringLiteral("lstDATAFTP"));
    lstOTHERFILES = list(QStringLiteral("lstOTHERFILES"));
    // These lists are never shown by this file, yet they are real widgets that can hold entries.
    // The explicit hide has to stay: Qt shows the children of a page along with it, except those
    // hidden by a call. Adding them to the layout gives them a parent, which deletes them with the
    // page.
    for (auto* hidden : {lstCHANGED, lstDATAFTP, lstOTHERFILES}) {
        hidden->setVisible(false);
        sendLayout->addWidget(hidden);
    }
    v->addWidget(send);

    auto* back = new Columns;
    // Builds one group of list, delete option and save button, and hands the three widgets back
    // through the reference parameters. The save buttons of both groups carry the same caption, so
    // only the object name and the member tell them apart. The groups are added to back in call
    // order, DATA before CONF.
    auto readGroup = [&](const char* name, const char* title, QListWidget*& lst, const char* listName,
                         QPushButton*& btn, const char* btnName, QCheckBox*& chk, const char* chkName,
                         const char* chkCaption) {
        auto* g = group(QString::fromLatin1(name), QString::fromLatin1(title));
        auto* gv = new QVBoxLayout(g);
        lst = list(QString::fromLatin1(listName));
        gv->addWidget(lst);
        chk = checkBox(QString::fromLatin1(chkName), QString::fromLatin1(chkCaption));
        gv->addWidget(chk);
        btn = button(QString::fromLatin1(btnName), QStringLiteral("Save to local disk"));
        gv->addWidget(btn);
        back->addWidget(g);
    };
    readGroup("gbFROMFTP", "Content of DATA Folder from FTP", lstFROMFTP, "lstFROMFTP", btnSAVETOLOCAL,
              "btnSAVETOLOCAL", chkDELDATALOCAL, "chkDELDATALOCAL", "Delete Files in Local DATA Folder");
    readGroup("gbTEMPFROMFTP", "Content of CONF Folder from FTP", lstTEMPFROMFTP, "lstTEMPFROMFTP", btnSAVECONFTOLOCAL,
              "btnSAVECONFTOLOCAL", chkDELCONFLOCAL, "chkDELCONFLOCAL", "Delete Files in Local CONF Folder");
    v->addWidget(back);
    return page;
}

QWidget* ProjectPage::buildOtherPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new Columns;

    auto* cal = group(QStringLiteral("gbCALENDAR"), QStringLiteral("Calendar"));
    Form c(cal);
    c.text(QStringLiteral("edtCLASS_CALENDAR"), QStringLiteral("CLASS for table:"));
    c.text(QStringLiteral("edtCLASS_LINK"), QStringLiteral("CLASS for link:"));
    c.text(QStringLiteral("edtCLASS_TITLE"), QStringLiteral("CLASS for title:"));
    c.text(QStringLiteral("edtCLASS_WEEKEND"), QStringLiteral("CLASS for weekend:"));
    c.text(QStringLiteral("edtARROWLEFT"), QStringLiteral("Arrow to previous month:"));
    c.text(QStringLiteral("edtARROWRIGHT"), QStringLiteral("Arrow to next month:"));
    c.check(QStringLiteral("chkSEOANO"), QStringLiteral("Generate SEO links"));
    top->addWidget(cal);

    auto* arch = group(QStringLiteral("gbARCHIVES"), QStringLiteral("Archives"));
    Form a(arch);
    a.number(QStringLiteral("edtARCH"), QStringLiteral("Count of links:"));
    a.check(QStringLiteral("chkLISTARCH"), QStringLiteral("All links"));
    a.text(QStringLiteral("edtCONTINUE"), QStringLiteral("Continue"));
    a.check(QStringLiteral("chkCOUNTOFPOSTS"), QStringLiteral("Generate number of posts in month"));
    auto* brackets = new QWidget;
    auto* bh = new QHBoxLayout(brackets);
    bh->setContentsMargins(0, 0, 0, 0);
    // Two narrow edits share one row, and its label is named after the first, lbl_edtZAV1; the
    // second has no label of its own. The width limit of 40 pixels suits a character or two.
    for (const char* name : {"edtZAV1", "edtZAV2"}) {
        QLineEdit* e = lineEdit(QString::fromLatin1(name));
        e->setMaximumWidth(40);
        bh->addWidget(e);
    }
    bh->addStretch(1);
    a.row(QStringLiteral("edtZAV1"), QStringLiteral("Brackets:"), brackets);
    a.text(QStringLiteral("edtSEPARATOR"), QStringLiteral("Month separator:"));
    a.text(QStringLiteral("edtARCHIVEALLNAME"), QStringLiteral("Name of all archives file:"));
    top->addWidget(arch);
    v->addWidget(top);

    auto* posts = group(QStringLiteral("gbPOSTLINKS"), QStringLiteral("Post pages"));
    Form p(posts);
    p.text(QStringLiteral("edtPREVIEWPOST"), QStringLiteral("Preview post:"));
    p.text(QStringLiteral("edtNEXTPOST"), QStringLiteral("Next post:"));
    v->addWidget(posts);

    auto* editor = group(QStringLiteral("gbEDITOR"), QStringLiteral("Templates editor"));
    Form e(editor);
    chkUSEINT = e.check(QStringLiteral("chkUSEINT"), QStringLiteral("Use internal editor for templates"));
    QLineEdit* ext = lineEdit(QStringLiteral("edtEXTEDITOR"));
    // Made apart from its row because the label itself is kept in a member; Form::text would
    // create it too but return only the edit.
    lblEXTEDITOR = e.label(QStringLiteral("edtEXTEDITOR"), QStringLiteral("External editor for templates:"));
    e.layout()->addRow(lblEXTEDITOR, ext);
    lblEXTEDITORNOTE = new QLabel(
        QStringLiteral("This program is not on this system: templates open in the desktop's default editor."));
    lblEXTEDITORNOTE->setObjectName(QStringLiteral("lblEXTEDITORNOTE"));
    lblEXTEDITORNOTE->setWordWrap(true);
    // Hidden until other code finds that the message applies; the text itself is already complete
    // here.
    lblEXTEDITORNOTE->setVisible(false);
    e.layout()->addRow(QString(), lblEXTEDITORNOTE);
    v->addWidget(editor);

    pnlTORNBY = group(QStringLiteral("pnlTORNBY"), QStringLiteral("Calendar to file"));
    Form t(pnlTORNBY);
    auto* fileRow = new QWidget;
    auto* fh = new QHBoxLayout(fileRow);
    fh->setContentsMargins(0, 0, 0, 0);
    auto* gen = new PathEdit(QStringLiteral("fileGENCAL"), PathEdit::Mode::SaveFile);
    Button1 = button(QStringLiteral("Button1"), QStringLiteral("Generate"));
    fh->addWidget(gen, 1);
    fh->addWidget(Button1);
    t.row(QStringLiteral("fileGENCAL"), QStringLiteral("Generate to file:"), fileRow);
    // Hides the whole group with its rows. The controls still exist, so Button1 is a valid pointer
    // meanwhile, and showing pnlTORNBY brings them all into view.
    pnlTORNBY->setVisible(false);
    v->addWidget(pnlTORNBY);
    v->addStretch(1);
    return page;
}

QWidget* ProjectPage::buildLinksPage() {
    auto* page = new QWidget;
    // The page names itself, since it does not pass through scrolled(), which names the other
    // tabs.
    page->setObjectName(QStringLiteral("tabLINKS"));
    auto* v = new QVBoxLayout(page);
    auto* g = group(QStringLiteral("gbLINKS"), QStringLiteral("Interesting links"));
    auto* gv = new QVBoxLayout(g);
    gridLINKS = new QTableWidget(1, 4);
    gridLINKS->setObjectName(QStringLiteral("gridLINKS"));
    gridLINKS->setHorizontalHeaderLabels(
        {QStringLiteral("Title"), QStringLiteral("Source; Date"), QStringLiteral("URL"), QString()});
    // The first three columns share the width that the last one leaves: in a viewport of 928
    // pixels, 28 go to column 3 and 300 to each of the others. Column 3 has an empty heading.
    gridLINKS->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gridLINKS->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    gridLINKS->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    gridLINKS->setColumnWidth(3, 28);
    gridLINKS->verticalHeader()->setVisible(false);
    gv->addWidget(gridLINKS, 1);
    auto* buttons = new QHBoxLayout;
    btnADDLINKS = button(QStringLiteral("btnADDLINKS"), QStringLiteral("Add to list"));
    Button3 = button(QStringLiteral("Button3"), QStringLiteral("Generate include file"));
    buttons->addWidget(btnADDLINKS);
    buttons->addWidget(Button3);
    buttons->addStretch(1);
    gv->addLayout(buttons);
    // The group already has gv as its layout, so the form starts from a parentless QFormLayout and
    // is nested in gv below; passing g to Form would try to install a second layout.
    Form f(new QFormLayout);
    f.path(QStringLiteral("fileINCLUDELINKS"), QStringLiteral("Include file:"), PathEdit::Mode::SaveFile);
    f.text(QStringLiteral("edtCOMMENTLINKS"), QStringLiteral("Comments:"));
    gv->addLayout(f.layout());
    auto* remind = new QLabel(QStringLiteral("Dont't forget to save links to project!!!"));
    remind->setObjectName(QStringLiteral("lblLINKSREMIND"));
    gv->addWidget(remind);
    v->addWidget(g);
    return page;
}

}  // namespace pm::ui
