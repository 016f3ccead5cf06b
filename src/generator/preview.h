#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pm {

struct PostsWorkspace;
struct ProjectSettings;

// The preview file of the post preview, in the archive folder.
std::string previewFilePath(const ProjectSettings& s);

// What the editor shows of the post being previewed, Windows-1250 as the fields hold it.
struct PreviewFields {
    std::string text;  // the editor text; its lines are taken each ended by CR LF
    std::string date;  // the date field as displayed
    std::string time;  // the time field, "hh:mm:ss"
    std::string title;
};

// btnPREVIEWClick: the post-page template with DATE, TIME, TITLE, CONTENT and IMG filled in from
// the fields, written to the preview file in the archive folder and opened with the desktop.
// Every other placeholder stays as a comment; no character-set conversion. An empty editor text
// does nothing and gives nothing. Throws FileError when the template cannot be read or the
// preview file cannot be written (an archive folder that does not exist).
// Returns the path of the preview file written.
std::optional<std::string> previewPost(PostsWorkspace& ws, const PreviewFields& fields);

}  // namespace pm
