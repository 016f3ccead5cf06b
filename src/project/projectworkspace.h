#pragma once

#include "project/appsettings.h"
#include "project/keyring.h"
#include "project/linksgrid.h"
#include "project/projectsettings.h"
#include "project/uploadlist.h"

#include "base/baseworkspace.h"
#include "base/placement.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

class IniFile;

inline constexpr std::string_view kNoProjectMessage =
    "Project was not selected.\r\nPlease select project on tab OPTIONS.";

// Which project is open and where its settings go.
struct OpenProjectState {
    std::string name;           // empty until a project is opened
    std::string storageTarget;  // the project file every settings write goes to
    bool armed = false;         // the settings are written by themselves when the program closes
    bool changed = false;       // the user changed a setting since the project was opened or saved
    std::optional<int> pendingIndex;
};

// The project floor of the session's state: the application settings, the project list, the open project with its
// settings, what waits for upload and the links grid.
struct ProjectWorkspace : BaseWorkspace {
    AppSettings app;

    std::vector<std::string> projects;  // names, sorted without regard to case
    OpenProjectState project;
    ProjectSettings settings;
    WindowPlacement mainPlacement;  // the main window's, written by every project save

    UploadList uploads;
    std::vector<LinkRow> linksGrid{LinkRow{}};

    // Where a project with chkKEYRING keeps its password; none: the keyring is not used.
    Keyring* keyring = nullptr;
    KeyringState keyringState;

    bool hasProject() const noexcept { return !project.name.empty(); }
    // Throws UserError with the "Project was not selected." message when no project is open.
    void requireProject() const;

    // conf/<name>.pmp in the application home.
    std::string projectFile(std::string_view name) const;
};

// Every stored setting to the storage target, the replacement list encoded; nothing without a
// target. A password kept in the keyring goes there first (keepPasswordBeforeWrite).
void writeProjectStorage(ProjectWorkspace& ws);

// The remote deletions (UploadList::lstDELETEFTP) to and from the storage target, alone: they
// are written as soon as they change, so that a send in a later session still makes them. A
// file without the list reads as none. Nothing happens without a target.
inline constexpr std::string_view kRemoteDeletionsKey = "lstDELETEFTP_Items";
void writeRemoteDeletions(ProjectWorkspace& ws);
void readRemoteDeletions(ProjectWorkspace& ws);
// The same from the storage target's file as just loaded.
void readRemoteDeletions(ProjectWorkspace& ws, const IniFile& target);

// A copy of ws for a command that runs beside the window, so that no state is shared between the
// two threads: every field (a field added to the workspace is added here), with stop as its stop.
// Lines written to the copy's log and status line go on to ws's, which take lines from any
// thread; ws must outlive the copy.
std::unique_ptr<ProjectWorkspace> copyForBackground(ProjectWorkspace& ws, std::stop_token stop);

// What a transfer command (send, read, download) leaves in its copy, taken into ws once it ended,
// also after a failure or a stop: the upload lists and the change keys.
void takeTransferResults(ProjectWorkspace& ws, const ProjectWorkspace& copy);

}  // namespace pm
