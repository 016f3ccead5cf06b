#include "cli.h"

#include "app/errors.h"
#include "app/fileio.h"
#include "app/paths.h"
#include "app/text.h"
#include "generator/codepage.h"
#include "posts/postrecord.h"
#include "project/session.h"
#include "publish/comments.h"
#include "publish/curlftpclient.h"
#include "publish/readback.h"
#include "publish/send.h"

#include <cstdlib>
#include <ostream>

namespace pm::cli {

// --password-env VAR: the clear password from the environment, in place of the one the
// project's stored form gives. The stored form is left as it is.
void usePasswordFromEnvironment(Context& c, const std::optional<std::string>& variable) {
    if (!variable) return;
    const char* value = std::getenv(variable->c_str());
    if (value == nullptr) throw UserError("The environment variable " + *variable + " is not set.");
    c.ws.settings.edtPASSWORD = codepage::fromUtf8(value);
}

// The send after a generation run. The session is saved also when the send fails, so the change
// keys it kept are there for the next run.
void sendProject(Context& c) {
    CurlFtpClient client;
    try {
        sendToFtp(c.ws, client);
    } catch (...) {
        closeTimeSaves(c.ws, false);
        throw;
    }
}

namespace {

std::optional<std::string> passwordOption(Context& c) { return c.args.option("--password-env"); }

void printNames(Context& c, std::string_view heading, const std::vector<std::string>& names) {
    c.out << heading << "\n";
    for (const auto& name : names) printLine(c.out, "  " + name);
}

}  // namespace

int cmdReadFtp(Context& c) {
    const auto password = passwordOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    openNamedProject(c, name, true);
    usePasswordFromEnvironment(c, password);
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
    const auto password = passwordOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    if (unzip && keepZip) throw UsageError{"give at most one of --unzip and --keep-zip"};
    openNamedProject(c, name, true);
    usePasswordFromEnvironment(c, password);
    CurlFtpClient client;
    readFromFtp(c.ws, client);
    c.ws.uploads.chkDELDATALOCAL = deleteLocal;
    c.host.answer = [unzip](const std::string&, Buttons) {
        return unzip ? Answer::Yes : Answer::No;
    };
    downloadDataList(c.ws, client);
    return 0;
}

int cmdDownloadConf(Context& c) {
    const bool deleteLocal = c.args.flag("--delete-local");
    const auto password = passwordOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    openNamedProject(c, name, true);
    usePasswordFromEnvironment(c, password);
    CurlFtpClient client;
    readFromFtp(c.ws, client);
    c.ws.uploads.chkDELCONFLOCAL = deleteLocal;
    downloadConfList(c.ws, client);
    return 0;
}

int cmdComments(Context& c) {
    const auto post = c.args.option("--post");
    const bool all = c.args.flag("--all");
    const bool local = c.args.flag("--local");
    const auto password = passwordOption(c);
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    if (post.has_value() == all) throw UsageError{"give exactly one of --post NAME and --all"};
    if (local && all) throw UsageError{"--local shows the comments of one post"};
    openNamedProject(c, name, true);
    usePasswordFromEnvironment(c, password);

    // The named post is the one open in the editor and selected in the tree.
    CommentsRequest request;
    if (post) {
        const std::string node = codepage::fromUtf8(*post);
        const PostRecord record =
            parsePost({}, readFile(AddBackslash(c.ws.settings.pathDATA) + node),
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
        CurlFtpClient client;
        view = downloadComments(c.ws, client, all ? CommentsMode::All : CommentsMode::New, request);
    }
    if (!view)
        throw UserError("Nothing to show: " + request.selectedNode.value_or("") +
                        " is not a published post with text.");
    printLine(c.out, view->title);
    for (const auto& line : splitLines(view->text)) printLine(c.out, line);
    return 0;
}

}  // namespace pm::cli
