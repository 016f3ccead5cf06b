#pragma once

#include "app/fontspec.h"
#include "app/placement.h"

#include <string>

namespace pm {

class IniFile;

// The key material of the stored FTP password form. They are settings with built-in defaults so
// that an installation can choose its own; a stored form can only be read back with the values
// that wrote it, so they are written back to postmill.ini once they are in use.
struct ScrambleSettings {
    std::string key = "7306914825360718";  // sixteen decimal digits
    std::string fallbackKey = "qvmzk";     // used when the key is empty
    int startValue = 0x5A;                 // 0 to 255, written in clear in every stored form
};

// Application-wide settings, section "Tform1" of postmill.ini.
struct AppSettings {
    std::string cmbDEFPROJ;
    bool chkAUTOSAVE = false;
    std::string edtAUTOSAVE = "1";
    FontSpec memoOBSAH;
    bool chkUSEINT = false;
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
