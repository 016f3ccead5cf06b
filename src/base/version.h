#pragma once

#include <string>

namespace pm {

// The version texts of a program. There is no version resource here: our executables carry the
// build's version, so any existing program path gives it; a missing file gives empty texts.
std::string fileVersionText(const std::string& exePath);     // "1.0.0.1"
std::string productVersionText(const std::string& exePath);  // "1.0.0"
// The file's modification time in the user's short date and long time formats.
std::string fileDateTimeText(const std::string& exePath);

// The three texts of the running program, taken once; tests set their own.
struct VersionInfo {
    std::string fileVersion;
    std::string productVersion;
    std::string fileDateTime;
    static VersionInfo ofExecutable(const std::string& exePath);
};

// The product's web page (a setting of the build).
std::string productHomepage();

}  // namespace pm
