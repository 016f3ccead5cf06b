#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct Workspace;

// Creation of the main window: a first run (no postmill.ini in the home) creates conf/ and
// data/, points the project paths at them and, where the external template editor does not
// exist, turns the internal one on; the project list is filled; "/tornby" as the first
// argument shows the calendar panel.
void startSession(Workspace& ws, const std::vector<std::string>& args);

// The application settings from postmill.ini, and the editor font they hold.
void restoreAppSettings(Workspace& ws);
// Showing the main window: the application settings are restored from postmill.ini and the
// default project is opened. The window applies the language and runs the first-run wizard.
void showSession(Workspace& ws);

// Shutdown: the close-time project saves, the application settings to postmill.ini, and the
// temporary files of the project deleted (a file that is not there is skipped).
void endSession(Workspace& ws, bool fromExit);

// Writes the application settings into postmill.ini, keeping its other sections.
void saveAppSettings(Workspace& ws);

}  // namespace pm
