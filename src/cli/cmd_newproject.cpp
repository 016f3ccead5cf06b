#include "cli.h"

#include "project/wizard.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"

#include <ostream>

namespace pm::cli {

// The setup wizard with its pages left in order: "main" (the project is created), then "ftp"
// (the account is recorded). FTP options not given keep what the "ftp" page would have shown.
int cmdNewProject(Context& c) {
    const bool force = c.args.flag("--force");
    const auto name = c.args.option("--name");
    const auto folder = c.args.option("--folder");
    const auto url = c.args.option("--url");
    struct FtpOption {
        std::string_view flag;
        std::string WizardFields::*field;
        std::optional<std::string> value;
    };
    FtpOption ftp[] = {
        {"--ftp-address", &WizardFields::edtFTPADDRESS, {}}, {"--ftp-user", &WizardFields::edtUSER, {}},
        {"--firewall", &WizardFields::edtFIREWALL, {}},      {"--port", &WizardFields::edtPORT, {}},
        {"--remote-main", &WizardFields::rPATHMAIN, {}},     {"--remote-data", &WizardFields::rDATAPATH, {}},
        {"--remote-conf", &WizardFields::rCONFPATH, {}},     {"--remote-img", &WizardFields::rIMGPATH, {}},
    };
    for (auto& o : ftp) o.value = c.args.option(o.flag);
    const auto password = c.args.option("--ftp-password");
    c.args.finish();
    if (!name || name->empty()) throw UsageError{"--name NAME is required"};
    if (!folder || folder->empty()) throw UsageError{"--folder DIR is required"};

    ProjectWizard wizard(c.ws);
    wizard.fields.edtNAMEPROJECT = codepage::fromUtf8(*name);
    wizard.fields.dirPATHPROJECT = codepage::fromUtf8(*folder);
    if (url) wizard.fields.edtURL = codepage::fromUtf8(*url);

    const std::string projectName = wizardProjectName(wizard.fields.edtNAMEPROJECT);
    const std::string file = c.ws.projectFile(projectName);
    if (fileExists(file) && !force) {
        throw UserError("Project '" + projectName + "' already exists (" + file +
                        "); use --force to replace its settings.");
    }
    c.host.answer = [force](const std::string&, Buttons) { return force ? Answer::Yes : Answer::No; };

    if (wizard.pageProxy2Leave() != ProjectWizard::Created::Yes) throw UserError("No project was created.");
    wizard.pageProxy3Enter();
    for (const auto& o : ftp) {
        if (o.value) wizard.fields.*o.field = codepage::fromUtf8(*o.value);
    }
    // Typed as in the wizard, so that the stored form follows it.
    if (password) wizard.edtPASSWORDChange(codepage::fromUtf8(*password));
    wizard.pageProxy3Leave();

    printLine(c.out, "created project " + wizard.projectName());
    printLine(c.out, "project file " + wizard.projectFile());
    printLine(c.out, "folder " + wizard.fields.dirPATHPROJECT);
    printLine(c.out, "ftp " + wizard.fields.edtUSER + "@" + wizard.fields.edtFTPADDRESS + ":" + wizard.fields.edtPORT);
    return 0;
}

}  // namespace pm::cli
