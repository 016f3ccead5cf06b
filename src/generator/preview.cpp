#include "generator/preview.h"

#include "generator/template.h"

#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

std::string previewFilePath(const ProjectSettings& s) {
    return addBackslash(s.pathMAIN) + toNativeSeparators(s.dirPATHARCHIVES) + "1954512641254871.html";
}

std::optional<std::string> previewPost(PostsWorkspace& ws, const PreviewFields& fields) {
    if (fields.text.empty()) return std::nullopt;
    const ProjectSettings& s = ws.settings;
    std::string page = loadTemplateLines(requireTemplate(s.postsTEMPLATE, "post pages (Template for Posts)"));
    replaceIn(page, ph::DATE, fields.date);
    replaceIn(page, ph::TIME, fields.time);
    replaceIn(page, ph::TITLE, fields.title);

    std::string body = normalizeCrlf(fields.text);
    if (s.rgPARAGRAPH == 0) {
        replaceIn(body, "\n", "<br />");
    } else if (s.rgPARAGRAPH == 1) {
        replaceIn(body, "\r\n\r\n", "</p>\r\n<p>");
    }
    ReplaceList(s.lstREPLACE).apply(body);
    replaceIn(page, ph::CONTENT, body);

    const std::string path = previewFilePath(ws.settings);
    // The base is the file itself: relativeUrlPath drops its name and keeps its folder.
    replaceIn(page, ph::IMG, relativeUrlPath(path, addBackslash(s.pathIMG)));
    writeFile(path, normalizeCrlf(page));
    ws.ui().openDocument(path);
    return path;
}

}  // namespace pm
