#include "cli.h"

#include "project/keyring.h"
#include "project/protocol.h"
#include "project/wizard.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <ostream>

#if __has_include(<termios.h>)
#include <termios.h>
#include <unistd.h>
#endif

namespace pm::cli {

namespace {

// One line of standard input, without its line end. At a terminal the line is asked for on
// standard error and not echoed.
std::optional<std::string> readPasswordLine(std::ostream& err) {
#if __has_include(<termios.h>)
    termios saved{};
    const bool terminal = ::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        err << "FTP password: " << std::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    struct Restore {
        bool active;
        const termios& state;
        ~Restore() {
            if (active) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &state);
        }
    } restore{terminal, saved};
#else
    (void)err;
#endif
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
#if __has_include(<termios.h>)
    if (terminal) err << "\n";
#endif
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The FTP password of --ftp-password P, --ftp-password - (a line of standard input) or
// --ftp-password-env VAR, as UTF-8; nothing when none is given.
std::optional<std::string> givenPassword(Context& c, const std::optional<std::string>& password,
                                         const std::optional<std::string>& passwordEnv) {
    if (passwordEnv) {
        const char* value = std::getenv(passwordEnv->c_str());
        if (value == nullptr) throw UserError("The environment variable " + *passwordEnv + " is not set.");
        return std::string(value);
    }
    if (password && *password == "-") {
        std::optional<std::string> line = readPasswordLine(c.err);
        if (!line) throw UserError("No password on standard input.");
        return line;
    }
    return password;
}

}  // namespace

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
    const auto protocol = c.args.option("--protocol");
    const auto connections = c.args.option("--connections");
    const auto sshKey = c.args.option("--ssh-key");
    const auto knownHosts = c.args.option("--known-hosts");
    const auto passwordOption = c.args.option("--ftp-password");
    const auto passwordEnv = c.args.option("--ftp-password-env");
    const bool keyring = c.args.flag("--keyring");
    c.args.finish();
    if (!name || name->empty()) throw UsageError{"--name NAME is required"};
    if (!folder || folder->empty()) throw UsageError{"--folder DIR is required"};
    if (passwordOption && passwordEnv) throw UsageError{"give at most one of --ftp-password and --ftp-password-env"};
    if (keyring) {
        // Said before anything is created, so that the password never lands in the file instead.
        c.ws.keyring = &systemKeyring();
        if (const std::string why = c.ws.keyring->unavailableReason(); !why.empty()) {
            throw UserError("--keyring: the password cannot be kept in the system keyring: " + why + ".");
        }
    }
    const std::optional<int> protocolIndex = protocol ? protocolOfName(*protocol) : kProtocolFtp;
    if (!protocolIndex) throw UsageError{"--protocol is one of ftp, ftps and sftp"};
    if (connections &&
        (connections->empty() || connections->size() > 2 ||
         !std::all_of(connections->begin(), connections->end(), [](char ch) { return ch >= '0' && ch <= '9'; }) ||
         std::stoi(*connections) < 1 || std::stoi(*connections) > 16)) {
        throw UsageError{"--connections is a whole number from 1 to 16"};
    }
    if ((sshKey || knownHosts) && *protocolIndex != kProtocolSftp)
        throw UsageError{"--ssh-key and --known-hosts go with --protocol sftp"};
    // Read before anything is created, so that a missing one leaves no half-made project.
    const std::optional<std::string> password = givenPassword(c, passwordOption, passwordEnv);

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
    if (protocol) {
        // Chosen as on the page, so that a port proposed for FTP or SFTP follows the choice; and
        // as the proposal is not shown here, SFTP gets its own port unless --port says otherwise.
        wizard.rgPROTOCOLChange(*protocolIndex);
        if (*protocolIndex == kProtocolSftp) wizard.fields.edtPORT = usualPort(kProtocolSftp);
    }
    if (connections) wizard.fields.edtCONNECTIONS = *connections;
    if (sshKey) wizard.fields.edtSSHKEY = codepage::fromUtf8(*sshKey);
    if (knownHosts) wizard.fields.edtKNOWNHOSTS = codepage::fromUtf8(*knownHosts);
    for (const auto& o : ftp) {
        if (o.value) wizard.fields.*o.field = codepage::fromUtf8(*o.value);
    }
    // Typed as in the wizard, so that the stored form follows it.
    if (password) wizard.edtPASSWORDChange(codepage::fromUtf8(*password));
    wizard.fields.chkKEYRING = keyring;
    wizard.pageProxy3Leave();

    printLine(c.out, "created project " + wizard.projectName());
    printLine(c.out, "project file " + wizard.projectFile());
    printLine(c.out, "folder " + wizard.fields.dirPATHPROJECT);
    printLine(c.out, std::string(protocolName(wizard.fields.rgPROTOCOL)) + " " + wizard.fields.edtUSER + "@" +
                         wizard.fields.edtFTPADDRESS + ":" + wizard.fields.edtPORT + ", " +
                         wizard.fields.edtCONNECTIONS + " connections");
    return 0;
}

}  // namespace pm::cli
