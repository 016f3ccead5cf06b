/*
 * Renders one post from editor fields instead of the post index. The fields become block values,
 * the post template is filled through the same block builder the post pages use, and the result
 * goes to one fixed file name in the archive folder.
 */
#include "generator/preview.h"

#include "generator/blockbuilder.h"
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
    // Tested before the template is loaded, so an empty text ends here whatever the state of the
    // template.
    if (fields.text.empty()) return std::nullopt;
    const ProjectSettings& s = ws.settings;
    const PageText page(loadTemplateLines(requireTemplate(s.postsTEMPLATE, "post pages (Template for Posts)")));
    const std::string path = previewFilePath(ws.settings);
    const std::string body = normalizeCrlf(fields.text);
    // The base is the file itself: relativeUrlPath drops its name and keeps its folder.
    const std::string img = relativeUrlPath(path, addBackslash(s.pathIMG));
    BlockValues values;
    values.date = fields.date;
    values.time = fields.time;
    values.title = fields.title;
    values.body = body;
    values.img = img;
    const ReplaceList replaceList(s.lstREPLACE);
    BlockScratch scratch;
    std::string previousDate;
    buildBlock(kPreviewRender, BlockSettings{s, nullptr, replaceList}, page, values, previousDate, scratch);
    // Written before it is opened: if the write throws, the desktop is not asked to show anything.
    writeFile(path, normalizeCrlf(scratch.block));
    ws.ui().openDocument(path);
    return path;
}

}  // namespace pm
