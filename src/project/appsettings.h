#pragma once

#include "project/scramble.h"

#include "base/fontspec.h"
#include "base/placement.h"

#include <string>

namespace pm {

class IniFile;

// Application-wide settings, section "Tform1" of postmill.ini.
struct AppSettings {
    std::string cmbDEFPROJ;
    bool chkAUTOSAVE = false;
    std::string edtAUTOSAVE = "1";
    FontSpec memoOBSAH;
    bool chkUSEINT = false;
    bool actWORDWRAP = true;  // the post editor wraps long lines; files without the key wrap
    std::string lblLANGUAGE;
    bool czech1 = false;
    bool slovak1 = false;
    bool English1 = false;
    ScrambleSettings scramble;
    WindowPlacement placement;
};

inline constexpr const char* kAppSection = "Tform1";

// A missing key leaves the current value.
void readAppSettings(const IniFile& ini, AppSettings& s);
void writeAppSettings(IniFile& ini, const AppSettings& s);

}  // namespace pm
