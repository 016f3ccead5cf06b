/*
 * Commands that read listings, data, configuration and comments from the project's server. Each
 * takes its options, then the project name, and calls finish before anything is opened, so wrong
 * usage never reaches the network. The project is then opened, and a missing login is reported
 * before a client is used. Both download commands call readFromFtp first. Listings and download
 * choices travel through c.ws.uploads, and questions raised on the way are answered by
 * c.host.answer.
 */
#include "cli.h"

#include "session/session.h"

#include "publish/comments.h"
#include "publish/curlftpclient.h"
#include "publish/readback.h"
#include "publish/send.h"

#include "posts/postrecord.h"

#include "project/keyring.h"
#include "project/keyringpassword.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <cstdlib>
#include <ostream>

namespace pm::cli {

void openProjectForFtp(Context& c, const std::string& name, const std::optional<std::string>& passwordEnv,
                       bool needsPassword) {
    // --password-env wins over the keyring and the stored form. The keyring is not asked then,
    // so the environment's password never goes into it either.
    if (needsPassword && !passwordEnv) c.ws.keyring = &systemKeyring();
    // Opening comes after the keyring is chosen, so that the project can find its password there,
    // and before the override below, which replaces the password that opening put in the settings.
    openNamedProject(c, name, true);
    if (!passwordEnv) return;
    // The clear password from the environment, in place of the one the project's stored form
    // gives; the stored form is left as it is.
    const char* value = std::getenv(passwordEnv->c_str());
    // Only an unset variable fails here. One that is set but empty passes and makes the password
    // empty.
    if (value == nullptr) throw UserError("The environment variable " + *passwordEnv + " is not set.");
    c.ws.settings.edtPASSWORD = codepage::fromUtf8(value);
}

// Has to run before the project name is taken, or a fingerprint given as a separate argument would
// be read as the name. When the option is absent, this clears any fingerprint the host held.
void takeHostKeyOption(Context& c) { c.host.acceptedServerKey = c.args.option("--accept-host-key"); }

void requireFtpPassword(Context& c) {
    // Reads the settings of the open project, so it must follow openProjectForFtp, which also
    // applies the password from the environment.
    if (hasFtpLogin(c.ws.settings)) return;
    if (c.ws.settings.chkKEYRING) throw UserError(missingKeptPasswordText(c.ws) + " Give it with --password-env VAR.");
    // A project file restored from the server carries no password: it is given once more.
    throw UserError(std::string(kSetupFtpMessage) + ": no FTP password is stored for project " + c.ws.project.name +
                    ". Give it with --password-env VAR, or type it once on the FTP page of the window, which "
                    "stores it.");
}

namespace {

// Names the server listed, which may hold anything: control characters reach no terminal raw.
void printNames(Context& c, std::string_view heading, const std::vector<std::string>& names) {
    c.out << heading << "\n";
    for (const auto& name : names) printLine(c.out, "  " + printable(name));
}

}  // namespace

// readFromFtp leaves its results in the two lists of c.ws.uploads, which are printed once it has
// returned.
int cmdReadFtp(Context& c) {
    const auto password = c.args.option("--password-env");
    takeHostKeyOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    openProjectForFtp(c, name, password);
    requireFtpPassword(c);
    CurlFtpClient client;
    readFromFtp(c.ws, client);
    printNames(c, "data:", c.ws.uploads.lstFROMFTP);
    printNames(c, "conf:", c.ws.uploads.lstTEMPFROMFTP);
    return 0;
}

int cmdDownloadData(Context& c) {
    const bool unzip = c.args.flag("--unzip");
    const bool keepZip = c.args.flag("--keep-zip");
    const bool deleteLocal = c.args.flag("--delete-local");
    const auto password = c.args.option("--password-env");
    takeHostKeyOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    // This check is the only use of keepZip: without --unzip the answer below is No already, so
    // --keep-zip just states the default.
    if (unzip && keepZip) throw UsageError{"give at most one of --unzip and --keep-zip"};
    openProjectForFtp(c, name, password);
    requireFtpPassword(c);
    CurlFtpClient client;
    readFromFtp(c.ws, client);
    // Assigned on every run, so a missing --delete-local switches the deletion off whatever the
    // field held before.
    c.ws.uploads.chkDELDATALOCAL = deleteLocal;
    // The text of the question is ignored, so any question raised during the download gets this
    // same answer. It is set after the project is opened, which uses an answer of its own.
    c.host.answer = [unzip](const std::string&, Buttons) { return unzip ? Answer::Yes : Answer::No; };
    downloadDataList(c.ws, client);
    return 0;
}

int cmdDownloadConf(Context& c) {
    const bool deleteLocal = c.args.flag("--delete-local");
    const auto password = c.args.option("--password-env");
    takeHostKeyOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    openProjectForFtp(c, name, password);
    requireFtpPassword(c);
    CurlFtpClient client;
    readFromFtp(c.ws, client);
    c.ws.uploads.chkDELCONFLOCAL = deleteLocal;
    // Unlike cmdDownloadData, no answer is set here, so a question would get the host's current
    // one, which is No by default.
    downloadConfList(c.ws, client);
    return 0;
}

int cmdComments(Context& c) {
    const auto post = c.args.option("--post");
    const bool all = c.args.flag("--all");
    const bool local = c.args.flag("--local");
    const auto password = c.args.option("--password-env");
    takeHostKeyOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    // Equal values mean both or neither was given: with --post x and --all it is true == true,
    // with neither false == false, and both cases are refused.
    if (post.has_value() == all) throw UsageError{"give exactly one of --post NAME and --all"};
    if (local && all) throw UsageError{"--local shows the comments of one post"};
    // With --local no password is needed, so the keyring is not set up for the opening.
    openProjectForFtp(c, name, password, !local);

    // The named post is the one open in the editor and selected in the tree.
    CommentsRequest request;
    if (post) {
        // The name becomes part of a file path below, so it is first converted to the encoding the
        // settings use. With --all this block is skipped and the request stays empty.
        const std::string node = codepage::fromUtf8(*post);
        const PostRecord record = parsePost({}, readTextFile(addBackslash(c.ws.settings.pathDATA) + node),
                                            PostDefaults{c.ws.settings.edtAUTHOR, c.ws.settings.edtEMAIL});
        request.selectedNode = node;
        request.postTitle = record.title;
        request.editorText = record.editorBody;
    }
    c.host.answer = [](const std::string&, Buttons) { return Answer::Yes; };
    std::optional<CommentsView> view;
    if (local) {
        view = showLocalComments(c.ws, request);
    } else {
        // Asked for only on this branch, so --local also works for a project that has no stored
        // password.
        requireFtpPassword(c);
        CurlFtpClient client;
        view = downloadComments(c.ws, client, all ? CommentsMode::All : CommentsMode::New, request);
    }
    if (!view)
        throw UserError("Nothing to show: " + request.selectedNode.value_or("") +
                        " is not a published post with text.");
    // Readers' comments are anyone's text.
    printLine(c.out, printable(view->title));
    // Split before printable is applied, because line ends are control characters themselves and
    // have to survive as line breaks.
    for (const auto& line : splitLines(view->text)) printLine(c.out, printable(line));
    return 0;
}

}  // namespace pm::cli
