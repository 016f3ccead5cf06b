/*
 * Holds the table that ties each command name to its function and usage text. The main program
 * searches it by name, calls the function found, and prints the usage texts as help in table
 * order.
 */
#include "cli.h"

namespace pm::cli {

// The commands are declared here rather than in a header, so a name or parameter that differs from
// its definition shows up only at link time. A new command needs a declaration here and a row
// below.
int cmdProjects(Context& c);
int cmdSettings(Context& c);
int cmdExif(Context& c);
int cmdIndex(Context& c);
int cmdGenerate(Context& c);
int cmdCalendar(Context& c);
int cmdNewProject(Context& c);
int cmdReadFtp(Context& c);
int cmdDownloadData(Context& c);
int cmdDownloadConf(Context& c);
int cmdComments(Context& c);
int cmdServe(Context& c);
int cmdSpell(Context& c);
int cmdDictionaries(Context& c);
int cmdCheck(Context& c);
int cmdSync(Context& c);

// Built on the first call and kept until the program ends, so a caller may hold a pointer to an
// entry. Each usage text starts with the command's own name, because it is printed right after
// "postmill-cli [--home DIR]" when arguments are wrong.
const std::vector<CommandEntry>& commands() {
    static const std::vector<CommandEntry> table = {
        {"projects", cmdProjects, "projects"},
        {"settings", cmdSettings, "settings PROJECT [--keep-changes]"},
        {"exif", cmdExif, "exif FILE [--raw]"},
        {"index", cmdIndex, "index PROJECT"},
        {"generate", cmdGenerate,
         "generate PROJECT (--all | --changed) [--print-queue] [--no-run] [--open] [--send [--dry-run] "
         "[--password-env VAR] [--accept-host-key FP]]"},
        {"calendar", cmdCalendar, "calendar PROJECT [FILE]"},
        {"check", cmdCheck, "check PROJECT [--delete-stale]"},
        {"new-project", cmdNewProject,
         "new-project --name NAME --folder DIR [--url URL] [--ftp-address A] [--ftp-user U] [--ftp-password-env VAR | "
         "--ftp-password - | --ftp-password P] [--protocol (ftp|ftps|sftp)] [--connections N] "
         "[--ssh-key FILE] [--known-hosts FILE] [--firewall F] [--port N] [--remote-main R] [--remote-data R] "
         "[--remote-conf R] [--remote-img R] [--keyring] [--force]"},
        {"read-ftp", cmdReadFtp, "read-ftp PROJECT [--password-env VAR] [--accept-host-key FP]"},
        {"download-data", cmdDownloadData,
         "download-data PROJECT [--unzip | --keep-zip] [--delete-local] [--password-env VAR] [--accept-host-key FP]"},
        {"sync", cmdSync,
         "sync PROJECT [--dry-run] [--delete [--max-deletes N]] [--full] [--password-env VAR] [--accept-host-key FP]"},
        {"download-conf", cmdDownloadConf,
         "download-conf PROJECT [--delete-local] [--password-env VAR] [--accept-host-key FP]"},
        {"comments", cmdComments,
         "comments PROJECT (--post NAME [--local] | --all) [--password-env VAR] [--accept-host-key FP]"},
        {"serve", cmdServe, "serve PROJECT [--port N] [--no-open]"},
        {"spell", cmdSpell, "spell PROJECT [--post NAME] [--dictionary NAME]"},
        {"dictionaries", cmdDictionaries, "dictionaries"},
    };
    return table;
}

}  // namespace pm::cli
