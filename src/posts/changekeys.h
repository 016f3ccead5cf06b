#pragma once

#include <string>
#include <string_view>

namespace pm {

struct ProjectSettings;

// The names under which a change waits for publication and under which category pages are
// written; they must agree, since the generation run finds a page's key from its file name.

// Position of the category in lstCATEGORY, compared without regard to case; -1 when absent.
int categoryPosition(const ProjectSettings& s, std::string_view category);

// "categ-" + SEO name (chkSEOCATEG) or "categ" + position, + "." + extension.
std::string categoryFileName(const ProjectSettings& s, std::string_view category);

// The change key of a category: its page name without "." + extension.
std::string categoryChangeKey(const ProjectSettings& s, std::string_view category);

// The month key ("2003-04") with edtSEPARATOR for the dash: the change key and page base name
// of a month.
std::string monthChangeKey(const ProjectSettings& s, std::string_view monthKey);

}  // namespace pm
