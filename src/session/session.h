#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pm {

struct Workspace;
class ProjectWizard;

// The project operations of the "Project" tab: listing, opening, saving and the saves made when
// the program closes. A project file that cannot be written stops the operation with
// UserError "Unable to write to <path>".

// Fills ws.projects from conf/*.pmp of the application home: plain files, each name without its
// first ".pmp", sorted without regard to case.
void listProjects(Workspace& ws);

// At start-up, after the application settings are read: with one project it becomes the
// default; the default, when listed, is opened.
void openDefaultProject(Workspace& ws);

// lstPROJEKTYClick: opens the project at the pending index, else the one selected in the list.
// Returns whether a project was opened.
bool openProject(Workspace& ws, std::optional<int> selectedIndex);

// btnSAVEPROJECTClick: trailing "/" on the addresses and remote folders, the links grid into its
// list, every stored setting written, the storage disarmed.
void saveProject(Workspace& ws);

// Before another project is opened or created while the open one has changed settings: asks
// whether to save them (Yes saves, No drops them). Returns false when the user cancels; a save
// that fails throws. Either way the open project stays.
bool confirmLeavingProject(Workspace& ws);
// The question confirmLeavingProject asks (%s: the project's name).
std::string changedSettingsQuestion(std::string_view name);

// The saves made when the main window closes, by the Exit command or otherwise.
void closeTimeSaves(Workspace& ws, bool fromExit);

// The setup wizard ends, by OK or Esc: the project it created is opened. Returns whether one was.
bool openCreatedProject(Workspace& ws, const ProjectWizard& wizard);

}  // namespace pm
