#pragma once

#include "project/wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <string>

namespace pm {
struct Workspace;
}

namespace pm::ui {

class PathEdit;
struct WizardTexts;

// The setup wizard ("frmWIZARD"): four pages shown one at a time, Back and Next between them, OK
// or Esc to close from any page. It speaks the interface language, and so does the starter site
// it makes. The work is done by ProjectWizard as pages are left and entered;
// when the dialog closes, its placement goes to section "Wizard" of postmill.ini and the project
// it created is opened.
class SetupWizard final : public QDialog {
    Q_OBJECT
public:
    enum Page { Welcome, Main, Ftp, Info };

    SetupWizard(Workspace& ws, QWidget* parent = nullptr);

    ProjectWizard& wizard() noexcept { return wizard_; }
    // Whether the dialog has closed with a project created and opened.
    bool projectOpened() const noexcept { return opened_; }

    QStackedWidget* pages = nullptr;
    QPushButton *btnPREV = nullptr, *btnNEXT = nullptr, *btnFINISH = nullptr;
    QLineEdit *edtNAMEPROJECT = nullptr, *edtURL = nullptr;
    PathEdit* dirPATHPROJECT = nullptr;
    QLineEdit *edtFTPADDRESS = nullptr, *edtUSER = nullptr, *edtPASSWORD = nullptr, *edtFIREWALL = nullptr,
              *edtPORT = nullptr;
    QCheckBox* chkPROXY = nullptr;
    QComboBox* rgPROTOCOL = nullptr;
    PathEdit *edtSSHKEY = nullptr, *edtKNOWNHOSTS = nullptr;
    QLineEdit *rPATHMAIN = nullptr, *rDATAPATH = nullptr, *rCONFPATH = nullptr, *rIMGPATH = nullptr;
    QToolButton* RxSpeedButton1 = nullptr;  // show or hide the password
    QLabel* lblPASS = nullptr;              // the stored password form, hidden

    void done(int result) override;

private:
    QWidget* buildWelcome();
    QWidget* buildMain();
    QWidget* buildFtp();
    QWidget* buildInfo();
    void next();
    void back();
    // Leaving a page runs its handler; false keeps the wizard on the page.
    bool leave(int page);
    void enter(int page);
    void pull();
    // Only the fields that mean something for the chosen protocol can be edited.
    void enableProtocolFields();
    void push();
    void restorePlacement();
    void savePlacement();

    Workspace& ws_;
    ProjectWizard wizard_;
    const WizardTexts* texts_;
    bool opened_ = false;
    bool closing_ = false;
};

// Runs the wizard as a modal dialog. Returns whether it created a project, which is then the open
// project; its name goes to *createdName.
bool runSetupWizard(QWidget* parent, Workspace& ws, std::string* createdName = nullptr);

}  // namespace pm::ui
