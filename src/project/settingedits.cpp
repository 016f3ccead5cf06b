/*
 * Applies what follows from one edited option and keeps the flags that decide about saving. An
 * edit marks the open project first, even when it has no further effect, and then at most one rule
 * runs, chosen by the control's name.
 */
#include "project/settingedits.h"

#include "project/listedit.h"
#include "project/projectworkspace.h"
#include "project/protocol.h"
#include "project/scramble.h"

#include "base/host.h"

#include <utility>

namespace pm {

std::vector<std::string_view> applySettingEdit(ProjectWorkspace& ws, std::string_view control) {
    noteSettingsChanged(ws);
    ProjectSettings& s = ws.settings;
    if (control == "chkLISTARCH") {
        if (!s.chkLISTARCH) return {};
        s.edtARCH.assign(1, '0');  // assign: GCC 12 warns wrongly on = "0" here
        return {"edtARCH"};
    }
    if (control == "edtPASSWORD") {
        setPassword(ws, s.edtPASSWORD);
        return {"lblPASS"};
    }
    if (control == "rgPROTOCOL") {
        std::string port = portForProtocol(s.edtPORT, s.rgPROTOCOL);
        // The same port means nothing to show again, as when FTP changes to FTPS with port 21.
        if (port == s.edtPORT) return {};
        s.edtPORT = std::move(port);
        return {"edtPORT"};
    }
    if (control == "edtREPL1" || control == "edtREPL2") {
        if (containsForbiddenCaret(control == "edtREPL1" ? s.edtREPL1 : s.edtREPL2)) {
            ws.ui().showMessage(forbiddenCaretMessage());
        }
    }
    return {};
}

void noteSettingsChanged(ProjectWorkspace& ws) {
    if (!ws.hasProject()) return;
    // armed needs a file to write to, while changed is set for any open project.
    if (!ws.project.storageTarget.empty()) ws.project.armed = true;
    ws.project.changed = true;
}

void setPassword(ProjectWorkspace& ws, const std::string& clear) {
    ws.settings.edtPASSWORD = clear;
    // A password kept in the keyring gets there when the project is written.
    if (!clear.empty() && !ws.settings.chkKEYRING) ws.settings.lblPASS = scramblePassword(clear, ws.app.scramble);
}

bool sendEnabled(const ProjectSettings& s) noexcept {
    // An empty password is enough only for SFTP with a key file, since that key may have no
    // passphrase.
    return !s.edtPASSWORD.empty() || (s.rgPROTOCOL == kProtocolSftp && !s.edtSSHKEY.empty());
}

}  // namespace pm
