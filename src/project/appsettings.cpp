/*
 * Moves the application settings between an AppSettings and one section of an IniFile, field by
 * field. The two functions mirror each other: a key must be spelled the same in both, or a written
 * value is not found again. Neither loads or saves the file itself; that is left to the caller.
 */
#include "project/appsettings.h"

#include "project/storage.h"

#include "base/errors.h"
#include "base/inifile.h"

namespace pm {

void readAppSettings(const IniFile& ini, AppSettings& s) {
    using namespace storage;
    readPlacement(ini, kAppSection, s.placement);
    readText(ini, kAppSection, "cmbDEFPROJ_Text", s.cmbDEFPROJ);
    readFlag(ini, kAppSection, "chkAUTOSAVE_Checked", s.chkAUTOSAVE);
    readText(ini, kAppSection, "edtAUTOSAVE_Text", s.edtAUTOSAVE);
    readFont(ini, kAppSection, "memoOBSAH_Font", s.memoOBSAH);
    readFlag(ini, kAppSection, "chkUSEINT_Checked", s.chkUSEINT);
    readFlag(ini, kAppSection, "actWORDWRAP_Checked", s.actWORDWRAP);
    readText(ini, kAppSection, "lblLANGUAGE_Caption", s.lblLANGUAGE);
    readFlag(ini, kAppSection, "czech1_Checked", s.czech1);
    readFlag(ini, kAppSection, "slovak1_Checked", s.slovak1);
    readFlag(ini, kAppSection, "English1_Checked", s.English1);
    // The key, the fallback key and the start value travel together as s.scramble to
    // scramblePassword() and unscramblePassword(), so they must come back as they were written.
    readText(ini, kAppSection, "PasswordScrambleKey", s.scramble.key);
    readText(ini, kAppSection, "PasswordFallbackKey", s.scramble.fallbackKey);
    if (const auto v = ini.read(kAppSection, "PasswordStartValue")) {
        // The fallback -1 lies outside the accepted range, so text that is no number is treated
        // like 256: the current start value stays. 0 and 255 are both accepted.
        const int n = toIntOr(*v, -1);
        if (n >= 0 && n <= 255) s.scramble.startValue = n;
    }
}

// A new setting needs a line here and one in readAppSettings().
void writeAppSettings(IniFile& ini, const AppSettings& s) {
    using namespace storage;
    writePlacement(ini, kAppSection, s.placement);
    writeText(ini, kAppSection, "cmbDEFPROJ_Text", s.cmbDEFPROJ);
    writeFlag(ini, kAppSection, "chkAUTOSAVE_Checked", s.chkAUTOSAVE);
    writeText(ini, kAppSection, "edtAUTOSAVE_Text", s.edtAUTOSAVE);
    writeFont(ini, kAppSection, "memoOBSAH_Font", s.memoOBSAH);
    writeFlag(ini, kAppSection, "chkUSEINT_Checked", s.chkUSEINT);
    writeFlag(ini, kAppSection, "actWORDWRAP_Checked", s.actWORDWRAP);
    writeText(ini, kAppSection, "lblLANGUAGE_Caption", s.lblLANGUAGE);
    writeFlag(ini, kAppSection, "czech1_Checked", s.czech1);
    writeFlag(ini, kAppSection, "slovak1_Checked", s.slovak1);
    writeFlag(ini, kAppSection, "English1_Checked", s.English1);
    writeText(ini, kAppSection, "PasswordScrambleKey", s.scramble.key);
    writeText(ini, kAppSection, "PasswordFallbackKey", s.scramble.fallbackKey);
    writeIndex(ini, kAppSection, "PasswordStartValue", s.scramble.startValue);
}

}  // namespace pm
