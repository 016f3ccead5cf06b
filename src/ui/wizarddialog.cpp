/*
 * Leads the user through four pages, welcome, main, FTP and info, and has a project created on the
 * way. The project logic lives in wizard_; the dialog moves values between its widgets and
 * wizard_.fields with pull() and push(). Next and Back both call leave(), which pulls the fields
 * and runs the page's step, and only if that succeeds enter(), which shows the new page and sets
 * the buttons. Closing ends in done(), which stores the placement and opens the created project
 * once. The captions come from one table, chosen by the wizard's language at construction.
 */
#include "wizarddialog.h"

#include "guard.h"
#include "placement.h"
#include "textconv.h"
#include "widgets.h"

#include "session/lifecycle.h"
#include "session/session.h"
#include "session/workspace.h"

#include "project/dialogplacement.h"
#include "project/protocol.h"

#include "base/placement.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace pm::ui {

// The wizard's texts in each interface language; the Czech ones are the wizard's own. The
// instructions name the buttons by the captions they have in that language.
struct WizardTexts {
    // The tables below fill these members by position, and all of them are plain strings, so the
    // compiler does not notice a swapped or dropped text: the captions after it would just shift
    // by one. A member added here needs its string at the same place in all three tables.
    const char *title, *back, *next, *create, *finish;
    const char *welcome, *welcomeText, *welcomeHint;
    const char *mainText, *name, *url, *folder;
    const char *ftp, *ftpText, *address, *user, *password, *showPassword, *firewall, *port, *proxy;
    // As the project's FTP page names them.
    const char *protocol, *protocolFtp, *protocolFtps, *protocolSftp, *sshKey, *knownHosts, *chooseFile, *chooseFolder;
    const char *remoteMain, *remoteData, *remoteConf, *remoteImg;
    const char *info, *infoCreated, *infoText;
};

namespace {

// The window's fixed inner size. restorePlacement() uses half of it, 320 by 230, to find or set
// the centre.
constexpr int kWidth = 640;
constexpr int kHeight = 460;
constexpr int kPictureWidth = 150;
// Reading and writing have to name the same section, or a stored position would not be found
// again.
constexpr std::string_view kPlacementSection = "Wizard";

// The tables are static, so the returned reference stays valid after the call; the dialog keeps
// its address in texts_ for its whole life.
const WizardTexts& textsFor(StarterLanguage language) {
    // An & marks the letter that works with Alt, so "< &Předchozí" answers to Alt+P. Within each
    // table the button captions mark different letters, which keeps buttons shown together from
    // competing for a key.
    static const WizardTexts czech{
        "Průvodce vytvořením weblogu",
        "< &Předchozí",
        "&Další >",
        "&Vytvořit >",
        "&OK",
        "Vítejte v programu Postmill",
        "Tento průvodce vám pomůže s nastavením a vytvořením weblogu. Je to skutečně jednoduché. Stačí vyplnit "
        "několik položek a po nastavení stisknout tlačítko Další, případně se vrátit k předchozímu nastavení "
        "tlačítkem Předchozí.",
        "Pro pokračování stiskněte tlačítko Další, pro ukončení průvodce stiskněte tlačítko OK.",
        "Vypllňte prosím název weblogu, umístění a stiskněte tlačítko Vytvořit",
        "Název weblogu:",
        "URL:",
        "Umístění:",
        "Nastavení FTP",
        "Vypllňte prosím potřebné údaje pro správnou činnost FTP klienta",
        "Adresa:",
        "Uživatel:",
        "Heslo:",
        "Zobrazit/skrýt heslo",
        "Firewall:",
        "Port:",
        "použít proxy",
        "Protokol:",
        "FTP",
        "FTP přes TLS (explicitní)",
        "SFTP",
        "Soubor klíče SSH:",
        "Soubor známých serverů:",
        "Vybrat soubor",
        "Vybrat složku",
        "Vzdálený adresář:",
        "Vzdálený data adresář:",
        "Vzdálený conf. adresář:",
        "Vzdálený img adresář:",
        "Gratuluji!",
        "Weblog byl vytvořen",
        "Nyní nastal čas k napsání prvního příspěvku do vašeho nového weblogu. Po stisknutí tlačítka OK se nový "
        "weblog otevře: první příspěvek napíšete na kartě Blog a stránky vytvoříte příkazem Generovat (F9).\n\n"
        "Pokud se vám Postmill líbí, dejte prosím o svém novém weblogu vědět autorovi programu. Rád se podívá, co "
        "jste s programem vytvořili, a s vaším svolením může adresu vašeho weblogu zařadit mezi ukázky na stránkách "
        "programu.\n\n"
        "Stačí poslat krátkou zprávu s adresou weblogu přes stránky programu (nabídka Nápověda, položka Postmill na "
        "webu). Děkujeme a přejeme hodně radosti z psaní!",
    };
    // Also the table for a language value that has no case in the switch below.
    static const WizardTexts english{
        "Weblog setup wizard",
        "< &Back",
        "&Next >",
        "&Create >",
        "&OK",
        "Welcome to Postmill",
        "This wizard helps you set up and create a weblog. It really is simple: fill in a few fields and press "
        "Next, or go back to the previous step with Back.",
        "To go on press Next; to close the wizard press OK.",
        "Please fill in the weblog's name and its location and press Create.",
        "Weblog name:",
        "URL:",
        "Location:",
        "FTP settings",
        "Please fill in what the FTP client needs to publish your weblog.",
        "Address:",
        "User:",
        "Password:",
        "Show/hide password",
        "Firewall:",
        "Port:",
        "use proxy",
        "Protocol:",
        "FTP",
        "FTP over TLS (explicit)",
        "SFTP",
        "SSH key file:",
        "Known hosts file:",
        "Choose file",
        "Choose folder",
        "Remote folder:",
        "Remote data folder:",
        "Remote conf. folder:",
        "Remote img folder:",
        "Congratulations!",
        "The weblog has been created",
        "Now is the time to write the first post of your new weblog. When you press OK the new weblog opens: write "
        "the first post on the Blog tab and make the pages with Generate (F9).\n\n"
        "If you like Postmill, please tell its author about your new weblog. He will gladly look at what you made "
        "with the program and, with your permission, list your weblog among the examples on the program's pages.\n\n"
        "Just send a short message with your weblog's address through the program's pages (menu Help, item "
        "Postmill on the WWW). Thank you, and enjoy writing!",
    };
    // The mark may stand inside a word: "Ď&alej >" takes the A and not the accented first letter.
    static const WizardTexts slovak{
        "Sprievodca vytvorením weblogu",
        "< &Späť",
        "Ď&alej >",
        "&Vytvoriť >",
        "&OK",
        "Vitajte v programe Postmill",
        "Tento sprievodca vám pomôže s nastavením a vytvorením weblogu. Je to naozaj jednoduché. Stačí vyplniť "
        "niekoľko položiek a po nastavení stlačiť tlačidlo Ďalej, prípadne sa vrátiť k predchádzajúcemu nastaveniu "
        "tlačidlom Späť.",
        "Pre pokračovanie stlačte tlačidlo Ďalej, pre ukončenie sprievodcu stlačte tlačidlo OK.",
        "Vyplňte prosím názov weblogu, umiestnenie a stlačte tlačidlo Vytvoriť",
        "Názov weblogu:",
        "URL:",
        "Umiestnenie:",
        "Nastavenie FTP",
        "Vyplňte prosím potrebné údaje pre správnu činnosť FTP klienta",
        "Adresa:",
        "Používateľ:",
        "Heslo:",
        "Zobraziť/skryť heslo",
        "Firewall:",
        "Port:",
        "použiť proxy",
        "Protokol:",
        "FTP",
        "FTP cez TLS (explicitné)",
        "SFTP",
        "Súbor kľúča SSH:",
        "Súbor známych serverov:",
        "Vybrať súbor",
        "Vybrať priečinok",
        "Vzdialený adresár:",
        "Vzdialený data adresár:",
        "Vzdialený conf. adresár:",
        "Vzdialený img adresár:",
        "Gratulujem!",
        "Weblog bol vytvorený",
        "Teraz nastal čas napísať prvý príspevok do vášho nového weblogu. Po stlačení tlačidla OK sa nový weblog "
        "otvorí: prvý príspevok napíšete na karte Blog a stránky vytvoríte príkazom Generovať (F9).\n\n"
        "Ak sa vám Postmill páči, dajte prosím o svojom novom weblogu vedieť autorovi programu. Rád sa pozrie, čo "
        "ste s programom vytvorili, a s vaším súhlasom môže adresu vášho weblogu zaradiť medzi ukážky na stránkach "
        "programu.\n\n"
        "Stačí poslať krátku správu s adresou weblogu cez stránky programu (ponuka Pomocník, položka Postmill na "
        "webe). Ďakujeme a prajeme veľa radosti z písania!",
    };
    switch (language) {
        case StarterLanguage::Czech:
            return czech;
        case StarterLanguage::Slovak:
            return slovak;
        case StarterLanguage::English:
            // Leaves the switch for the return below it, so every path through the function yields
            // a table.
            break;
    }
    return english;
}

// The literals are UTF-8. Read as Latin-1, an accented letter would show as two characters.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* heading(const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    // Relative to the label's own font, so a 9 point font gives a heading of 13.5 points.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    l->setFont(f);
    return l;
}

// A form whose fields take the width the labels leave; a row too narrow for both puts its field
// below the label.
QFormLayout* growingForm() {
    auto* form = new QFormLayout;
    // Without this policy the fields could stay at their preferred width on some platforms, as the
    // default depends on the style.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    return form;
}

QLabel* paragraph(const QString& text, const char* name) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    // The window cannot grow, so a long text has to break into lines; unwrapped, it would ask for
    // the width of its longest line.
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The picture down the left side of the welcome page: the starter logo on a blue band.
QPixmap sidePicture(const Workspace& ws) {
    // The result is 150 by 380, which leaves 80 of the window's height for the separator, the
    // buttons and the margins.
    QPixmap pm(kPictureWidth, kHeight - 80);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x2B, 0x59, 0xC3));
    g.setColorAt(1, QColor(0x1D, 0x3F, 0x94));
    p.fillRect(pm.rect(), g);
    // With no logo file, or one Qt cannot decode, the band is still drawn with just the program's
    // name.
    if (const auto logo = ws.home.findResource("conf/logo.gif")) {
        const QImage image(toQ(*logo));
        // Centred across the band: a logo 100 wide starts at 25. One wider than 150 gets a
        // negative start and is cut on both sides.
        if (!image.isNull()) p.drawImage(QPoint((pm.width() - image.width()) / 2, 32), image);
    }
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(14);
    p.setFont(f);
    // Drawn after the logo, so the name stays on top if a logo more than 108 high reaches down
    // into its line.
    p.drawText(QRect(0, 140, pm.width(), 30), Qt::AlignHCenter, QStringLiteral("Postmill"));
    return pm;
}

}  // namespace

// texts_ is chosen from wizard_.language, so wizard_ must be declared before texts_ in the class;
// members are initialised in the order of their declaration, whatever the order of this list.
SetupWizard::SetupWizard(Workspace& ws, QWidget* parent)
    : QDialog(parent), ws_(ws), wizard_(ws), texts_(&textsFor(wizard_.language)) {
    setObjectName(QStringLiteral("frmWIZARD"));
    setWindowTitle(u(texts_->title));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    pages = new QStackedWidget;
    pages->setObjectName(QStringLiteral("PageManager"));
    // The pages must be added in the order of the constants Welcome, Main, Ftp and Info, because
    // enter() uses those as indexes into the stack.
    pages->addWidget(buildWelcome());
    pages->addWidget(buildMain());
    pages->addWidget(buildFtp());
    pages->addWidget(buildInfo());
    layout->addWidget(pages, 1);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    btnPREV = new QPushButton(u(texts_->back));
    btnPREV->setObjectName(QStringLiteral("btnPREV"));
    btnNEXT = new QPushButton(u(texts_->next));
    btnNEXT->setObjectName(QStringLiteral("btnNEXT"));
    btnFINISH = new QPushButton(u(texts_->finish));
    btnFINISH->setObjectName(QStringLiteral("btnFINISH"));
    // Push buttons in a dialog are auto-default, so the focused one would take over Enter. With
    // that off, Enter in a field presses btnNEXT.
    for (QPushButton* b : {btnPREV, btnNEXT, btnFINISH}) b->setAutoDefault(false);
    btnNEXT->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btnPREV);
    buttons->addWidget(btnNEXT);
    buttons->addSpacing(16);
    buttons->addWidget(btnFINISH);
    layout->addLayout(buttons);

    connect(btnNEXT, &QPushButton::clicked, this, &SetupWizard::next);
    connect(btnPREV, &QPushButton::clicked, this, &SetupWizard::back);
    // accept() goes to done() and not through leave(), so the step of the page then showing is not
    // run.
    connect(btnFINISH, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(kWidth, kHeight);
    // Needs the widgets of all the pages, so it follows their construction. It brings in the
    // wizard's starting values before the first pull() could overwrite them with empty fields.
    push();
    enter(Welcome);
    // The size has to be fixed first, since the position is worked out from it.
    restorePlacement();
}

QWidget* SetupWizard::buildWelcome() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("welcome"));
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(sidePicture(ws_));
    picture->setAlignment(Qt::AlignTop);
    h->addWidget(picture);
    auto* v = new QVBoxLayout;
    v->setContentsMargins(12, 8, 8, 8);
    v->addWidget(heading(u(texts_->welcome), "lblWELCOME"));
    v->addSpacing(12);
    v->addWidget(paragraph(u(texts_->welcomeText), "lblWELCOMETEXT"));
    v->addSpacing(12);
    v->addWidget(paragraph(u(texts_->welcomeHint), "lblWELCOMEHINT"));
    v->addStretch(1);
    // Only the text column stretches; the picture keeps its own width.
    h->addLayout(v, 1);
    return page;
}

QWidget* SetupWizard::buildMain() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("main"));
    auto* v = new QVBoxLayout(page);
    // Taken from no table, as the word is the same in the three languages.
    v->addWidget(heading(QStringLiteral("Weblog"), "lblMAIN"));
    v->addWidget(paragraph(u(texts_->mainText), "lblMAINTEXT"));
    v->addSpacing(12);
    auto* form = growingForm();
    edtNAMEPROJECT = lineEdit("edtNAMEPROJECT");
    edtURL = lineEdit("edtURL");
    dirPATHPROJECT = new PathEdit(QStringLiteral("dirPATHPROJECT"), PathEdit::Mode::Folder);
    // PathEdit gives its button a hint of its own, which is replaced by one in the wizard's
    // language. The button is found by the name PathEdit builds, the control's name plus
    // "_browse"; if the two went out of step, findChild() would return null and this call would go
    // through it.
    dirPATHPROJECT->findChild<QToolButton*>(QStringLiteral("dirPATHPROJECT_browse"))
        ->setToolTip(u(texts_->chooseFolder));
    form->addRow(u(texts_->name), edtNAMEPROJECT);
    form->addRow(u(texts_->url), edtURL);
    form->addRow(u(texts_->folder), dirPATHPROJECT);
    v->addLayout(form);
    v->addStretch(1);
    return page;
}

QWidget* SetupWizard::buildFtp() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("ftp"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(heading(u(texts_->ftp), "lblFTP"));
    v->addWidget(paragraph(u(texts_->ftpText), "lblFTPTEXT"));
    v->addSpacing(8);

    auto* columns = new QHBoxLayout;
    auto* left = growingForm();
    edtFTPADDRESS = lineEdit("edtFTPADDRESS");
    edtUSER = lineEdit("edtUSER");
    edtPASSWORD = lineEdit("edtPASSWORD");
    edtPASSWORD->setEchoMode(QLineEdit::Password);
    RxSpeedButton1 = new QToolButton;
    RxSpeedButton1->setObjectName(QStringLiteral("RxSpeedButton1"));
    RxSpeedButton1->setText(QStringLiteral("x"));
    RxSpeedButton1->setToolTip(u(texts_->showPassword));
    auto* password = new QHBoxLayout;
    password->setSpacing(2);
    password->addWidget(edtPASSWORD, 1);
    password->addWidget(RxSpeedButton1);
    edtFIREWALL = lineEdit("edtFIREWALL");
    edtPORT = lineEdit("edtPORT");
    edtPORT->setMaximumWidth(80);
    chkPROXY = checkBox("chkPROXY", u(texts_->proxy));
    left->addRow(u(texts_->address), edtFTPADDRESS);
    left->addRow(u(texts_->user), edtUSER);
    left->addRow(u(texts_->password), password);
    left->addRow(u(texts_->firewall), edtFIREWALL);
    left->addRow(u(texts_->port), edtPORT);
    // With an empty text the form creates no label for this row, which enableProtocolFields() has
    // to allow for.
    left->addRow(QString(), chkPROXY);
    columns->addLayout(left, 1);
    columns->addSpacing(12);

    auto* right = growingForm();
    rPATHMAIN = lineEdit("rPATHMAIN");
    rDATAPATH = lineEdit("rDATAPATH");
    rCONFPATH = lineEdit("rCONFPATH");
    rIMGPATH = lineEdit("rIMGPATH");
    right->addRow(u(texts_->remoteMain), rPATHMAIN);
    right->addRow(u(texts_->remoteData), rDATAPATH);
    right->addRow(u(texts_->remoteConf), rCONFPATH);
    right->addRow(u(texts_->remoteImg), rIMGPATH);
    columns->addLayout(right, 1);
    v->addLayout(columns);

    // The protocol and the SFTP files take the page's whole width, as file names are long.
    auto* connection = growingForm();
    rgPROTOCOL = new QComboBox;
    rgPROTOCOL->setObjectName(QStringLiteral("rgPROTOCOL"));
    // The position in the list is the protocol number kept in the fields and given to
    // appliesToProtocol(), so the order of the items must not change on its own.
    rgPROTOCOL->addItems({u(texts_->protocolFtp), u(texts_->protocolFtps), u(texts_->protocolSftp)});
    rgPROTOCOL->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* protocolRow = new QHBoxLayout;
    protocolRow->addWidget(rgPROTOCOL);
    protocolRow->addStretch(1);
    edtSSHKEY = new PathEdit(QStringLiteral("edtSSHKEY"), PathEdit::Mode::OpenFile);
    // A save dialog accepts a name that does not exist yet, whereas an open dialog insists on an
    // existing file.
    edtKNOWNHOSTS = new PathEdit(QStringLiteral("edtKNOWNHOSTS"), PathEdit::Mode::SaveFile);
    for (PathEdit* e : {edtSSHKEY, edtKNOWNHOSTS}) {
        // The name comes from the inner edit, because the PathEdit itself is named with "_box":
        // "edtSSHKEY" leads to "edtSSHKEY_browse".
        e->findChild<QToolButton*>(e->edit()->objectName() + QStringLiteral("_browse"))
            ->setToolTip(u(texts_->chooseFile));
    }
    connection->addRow(u(texts_->protocol), protocolRow);
    connection->addRow(u(texts_->sshKey), edtSSHKEY);
    connection->addRow(u(texts_->knownHosts), edtKNOWNHOSTS);
    v->addLayout(connection);

    lblPASS = new QLabel;
    lblPASS->setObjectName(QStringLiteral("lblPASS"));
    // Kept hidden here; its text follows the field of the same name whenever the password changes.
    lblPASS->setVisible(false);
    v->addWidget(lblPASS);
    v->addStretch(1);

    // textChanged also fires when the program sets the text, which is why push() blocks the
    // signal. As each change reaches the wizard here, pull() does not read the password.
    connect(edtPASSWORD, &QLineEdit::textChanged, this, [this](const QString& text) {
        wizard_.edtPASSWORDChange(fromQLine(text));
        lblPASS->setText(toQ(wizard_.fields.lblPASS));
    });
    // activated is sent only for a choice by the user, so the setCurrentIndex() in push() does not
    // run this and cannot alter the port.
    connect(rgPROTOCOL, &QComboBox::activated, this, [this](int index) {
        // The wizard has to see what is typed now, the port included, before it reacts to the new
        // protocol. Afterwards only the port is copied back, so the other fields stay as the user
        // left them.
        pull();
        wizard_.rgPROTOCOLChange(index);
        edtPORT->setText(toQ(wizard_.fields.edtPORT));
        enableProtocolFields();
    });
    connect(RxSpeedButton1, &QToolButton::clicked, this, [this] {
        edtPASSWORD->setEchoMode(edtPASSWORD->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                                : QLineEdit::Password);
    });
    return page;
}

QWidget* SetupWizard::buildInfo() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("info"));
    auto* v = new QVBoxLayout(page);
    v->addWidget(heading(u(texts_->info), "lblINFO"));
    // A local label that hides the member function done() inside this function.
    auto* done = new QLabel(u(texts_->infoCreated));
    done->setObjectName(QStringLiteral("lblINFOCREATED"));
    QFont f = done->font();
    f.setBold(true);
    done->setFont(f);
    v->addWidget(done);
    v->addSpacing(8);
    v->addWidget(paragraph(u(texts_->infoText), "lblINFOTEXT"));
    v->addStretch(1);
    return page;
}

void SetupWizard::pull() {
    // The texts pass through fromQLine(), so a pasted line break or TAB reaches the fields as a
    // space. A control added to the pages belongs both here and in push(): missing here, what is
    // typed is lost; missing there, the next pull() overwrites its value with the empty widget.
    WizardFields& f = wizard_.fields;
    f.edtNAMEPROJECT = fromQLine(edtNAMEPROJECT->text());
    f.edtURL = fromQLine(edtURL->text());
    f.dirPATHPROJECT = fromQLine(dirPATHPROJECT->edit()->text());
    f.edtFTPADDRESS = fromQLine(edtFTPADDRESS->text());
    f.edtUSER = fromQLine(edtUSER->text());
    f.edtFIREWALL = fromQLine(edtFIREWALL->text());
    f.edtPORT = fromQLine(edtPORT->text());
    f.chkPROXY = chkPROXY->isChecked();
    f.rPATHMAIN = fromQLine(rPATHMAIN->text());
    f.rDATAPATH = fromQLine(rDATAPATH->text());
    f.rCONFPATH = fromQLine(rCONFPATH->text());
    f.rIMGPATH = fromQLine(rIMGPATH->text());
    f.rgPROTOCOL = rgPROTOCOL->currentIndex();
    f.edtSSHKEY = fromQLine(edtSSHKEY->edit()->text());
    f.edtKNOWNHOSTS = fromQLine(edtKNOWNHOSTS->edit()->text());
}

void SetupWizard::enableProtocolFields() {
    const int protocol = rgPROTOCOL->currentIndex();
    // Just these four depend on the protocol; the other fields of the page are left enabled. The
    // strings are the control names under which appliesToProtocol() looks them up.
    const std::pair<QWidget*, const char*> fields[] = {{edtFIREWALL, "edtFIREWALL"},
                                                       {chkPROXY, "chkPROXY"},
                                                       {edtSSHKEY, "edtSSHKEY"},
                                                       {edtKNOWNHOSTS, "edtKNOWNHOSTS"}};
    for (const auto& [widget, control] : fields) {
        const bool applies = appliesToProtocol(control, protocol);
        widget->setEnabled(applies);
        // The field's label greys with it.
        for (QFormLayout* form : pages->widget(Ftp)->findChildren<QFormLayout*>()) {
            // The page holds several forms, and labelForField() gives null in those that do not
            // contain the widget. It is null for chkPROXY in its own form too, as that row has no
            // label.
            if (QWidget* label = form->labelForField(widget)) label->setEnabled(applies);
        }
    }
}

void SetupWizard::push() {
    const WizardFields& f = wizard_.fields;
    edtNAMEPROJECT->setText(toQ(f.edtNAMEPROJECT));
    edtURL->setText(toQ(f.edtURL));
    dirPATHPROJECT->edit()->setText(toQ(f.dirPATHPROJECT));
    edtFTPADDRESS->setText(toQ(f.edtFTPADDRESS));
    edtUSER->setText(toQ(f.edtUSER));
    {
        // The fields already hold the stored form that goes with this password.
        const QSignalBlocker block(edtPASSWORD);
        edtPASSWORD->setText(toQ(f.edtPASSWORD));
    }
    // Set by hand, because the blocked signal above did not run the handler that normally updates
    // it.
    lblPASS->setText(toQ(f.lblPASS));
    edtFIREWALL->setText(toQ(f.edtFIREWALL));
    edtPORT->setText(toQ(f.edtPORT));
    chkPROXY->setChecked(f.chkPROXY);
    rPATHMAIN->setText(toQ(f.rPATHMAIN));
    rDATAPATH->setText(toQ(f.rDATAPATH));
    rCONFPATH->setText(toQ(f.rCONFPATH));
    rIMGPATH->setText(toQ(f.rIMGPATH));
    // An index outside the list falls back to plain FTP: with three items, 0 to 2 are taken as
    // they are, while -1 or 3 gives kProtocolFtp.
    rgPROTOCOL->setCurrentIndex(f.rgPROTOCOL >= 0 && f.rgPROTOCOL < rgPROTOCOL->count() ? f.rgPROTOCOL : kProtocolFtp);
    edtSSHKEY->edit()->setText(toQ(f.edtSSHKEY));
    edtKNOWNHOSTS->edit()->setText(toQ(f.edtKNOWNHOSTS));
    // setCurrentIndex() does not send activated, so the fields have to be enabled or greyed
    // explicitly.
    enableProtocolFields();
}

bool SetupWizard::leave(int page) {
    // Done for each page and in both directions, so the page's step works on the current text and
    // nothing typed is lost by going back.
    pull();
    if (page == Main) {
        // Just a starting value: if the call fails, the function returns before it is read.
        auto created = ProjectWizard::Created::NoFolder;
        // Back comes through here as well as Next, so leaving the main page in either direction
        // runs this step. An error is reported and keeps the page open.
        if (!guarded(this, [&] { created = wizard_.pageProxy2Leave(); })) return false;
        // Declining to replace an existing project keeps the page, so another name can be typed.
        return created != ProjectWizard::Created::Declined;
    }
    if (page == Ftp) return guarded(this, [&] { wizard_.pageProxy3Leave(); });
    // The welcome and info pages have no step of their own.
    return true;
}

void SetupWizard::enter(int page) {
    pages->setCurrentIndex(page);
    if (page == Ftp) {
        // The wizard may change its fields on entering, so push() has to follow, not precede. The
        // result is not used: after an error the page is shown with the fields as they stand.
        guarded(this, [&] { wizard_.pageProxy3Enter(); });
        push();
    }
    // Both tests rely on the order of the page constants: Back is off on the first page, Next on
    // the last.
    btnPREV->setEnabled(page > Welcome);
    btnNEXT->setEnabled(page < Info);
    // Leaving the "main" page creates the project; the button says so, as the page's text does.
    btnNEXT->setText(u(page == Main ? texts_->create : texts_->next));
    // The welcome and info pages are left out, as they offer nothing to type.
    if (auto* first = pages->currentWidget()->findChild<QLineEdit*>(); first && page != Welcome && page != Info) {
        // What is typed replaces the proposal, as after a Tab into the field.
        first->setFocus(Qt::TabFocusReason);
        first->selectAll();
    }
}

void SetupWizard::next() {
    const int page = pages->currentIndex();
    // The page is tested first, so on the last page leave() and its side effects are not run. A
    // false result keeps the page and its contents for another try.
    if (page >= Info || !leave(page)) return;
    enter(page + 1);
}

void SetupWizard::back() {
    const int page = pages->currentIndex();
    // A page whose step fails or is declined cannot be left backwards either.
    if (page <= Welcome || !leave(page)) return;
    enter(page - 1);
}

void SetupWizard::restorePlacement() {
    WindowPlacement p;
    // If reading fails, the error is reported and p stays as constructed; the checks below then
    // decide from that.
    guarded(this, [&] { p = readDialogPlacement(ws_, kPlacementSection); });
    // The stored rectangle is the window's inside, as written; the size stays fixed.
    const QPoint stored(p.left, p.top);
    // The centre of the window must lie on a connected screen: stored at (100, 50), it is looked
    // for at (420, 280). A position on a monitor that has since been removed fails this and the
    // window is centred; one that hangs partly over an edge is kept.
    if (p.hasRect() && QGuiApplication::screenAt(stored + QPoint(kWidth / 2, kHeight / 2)) != nullptr) {
        setGeometry(QRect(stored, QSize(kWidth, kHeight)));
        return;
    }
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Without a screen there is nothing to centre on, and the window system chooses the place.
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // The available area leaves out taskbars and the like. For one of 1920 by 1040 at the origin,
    // the centre is (959, 519) and the window goes to (639, 289).
    move(area.center() - QPoint(kWidth / 2, kHeight / 2));
}

void SetupWizard::savePlacement() {
    // Taken while the window is still open, since done() calls this before QDialog::done() hides
    // it.
    const WindowPlacement p = placementOf(*this);
    guarded(this, [&] { writeDialogPlacement(ws_, kPlacementSection, p); });
}

void SetupWizard::done(int result) {
    if (!closing_) {
        // Set before the work and not after it: guarded() can report an error to the user while
        // the dialog is still open, and a second close arriving then must not store and open
        // again. It goes straight to QDialog::done().
        closing_ = true;
        savePlacement();
        // Independent of result, so closing with Esc or the close box gets here just as OK does.
        // It runs before QDialog::done(), so the attempt to open the project is over when exec()
        // returns.
        guarded(this, [&] { opened_ = openCreatedProject(ws_, wizard_); });
    }
    QDialog::done(result);
}

bool runSetupWizard(QWidget* parent, Workspace& ws, std::string* createdName) {
    SetupWizard dialog(ws, parent);
    dialog.exec();
    // A reference into the dialog, which is destroyed at the end of this function, so the caller
    // gets a copy.
    const std::string& name = dialog.wizard().projectName();
    // createdName may be null. Otherwise it is assigned in either case, and an empty string goes
    // with a false result.
    if (createdName != nullptr) *createdName = name;
    return !name.empty();
}

}  // namespace pm::ui
