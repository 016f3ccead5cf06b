#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// The application home takes the place of "the folder of the executable": it holds
// postmill.ini, conf/ with the project files and the first run's data/ folder. Read-only
// resources (language files, the manual, starter files) are looked up in the home first and
// then in the installed data folders.
struct AppHome {
    std::string home;     // no trailing separator
    std::string exePath;  // the running program
    std::vector<std::string> dataDirs;

    // The home with a trailing separator: what every "beside the executable" path starts with.
    std::string exeFolder() const;
    std::string settingsFile() const;  // postmill.ini
    std::string confFolder() const;    // conf, no trailing separator
    // The first existing file among home/relative and dataDir/relative.
    std::optional<std::string> findResource(std::string_view relative) const;
};

// --home DIR; else $POSTMILL_HOME; else the executable's folder when it holds postmill.ini or
// conf/ and is writable (a portable install); else $XDG_DATA_HOME/postmill or
// ~/.local/share/postmill. The home folder is created when it does not exist.
AppHome resolveAppHome(const std::optional<std::string>& homeArg, const std::string& exePath);

// The path of the running executable.
std::string currentExecutablePath(const char* argv0);

}  // namespace pm
