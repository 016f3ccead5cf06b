#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct AppHome;
struct ProjectWorkspace;

// The setup wizard's own fields. They share names with settings of the main window but are not
// those settings: the wizard writes them into the new project file itself.
struct WizardFields {
    // "main" page
    std::string edtNAMEPROJECT = "Weblog";
    std::string edtURL = "https://www.example.com/weblog/";
    std::string dirPATHPROJECT;
    // "ftp" page
    std::string edtFTPADDRESS, edtUSER;
    std::string edtPASSWORD;  // in clear: never written anywhere
    std::string edtFIREWALL;
    std::string edtPORT = "21";
    bool chkPROXY = false;  // shown, not used
    std::string rPATHMAIN = "/";
    std::string rDATAPATH = "/data/";
    std::string rCONFPATH = "/conf/";
    std::string rIMGPATH = "/img/";
    std::string lblPASS = "---";           // the stored form of the password
    bool chkKEYRING = false;               // the password goes to the keyring instead of the file
    int rgPROTOCOL = 0;                    // chosen through rgPROTOCOLChange
    std::string edtSSHKEY, edtKNOWNHOSTS;  // used with SFTP only
    // Not on the window's page; the command line's new-project sets it. A new project sends
    // over four connections.
    std::string edtCONNECTIONS = "4";
};

// The language of the wizard's texts and of the starter site it makes: the interface language.
enum class StarterLanguage { English, Czech, Slovak };
// Czech for "czech.ini", Slovak for "slovak.ini", English for anything else.
StarterLanguage starterLanguageOf(std::string_view lblLANGUAGE);

// What differs between the starter sites of the languages (Windows-1250): the folder of the
// application's conf folder that holds the language's starter files ("" for the Czech set in
// conf itself), the title the starter templates carry until the wizard puts the weblog's name in,
// and the settings whose words the site shows.
struct StarterSite {
    std::string subfolder;
    std::string title;
    std::string edtLONGPOSTSEPARATOR, edtPREVIEWPOST, edtNEXTPOST, edtCATEGDESC, edtCONTINUE, edtAUTHOR;
};
const StarterSite& starterSite(StarterLanguage language);

// One file of the starter set: its name in the application's conf folder and where it goes,
// relative to the project folder, written with "/".
struct StarterFile {
    std::string_view source;
    std::string_view destination;
};
// The starter set in the order it is copied.
const std::vector<StarterFile>& starterFiles();
// Where the starter file of that name and language is: in the home, then in each installed data
// folder, the language's own file before the one in conf itself. Nothing when there is none.
std::optional<std::string> findStarterFile(const AppHome& home, StarterLanguage language, std::string_view name);

// The project name made from the typed weblog name: every blank and "." becomes "_".
std::string wizardProjectName(std::string_view typed);

// The wizard's logic on the workspace. The dialog, or the command line, fills `fields` and calls
// the page handlers in the order the pages are left and entered. A project file that cannot be
// written throws UserError "Unable to write to <path>".
class ProjectWizard final {
public:
    // The starter site is in the interface language (lblLANGUAGE).
    explicit ProjectWizard(ProjectWorkspace& ws);

    WizardFields fields;
    StarterLanguage language;

    // Leaving the "main" page by Next or Back. With a folder given: the folders are made, the
    // missing starter files of the language copied with the typed weblog name as the site's
    // title, the main window's paths and templates pointed at them and the site's words set to
    // the language, every setting written to conf/<name>.pmp (which becomes the project storage
    // target) and the name listed. An existing project file that this wizard did not write is replaced only when the
    // user agrees; on No nothing is changed.
    enum class Created { NoFolder, Declined, Yes };
    Created pageProxy2Leave();
    // Entering the "ftp" page: the FTP fields from the first project file the conf folder lists.
    void pageProxy3Enter();
    // Leaving the "ftp" page by Next or Back: the account's keys and protocol into the project file written by
    // pageProxy2Leave, if any. With chkKEYRING the password goes to the workspace's keyring first
    // (UserError when it cannot) and the file gets "---" and the option's key instead.
    void pageProxy3Leave();
    // Every change of the password field. A non-empty text refreshes the stored form; an emptied
    // field stores no password.
    void edtPASSWORDChange(std::string_view text);
    // A choice of protocol (rgPROTOCOL). A port left at the other protocol's usual one follows it,
    // as on the project's FTP page.
    void rgPROTOCOLChange(int protocol);

    // The project file and name of the last project created; empty before.
    const std::string& projectFile() const noexcept { return file_; }
    const std::string& projectName() const noexcept { return name_; }

private:
    ProjectWorkspace& ws_;
    std::string file_;
    std::string name_;
};

// The question asked before a project file of the same name is replaced (%s: the name).
std::string overwriteProjectQuestion(std::string_view name);

}  // namespace pm
