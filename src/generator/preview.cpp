#include "generator/preview.h"

#include "app/errors.h"
#include "app/fileio.h"
#include "app/host.h"
#include "app/lifecycle.h"
#include "app/paths.h"
#include "app/text.h"
#include "app/workspace.h"
#include "generator/template.h"
#include "generator/texthelpers.h"

namespace pm {

std::optional<std::string> previewPost(Workspace& ws, const PreviewFields& fields) {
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

    const std::string path = previewFilePath(ws);
    // The base is the file itself: RelativeUrlPath drops its name and keeps its folder.
    replaceIn(page, ph::IMG, RelativeUrlPath(path, AddBackslash(s.pathIMG)));
    writeFile(path, normalizeCrlf(page));
    ws.ui().openDocument(path);
    return path;
}

}  // namespace pm
