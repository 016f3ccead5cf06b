#pragma once

#include "publish/ftpclient.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct ProjectSettings;
struct ProjectWorkspace;

// The path of a file below a folder with "/" between its parts ("arch/2003-04.html"); nothing
// when it does not lie below the folder or the folder setting is empty.
std::optional<std::string> pathBelow(std::string_view folder, std::string_view path);

// Where the send puts a queued file: at its place below the local main folder, below the remote
// main folder (rPATHMAIN + "arch/2003-04.html"), so that the links between the pages hold on the
// server; a file outside the local main folder directly in the remote main folder under its bare
// name.
std::string queuedRemotePath(const ProjectSettings& s, std::string_view localPath);

// The folder part of a remote path, with its "/": "/www/arch/" for "/www/arch/x.html", "" for a
// bare name.
std::string remoteFolderOf(std::string_view remotePath);

// The transfer type of a site file: ASCII for text the pages are made of (pages, style sheets,
// scripts, feeds, the text export, the site's own page extension), image for everything else.
TransferType siteFileTransferType(const ProjectSettings& s, std::string_view path);

// One file of the local site and where it goes.
struct SiteFile {
    std::string local;   // full local path; for the project file, the project file itself
    std::string remote;  // the remote path as the uploads address it
    TransferType type = TransferType::Image;
    // Part of a folder the sync mirrors: the main folder's tree and the image folder.
    bool mirrored = true;
    // What goes in place of the file's own bytes: the project file without its stored password.
    std::optional<std::string> bytes;
    bool projectFile = false;
};

struct SiteInventory {
    // At most one file for each remote path: of two, the later one, as with the send.
    std::vector<SiteFile> files;
    // The remote folders whose local folders exist and are mirrored: only below them may a sync
    // delete what the local site no longer has.
    std::vector<std::string> mirroredRoots;
};

// The whole local site as a sync sees it:
// - every plain file below the main folder (hidden names and folders, leftovers of interrupted
//   writes and the post preview excepted), at its place below the remote main folder; the conf,
//   data and image folders, when they lie inside the main folder, are not mirrored with it;
// - every plain file of the image folder, into the remote image folder;
// - queued files outside the main folder, as the send sends them;
// - the data archive (when "Send content of DATA Folder" is ticked and it exists), the conf files
//   listed and the project file (without its stored password), as the send sends them.
// Throws UserError when no main folder is set or it does not exist.
SiteInventory siteInventory(const ProjectWorkspace& ws);

}  // namespace pm
