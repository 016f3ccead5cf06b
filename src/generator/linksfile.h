#pragma once

#include "posts/postsworkspace.h"

#include <string>
#include <string_view>
#include <vector>

namespace pm {

// The id of a link in its comment link: the first 15 characters of the title's SEO name, less
// the first "." + extension when the cut left it there ("Cats" gives "cats").
std::string linkId(std::string_view title, std::string_view extension);

// The include file's lines: "<ul>", an item per row whose hide mark is not "x" in either case,
// "</ul>". Cell texts go in as they are: no escaping, no character-set conversion.
std::vector<std::string> linksIncludeLines(const std::vector<LinkRow>& grid, const ProjectSettings& s);

// Button3Click: the grid into the stored list, then, when fileINCLUDELINKS is set, the lines
// written with CR LF and "Completed." shown; an empty setting writes and shows nothing. Throws
// FileError when the file cannot be written (the stored list is updated all the same).
void generateLinksInclude(PostsWorkspace& ws);

// btnADDLINKS: a new row at the end of the grid, prefilled from clipboard text that holds
// "http://" (the whole text as the URL), else empty. Returns the new row's index.
std::size_t addLinkRow(PostsWorkspace& ws, std::string_view clipboardText);

}  // namespace pm
