/*
 * Reads and writes the window placement of one dialog, named by its section, in the settings file.
 * The file is loaded anew on every call, so no copy is kept between calls.
 */
#include "project/dialogplacement.h"

#include "project/storage.h"

#include "base/baseworkspace.h"
#include "base/inifile.h"

namespace pm {

WindowPlacement readDialogPlacement(const BaseWorkspace& ws, std::string_view section) {
    WindowPlacement p;
    storage::readPlacement(IniFile::load(ws.home.settingsFile()), section, p);
    return p;
}

void writeDialogPlacement(const BaseWorkspace& ws, std::string_view section, const WindowPlacement& placement) {
    IniFile ini = IniFile::load(ws.home.settingsFile());
    storage::writePlacement(ini, section, placement);
    ini.saveOrReport();
}

}  // namespace pm
