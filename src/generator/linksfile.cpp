/*
 * Makes an HTML list from the links grid and writes it as an include file. generateLinksInclude
 * stores the grid in the settings, then linksIncludeLines turns each row not marked hidden into an
 * item, with linkId giving the id for its comment link.
 */
#include "generator/linksfile.h"

#include "generator/template.h"

#include "project/linksgrid.h"
#include "project/projectsettings.h"

#include "base/fileio.h"
#include "base/host.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

std::string linkId(std::string_view title, std::string_view extension) {
    // The cut comes before the removal: "cats.html" fits in 15 characters and loses ".html", while
    // "travel-notes.html" is cut to "travel-notes.ht", where the full extension no longer matches.
    std::string id = makeSeoName(title, extension).substr(0, 15);
    replaceFirstInPlace(id, "." + std::string(extension), "");
    return id;
}

std::vector<std::string> linksIncludeLines(const std::vector<LinkRow>& grid, const ProjectSettings& s) {
    std::vector<std::string> lines{"<ul>"};
    for (const auto& [title, source, url, hidden] : grid) {
        if (iequals(hidden, "x")) continue;
        // A fresh copy for each row, since the replacements use up the placeholders.
        std::string comment = s.edtCOMMENTLINKS;
        replaceIn(comment, ph::SEOID_LINK, linkId(title, s.edtEXTENSION));
        replaceIn(comment, ph::TITLE_LINK, replaceAll(title, " ", "%20"));
        replaceIn(comment, ph::BACKLINK_LINK, url);
        lines.push_back("<li><a href=\"" + url + "\" title=\"" + source + "\">" + title + "</a> " + comment + "</li>");
    }
    lines.emplace_back("</ul>");
    return lines;
}

void generateLinksInclude(PostsWorkspace& ws) {
    ws.settings.strholderLINKS = gridToList(ws.linksGrid);
    const std::vector<std::string> lines = linksIncludeLines(ws.linksGrid, ws.settings);
    if (ws.settings.fileINCLUDELINKS.empty()) return;
    writeFile(ws.settings.fileINCLUDELINKS, joinLinesCrlf(lines));
    ws.ui().showMessage("Completed.");
}

std::size_t addLinkRow(PostsWorkspace& ws, std::string_view clipboardText) {
    LinkRow row;
    if (clipboardText.find("http://") != std::string_view::npos) {
        row = {"[title]", "[source;date]", std::string(clipboardText), ""};
    }
    ws.linksGrid.push_back(std::move(row));
    return ws.linksGrid.size() - 1;
}

}  // namespace pm
