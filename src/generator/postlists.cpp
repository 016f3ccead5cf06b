// The plain list of the newest posts and the formatted list made from its template.

#include "generator/pageframe.h"
#include "generator/stages.h"

#include "base/paths.h"
#include "base/texthelpers.h"

namespace pm {

// Writes the plain post list and, if it has a template, the formatted one, from links the post
// pass collected. Both loops walk backwards because the links arrive oldest first. The plain list
// is converted to the output character set as a whole; for the formatted one only the items are
// converted here, just before they go into the framed template.
void writePostLists(const RunInputs& in, SiteWriter& out, const PostListItems& items) {
    const ProjectSettings& s = in.s;
    std::string list = "<ul>\r\n";
    for (auto it = items.plain.rbegin(); it != items.plain.rend(); ++it) list += *it + "\r\n";
    list += "</ul>\r\n";
    const std::string listPath = addBackslash(s.pathMAIN) + s.edtLIST;
    out.writePage(listPath, convertOutput(list, s.rgCHARSET));
    out.queue().pushFront(listPath);

    if (s.fileLIST.empty()) return;
    std::string page = loadTemplateLines(s.fileLIST);
    fillPageFrame(page, in, LinkForm::Archive, in.archiveLists(LinkForm::Archive), kFormattedListFrame);
    std::string listItems = "<ul>\r\n";
    for (auto it = items.formatted.rbegin(); it != items.formatted.rend(); ++it) listItems += *it + "\r\n";
    listItems += "</ul>";
    replaceIn(page, ph::LIST, convertOutput(listItems, s.rgCHARSET));
    const std::string path = addBackslash(s.pathMAIN) + s.edtLISTINC;
    out.writePage(path, page);
    out.queue().pushFront(path);
}

}  // namespace pm
