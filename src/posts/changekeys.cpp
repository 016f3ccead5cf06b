#include "posts/changekeys.h"

#include "app/datetime.h"
#include "app/text.h"
#include "generator/texthelpers.h"
#include "project/projectsettings.h"

#include <cstdio>

namespace pm {

int categoryPosition(const ProjectSettings& s, std::string_view category) {
    for (std::size_t i = 0; i < s.lstCATEGORY.size(); ++i) {
        if (iequals(s.lstCATEGORY[i], category)) return static_cast<int>(i);
    }
    return -1;
}

std::string categoryFileName(const ProjectSettings& s, std::string_view category) {
    if (s.chkSEOCATEG) return "categ-" + MakeSeoName(category, s.edtEXTENSION);
    return "categ" + std::to_string(categoryPosition(s, category)) + "." + s.edtEXTENSION;
}

std::string categoryChangeKey(const ProjectSettings& s, std::string_view category) {
    if (s.chkSEOCATEG) {
        return "categ-" + replaceFirst(MakeSeoName(category, s.edtEXTENSION), "." + s.edtEXTENSION, "");
    }
    return "categ" + std::to_string(categoryPosition(s, category));
}

std::string monthChangeKey(const ProjectSettings& s, int year, int month) {
    char y[8];
    char m[4];
    std::snprintf(y, sizeof y, "%04d", year);
    std::snprintf(m, sizeof m, "%02d", month);
    return std::string(y) + s.edtSEPARATOR + m;
}

std::string monthChangeKey(const ProjectSettings& s, std::uint32_t unixTime) {
    const DateTime dt = dateTimeFromUnix(unixTime);
    return monthChangeKey(s, dt.year, dt.month);
}

}  // namespace pm
