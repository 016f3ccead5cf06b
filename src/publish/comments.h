#pragma once

#include "publish/send.h"

#include "base/placement.h"

#include <optional>
#include <string>
#include <vector>

namespace pm {

struct ProjectWorkspace;
class FtpClient;

enum class CommentsMode {
    New,  // DownloadNewComments1Click: the selected post, only files not held locally
    All,  // downcommClick: the whole weblog, every file again
};

// What the window holds when a comments command starts.
struct CommentsRequest {
    std::string editorText;                   // memoOBSAH: empty when no post is open
    std::optional<std::string> selectedNode;  // the post tree's selected entry, if any
    std::string postTitle;                    // edtNADPIS
};

// What the viewer shows: Windows-1250 text with CR LF line ends.
struct CommentsView {
    std::string title;
    std::string text;
    std::vector<std::string> names;  // the comment files, in the order shown
};

// The number of a post entry of the tree ("1049328060.txt" gives "1049328060"), or nothing for
// a month entry or an unpublished post.
std::optional<std::string> postNumberOf(std::string_view nodeText);

// DownloadComments. Nothing (no viewer) where the command does nothing: no post open or no entry
// selected in mode New, "No" to the question, a selected entry that is no published post.
// Throws UserError for a missing project, remote comments folder, FTP parameters or local
// comments folder; an FTP failure stops it and is thrown (no viewer then). Progress 0 at the
// start, then per file. The question goes through the host on the calling thread.
std::optional<CommentsView> downloadComments(ProjectWorkspace& ws, FtpClient& client, CommentsMode mode,
                                             const CommentsRequest& request, const FtpProgressFn& progress = {},
                                             std::chrono::milliseconds timeout = kFtpTimeout);

// downloadComments in its two parts, for a window that asks on its own thread and downloads on
// another. The first checks, asks and creates the local comments folder: nothing where the
// command does nothing, and it throws as downloadComments does before it connects.
struct CommentsDownload {
    CommentsMode mode = CommentsMode::New;
    std::optional<std::string> postNumber;  // mode New: only that post's comments
    std::string postTitle;
};
std::optional<CommentsDownload> prepareCommentsDownload(ProjectWorkspace& ws, CommentsMode mode,
                                                        const CommentsRequest& request);
// The second connects, lists, downloads and collects; it asks nothing. A stop (ws.stop) ends it
// as a failure does.
CommentsView runCommentsDownload(ProjectWorkspace& ws, FtpClient& client, const CommentsDownload& download,
                                 const FtpProgressFn& progress = {}, std::chrono::milliseconds timeout = kFtpTimeout);

// ShowLocalComments: the comment files of the selected post already in the local comments folder.
std::optional<CommentsView> showLocalComments(ProjectWorkspace& ws, const CommentsRequest& request,
                                              const FtpProgressFn& progress = {});

// The viewer's place, in section "Comments" of postmill.ini.
WindowPlacement readCommentsPlacement(const ProjectWorkspace& ws);
void writeCommentsPlacement(const ProjectWorkspace& ws, const WindowPlacement& placement);

}  // namespace pm
