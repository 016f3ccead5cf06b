#pragma once

#include "base/placement.h"

#include <functional>
#include <string>
#include <string_view>

namespace pm {

struct Workspace;

// openTemplateFile, shared by every "Edit file" button. With the internal editor chosen
// (chkUSEINT) openInternal gets the file name as the setting holds it; otherwise an existing
// file goes to the external editor edtEXTEDITOR (the desktop's editor where that program does
// not exist here) and the call returns at once; a missing file, or an empty name, shows
// "File not found.".
void openTemplateFile(Workspace& ws, const std::string& fileName,
                      const std::function<void(const std::string&)>& openInternal);

// A template's bytes as an editor holds them and back. The editor works with LF alone; saving
// puts back the line break the file used (CR LF when it had none), so a CR LF file keeps its
// CR LF and its trailing break.
struct EditorBytes {
    std::string text;       // lines joined by LF, Windows-1250
    std::string lineBreak;  // "\r\n", "\n" or "\r"
};
EditorBytes templateToEditor(std::string_view fileBytes);
std::string templateFromEditor(std::string_view text, std::string_view lineBreak);

// The internal template editor's placement, section "TfrmIEDITOR" of postmill.ini.
inline constexpr const char* kTemplateEditorSection = "TfrmIEDITOR";
WindowPlacement readTemplateEditorPlacement(const Workspace& ws);
// Keeps the file's other sections; throws UserError "Unable to write to …".
void writeTemplateEditorPlacement(const Workspace& ws, const WindowPlacement& p);

}  // namespace pm
