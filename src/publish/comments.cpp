/*
 * Gathers the readers' comments on a post, or on the whole weblog, into one text for display. A
 * download has two halves: the first asks the user and checks the settings, the second connects,
 * lists and fetches, and what the first decided is passed between them in a CommentsDownload. The
 * local variant needs no connection and reads what earlier downloads left in the comments folder.
 * Both routes build the text in the same loop and end with the same log line and title.
 */
#include "publish/comments.h"

#include "project/dialogplacement.h"
#include "project/projectworkspace.h"
#include "project/storage.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/inifile.h"
#include "base/paths.h"
#include "base/text.h"

#include <algorithm>
#include <functional>

namespace pm {

namespace {

constexpr std::string_view kCommentsSection = "Comments";
constexpr std::string_view kSeparatorLine = "----------------";

// The message texts are converted on first use and then kept, so no conversion runs during program
// start and the returned references stay valid.
const std::string& noRemoteFolderMessage() {
    static const std::string text = w1250("Není vyplněn vzdálený adresář ke komentářům");
    return text;
}
const std::string& askNewQuestion() {
    static const std::string text = w1250("Chcete stáhnout novější komentáře k tomuto příspěvku z \r\nFTP?");
    return text;
}
const std::string& askAllQuestion() {
    static const std::string text = w1250(
        "Chcete skutečně stáhnout VŠECHNY komentáře k celému weblogu z \r\nFTP?\r\nTato akce může "
        "trvat delší dobu.");
    return text;
}
const std::string& noCommentsLine() {
    static const std::string text = w1250("K tomuto příspěvku neexistují žádné komentáře");
    return text;
}
// The verb brings its own trailing blank and must already be Windows-1250, as it is joined
// unchanged.
std::string countLine(std::string_view verb, std::size_t count) {
    return std::string(verb) + std::to_string(count) + w1250(" komentářů k příspěvku");
}

std::string commentsFolder(const ProjectSettings& s) {
    if (s.dirLOCALCOMMENTS.empty()) throw UserError("The local comments folder is not set.");
    return addBackslash(s.dirLOCALCOMMENTS);
}

// Steps 11 to 14 without the downloads: each local file's text, then the separator line.
CommentsView collect(const std::string& folder, const std::vector<std::string>& names, const FtpProgressFn& progress,
                     const std::function<void(const std::string& name, const std::string& local)>& fetch) {
    CommentsView view;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Reported before the file is handled, counting it as done: four files give 1 of 4 up to 4
        // of 4. With no names the loop does not run, so the total passed is never zero.
        reportProgress(progress, percentOf(i + 1, names.size()));
        const std::string local = folder + names[i];
        // The fetch comes before the read, so a file downloaded just now is already part of the
        // text. The local view passes an empty function and skips this step.
        if (fetch) fetch(names[i], local);
        std::string text;
        // A file that cannot be read adds neither text nor name, and the rest are still shown.
        if (!tryReadFile(local, text)) continue;
        view.text += text;
        // Ensures that the separator starts on a line of its own when a comment lacks a final line
        // end. An empty file adds just the separator.
        if (!text.empty() && text.back() != '\n') view.text += "\r\n";
        view.text += kSeparatorLine;
        view.text += "\r\n";
        view.names.push_back(names[i]);
    }
    return view;
}

// count is the number of names listed, not of files read. With zero the view shows a sentence in
// place of an empty window.
void finish(ProjectWorkspace& ws, CommentsView& view, std::size_t count, const std::string& postTitle) {
    ws.log.append(countLine(w1250("Staženo "), count));
    if (count == 0) view.text += noCommentsLine() + "\r\n";
    view.title = postTitle + " [" + std::to_string(count) + w1250(" komentářů]");
}

}  // namespace

std::optional<std::string> postNumberOf(std::string_view nodeText) {
    if (nodeText.find(".txt") == std::string_view::npos || nodeText.empty() || nodeText.front() == '-') {
        return std::nullopt;
    }
    // The number is whatever stands before the first dot: "1049328060.txt" gives "1049328060", and
    // a bare ".txt" gives nothing.
    const std::string number(nodeText.substr(0, nodeText.find('.')));
    if (number.empty()) return std::nullopt;
    return number;
}

std::optional<CommentsView> downloadComments(ProjectWorkspace& ws, FtpClient& client, CommentsMode mode,
                                             const CommentsRequest& request, const FtpProgressFn& progress,
                                             std::chrono::milliseconds timeout) {
    const std::optional<CommentsDownload> download = prepareCommentsDownload(ws, mode, request);
    if (!download) return std::nullopt;
    return runCommentsDownload(ws, client, *download, progress, timeout);
}

std::optional<CommentsDownload> prepareCommentsDownload(ProjectWorkspace& ws, CommentsMode mode,
                                                        const CommentsRequest& request) {
    // An empty result means there is nothing to do or the user declined, and callers should stay
    // silent; a missing setting throws instead. The editor text and selected node matter only for
    // a single post.
    const bool onePost = mode == CommentsMode::New;
    if (onePost && request.editorText.empty()) return std::nullopt;
    ws.requireProject();
    if (onePost && !request.selectedNode) return std::nullopt;
    const ProjectSettings& s = ws.settings;
    if (s.edtCOMMENTS.empty()) throw UserError(noRemoteFolderMessage());
    const Answer answer = onePost ? ws.ui().ask(askNewQuestion(), Buttons::YesNo, Tone::Confirmation)
                                  : ws.ui().ask(askAllQuestion(), Buttons::YesNo, Tone::Warning);
    if (answer != Answer::Yes) return std::nullopt;
    // The number stays empty when all comments are wanted, and the listing is then not limited to
    // one post.
    CommentsDownload download{mode, std::nullopt, request.postTitle};
    if (onePost) {
        download.postNumber = postNumberOf(*request.selectedNode);
        if (!download.postNumber) return std::nullopt;
    }
    if (!hasFtpParameters(s)) throw UserError(std::string(kSetupFtpMessage));
    // Called only for its exception, so that an unset folder is reported before the attempt to
    // create it.
    commentsFolder(s);
    if (!createFolder(s.dirLOCALCOMMENTS)) {
        throw FileError("Cannot create folder \"" + s.dirLOCALCOMMENTS + "\"");
    }
    return download;
}

// Expects a request that prepareCommentsDownload has passed, since the questions and checks are
// not repeated here. The folders are read from the settings again, so these should not change in
// between.
CommentsView runCommentsDownload(ProjectWorkspace& ws, FtpClient& client, const CommentsDownload& download,
                                 const FtpProgressFn& progress, std::chrono::milliseconds timeout) {
    const ProjectSettings& s = ws.settings;
    const bool onePost = download.mode == CommentsMode::New;
    const std::string folder = commentsFolder(s);
    reportProgress(progress, 0);

    // Declared outside the lambda, which fills it by reference, so that it outlives the FTP
    // command.
    CommentsView view;
    runFtpCommand(ws, client, [&] {
        connectFromSettings(ws, client, timeout);
        // commentNames is given no folder, so the change of directory has to come before the
        // listing.
        client.changeDir(s.edtCOMMENTS);
        const std::vector<std::string> names = commentNames(ws, client, download.postNumber);
        ws.log.append(countLine("Stahuji ", names.size()));

        // Comments are text, and in ASCII mode FTP converts line ends between the two systems.
        client.setTransferType(TransferType::Ascii);
        view = collect(folder, names, progress, [&](const std::string& name, const std::string& local) {
            // For one post, files already here are not fetched again, but collect still reads them
            // into the view. Downloading everything fetches each file anew.
            if (onePost && fileExists(local)) return;
            // The remote folder and the name are joined as they stand, so the setting has to end
            // with "/".
            client.download(s.edtCOMMENTS + name, local);
        });
        client.disconnect();
        finish(ws, view, names.size(), download.postTitle);
    });
    return view;
}

std::optional<CommentsView> showLocalComments(ProjectWorkspace& ws, const CommentsRequest& request,
                                              const FtpProgressFn& progress) {
    if (request.editorText.empty()) return std::nullopt;
    ws.requireProject();
    if (!request.selectedNode) return std::nullopt;
    const std::optional<std::string> number = postNumberOf(*request.selectedNode);
    if (!number) return std::nullopt;
    const std::string folder = commentsFolder(ws.settings);
    reportProgress(progress, 0);

    // The post's number is the extension of its comment files, so post 1049328060 is matched by
    // names ending in ".1049328060".
    std::vector<std::string> names = listPlainFiles(ws.settings.dirLOCALCOMMENTS, "." + *number);
    // Sorted without regard to case, so the order shown does not depend on how the file system
    // lists the folder.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return icompare(a, b) < 0; });
    CommentsView view = collect(folder, names, progress, {});
    finish(ws, view, names.size(), request.postTitle);
    return view;
}

// Reading and writing use the same section name; changing it in one place only would lose the
// saved window position.
WindowPlacement readCommentsPlacement(const ProjectWorkspace& ws) { return readDialogPlacement(ws, kCommentsSection); }

void writeCommentsPlacement(const ProjectWorkspace& ws, const WindowPlacement& placement) {
    writeDialogPlacement(ws, kCommentsSection, placement);
}

}  // namespace pm
