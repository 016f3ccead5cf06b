#pragma once

#include "app/apphome.h"
#include "app/appsettings.h"
#include "app/log.h"
#include "app/placement.h"
#include "app/version.h"
#include "posts/editor.h"
#include "posts/postindex.h"
#include "project/projectsettings.h"
#include "publish/uploadlist.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

class Host;

inline constexpr std::string_view kNoProjectMessage =
    "Project was not selected.\r\nPlease select project on tab OPTIONS.";

// Which project is open and where its settings go.
struct OpenProjectState {
    std::string name;           // empty until a project is opened
    std::string storageTarget;  // the project file every settings write goes to
    bool armed = false;         // the settings are written by themselves when the program closes
    std::optional<int> pendingIndex;
};

// One row of the links grid: title, source and date, URL, hide mark.
using LinkRow = std::array<std::string, 4>;

// All state of one session in one place. The window owns one and shows it; the command line
// owns one too. Nothing here is shown directly: questions and messages go through the host.
struct Workspace {
    AppHome home;
    VersionInfo version;
    Host* host = nullptr;

    AppSettings app;
    bool firstRun = false;
    bool showCalendarPanel = false;  // the program was started with "/tornby"

    std::vector<std::string> projects;  // names, sorted without regard to case
    OpenProjectState project;
    ProjectSettings settings;
    WindowPlacement mainPlacement;  // the main window's, written by every project save

    PostIndex index;
    EditorSession editor;
    UploadList uploads;
    std::vector<LinkRow> linksGrid{LinkRow{}};

    LogPane log;
    StatusLine status;

    bool hasProject() const noexcept { return !project.name.empty(); }
    // Throws UserError with the "Project was not selected." message when no project is open.
    void requireProject() const;
    Host& ui() const;

    // conf/<name>.pmp in the application home.
    std::string projectFile(std::string_view name) const;
};

}  // namespace pm
