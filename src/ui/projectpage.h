#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>

#include <vector>

namespace pm::ui {

class RadioGroup;

// The "Project" tab: the project list, the local paths and the option pages. Every control
// carries the name of the setting it shows; the main window binds them to the workspace.
class ProjectPage final : public QWidget {
    Q_OBJECT
public:
    explicit ProjectPage(QWidget* parent = nullptr);

    QListWidget* lstPROJEKTY;
    QComboBox* cmbDEFPROJ;
    QToolButton* btnSAVEPROJECT;
    QToolButton* RxSpeedButton4;  // "Add project"
    QTabWidget* pgOPTIONS;
    QGroupBox* gbCONTENT;

    // "Content"
    QListWidget* lstCATEGORY;
    QPushButton *btnADDCATEGORY, *btnDELCATEGORY, *btnUP, *btnDOWN;
    QListWidget* lstREPLACE;
    QPushButton *btnADDREPLACE, *btnDELREPLACE;

    // "FTP"
    QToolButton* RxSpeedButton1;  // show or hide the password
    QLabel* lblPASS;
    QLabel* keyringHint;  // below chkKEYRING: why the keyring is not offered
    QListWidget *lstFILESFTP, *lstIMAGES, *lstFROMFTP, *lstTEMPFROMFTP;
    QListWidget *lstCHANGED, *lstDATAFTP, *lstOTHERFILES;  // hidden
    QToolButton* RxSpeedButton3;                           // "Remove from list"
    QCheckBox *chkALLFILES, *chkOTHERFILES, *chkALLIMAGES, *chkDELDATAREMOTE, *chkDELCONFREMOTE;
    QCheckBox *chkDELDATALOCAL, *chkDELCONFLOCAL;
    QPushButton *btnSENDFTP, *btnSAVETOLOCAL, *btnSAVECONFTOLOCAL;
    // Enabled as "Send to FTP" is.
    QPushButton *btnSHOWSEND, *btnSYNCFTP, *btnSHOWSYNC;
    QCheckBox* chkSYNCDELETE;
    RadioGroup* rgPROTOCOL;
    QProgressBar* pbSENDFTP;

    // "Main"
    QPushButton* btnSHOWWEB;

    // "Other"
    QCheckBox* chkUSEINT;
    QLabel* lblEXTEDITOR;
    QLabel* lblEXTEDITORNOTE;  // shown while the external editor named does not exist
    QWidget* pnlTORNBY;
    QPushButton* Button1;  // "Generate" of the calendar panel

    // "Links"
    QTableWidget* gridLINKS;
    QPushButton *btnADDLINKS, *Button3;

    // The "Edit file" buttons with the setting control whose file each one opens.
    struct EditFileButton {
        QToolButton* button;
        const char* control;
    };
    std::vector<EditFileButton> editFileButtons;

private:
    QWidget* buildMainPage();
    QWidget* buildContentPage();
    QWidget* buildFeedsPage();
    QWidget* buildFtpPage();
    QWidget* buildOtherPage();
    QWidget* buildLinksPage();
};

}  // namespace pm::ui
