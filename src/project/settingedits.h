#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct ProjectSettings;
struct ProjectWorkspace;

// The rules that follow a user's edit on the options pages, after the control's new value went
// into ws.settings (the control is named without its property: "chkLISTARCH"):
// - any edit counts as a change of the open project's settings (noteSettingsChanged);
// - ticking chkLISTARCH ("All links") sets edtARCH to "0";
// - a changed edtPASSWORD refreshes its stored form (setPassword);
// - choosing SFTP (rgPROTOCOL) while edtPORT is FTP's 21 makes it 22, and back;
// - "^" typed into edtREPL1 or edtREPL2 is pointed out through the host; the text stays.
// Returns the other controls whose settings changed with it, for the window to show again.
std::vector<std::string_view> applySettingEdit(ProjectWorkspace& ws, std::string_view control);

// A setting of the open project was changed: leaving the project asks whether to save it, and
// the close writes it even after an explicit save.
void noteSettingsChanged(ProjectWorkspace& ws);

// edtPASSWORDChange2: the clear password; a non-empty one refreshes its stored form lblPASS,
// unless the project keeps it in the keyring (chkKEYRING).
void setPassword(ProjectWorkspace& ws, const std::string& clear);

// "Send to FTP" can be used only once a password is there, or over SFTP a key file (whose
// passphrase, if it has one, is the password).
bool sendEnabled(const ProjectSettings& s) noexcept;

}  // namespace pm
