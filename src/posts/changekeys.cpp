/*
 * Names category and month pages and derives their change keys from the settings. A category key
 * is cut from its page's file name instead of being built separately, so the two change together.
 */
#include "posts/changekeys.h"

#include "project/projectsettings.h"

#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

int categoryPosition(const ProjectSettings& s, std::string_view category) {
    for (std::size_t i = 0; i < s.lstCATEGORY.size(); ++i) {
        if (iequals(s.lstCATEGORY[i], category)) return static_cast<int>(i);
    }
    return -1;
}

std::string categoryFileName(const ProjectSettings& s, std::string_view category) {
    if (s.chkSEOCATEG) return "categ-" + makeSeoName(category, s.edtEXTENSION);
    // The number is the position in lstCATEGORY, so reordering that list renames these pages.
    return "categ" + std::to_string(categoryPosition(s, category)) + "." + s.edtEXTENSION;
}

std::string categoryChangeKey(const ProjectSettings& s, std::string_view category) {
    return replaceFirst(categoryFileName(s, category), "." + s.edtEXTENSION, "");
}

std::string monthChangeKey(const ProjectSettings& s, std::string_view monthKey) {
    return replaceFirst(monthKey, "-", s.edtSEPARATOR);
}

}  // namespace pm
