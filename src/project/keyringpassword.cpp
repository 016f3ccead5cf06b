#include "project/keyringpassword.h"

#include "project/projectworkspace.h"
#include "project/scramble.h"

#include "base/errors.h"
#include "base/host.h"
#include "base/inifile.h"
#include "base/text.h"

#include <algorithm>

namespace pm {

namespace {

// The keyring when it can be used now; otherwise nothing, with the reason in why.
Keyring* reachableKeyring(const ProjectWorkspace& ws, std::string& why) {
    if (ws.keyring == nullptr) {
        why = "no system keyring is used here";
        return nullptr;
    }
    why = ws.keyring->unavailableReason();
    return why.empty() ? ws.keyring : nullptr;
}

void forgetStale(KeyringState& k, const KeyringEntry& entry) { std::erase(k.stale, entry); }

// The option and the stored form straight into the project file, as plain writes of their two
// keys: the password's place changes on disk at once, not at the next save.
void writeOptionKeys(ProjectWorkspace& ws) {
    if (ws.project.storageTarget.empty()) return;
    IniFile ini = IniFile::load(ws.project.storageTarget);
    ini.write(kProjectSection, "lblPASS_Caption", ws.settings.lblPASS);
    ini.write(kProjectSection, "chkKEYRING_Checked", ws.settings.chkKEYRING ? "True" : "False");
    ini.saveOrReport();
}

}  // namespace

KeyringEntry keyringEntry(std::string_view project, std::string_view server, std::string_view port,
                          std::string_view user) {
    return KeyringEntry{std::string(project), std::string(trim(server)), std::string(trim(port)),
                        std::string(trim(user))};
}

KeyringEntry keyringEntryOf(const ProjectWorkspace& ws) {
    const ProjectSettings& s = ws.settings;
    return keyringEntry(ws.project.name, s.edtFTPADDRESS, s.edtPORT, s.edtUSER);
}

std::optional<std::string> findKeptPassword(ProjectWorkspace& ws) {
    KeyringState& k = ws.keyringState;
    k = KeyringState{};
    if (!ws.settings.chkKEYRING) return std::nullopt;
    const KeyringEntry entry = keyringEntryOf(ws);
    std::string why;
    Keyring* keyring = reachableKeyring(ws, why);
    if (keyring == nullptr) {
        k.missing = why;
        return std::nullopt;
    }
    try {
        std::optional<std::string> found = keyring->find(entry);
        if (!found) {
            k.missing = "the system keyring holds none for it";
            return std::nullopt;
        }
        k.entry = entry;
        k.password = *found;
        return found;
    } catch (const UserError& e) {
        k.missing = e.what();
        return std::nullopt;
    }
}

std::string missingKeptPasswordText(const ProjectWorkspace& ws) {
    return "The FTP password of " + keyringEntryOf(ws).describe() + " is kept in the system keyring, but " +
           ws.keyringState.missing + ".";
}

void keepPasswordBeforeWrite(ProjectWorkspace& ws) {
    ProjectSettings& s = ws.settings;
    KeyringState& k = ws.keyringState;
    if (!s.chkKEYRING) return;
    // An emptied field keeps the password where it is, as it keeps the stored form.
    const std::string password = knownKeptPassword(ws);
    if (password.empty()) return;
    const KeyringEntry entry = keyringEntryOf(ws);
    if (!k.entry || *k.entry != entry || k.password != password) {
        std::string why;
        Keyring* keyring = reachableKeyring(ws, why);
        // The user heard at the opening that the keyring is missing; the file keeps what it has.
        if (keyring == nullptr) return;
        try {
            keyring->store(entry, password);
        } catch (const UserError& e) {
            ws.ui().showMessage(std::string(e.what()) + "\r\nThe project file keeps the password as before.");
            return;
        }
        if (k.entry && *k.entry != entry) k.stale.push_back(*k.entry);
        forgetStale(k, entry);
        k.entry = entry;
        k.password = password;
    }
    s.lblPASS = kNoStoredPassword;
}

void finishPasswordAfterWrite(ProjectWorkspace& ws) {
    KeyringState& k = ws.keyringState;
    if (k.stale.empty()) return;
    std::string why;
    Keyring* keyring = reachableKeyring(ws, why);
    for (const KeyringEntry& entry : k.stale) {
        try {
            if (keyring == nullptr) throw UserError(why);
            keyring->remove(entry);
        } catch (const UserError& e) {
            ws.log.append("The password of " + entry.describe() + " stays in the system keyring: " + e.what());
        }
    }
    k.stale.clear();
}

std::string knownKeptPassword(const ProjectWorkspace& ws) {
    return !ws.settings.edtPASSWORD.empty() ? ws.settings.edtPASSWORD : ws.keyringState.password;
}

void setKeepPasswordInKeyring(ProjectWorkspace& ws, bool on) {
    ProjectSettings& s = ws.settings;
    KeyringState& k = ws.keyringState;
    const std::string oldForm = s.lblPASS;
    const bool wasOn = s.chkKEYRING;
    // Whatever stops the move leaves the option and the stored form as they were.
    const auto restore = [&] {
        s.chkKEYRING = wasOn;
        s.lblPASS = oldForm;
    };
    if (on) {
        s.chkKEYRING = false;
        std::string why;
        Keyring* keyring = reachableKeyring(ws, why);
        if (keyring == nullptr) {
            restore();
            throw UserError("The password cannot be kept in the system keyring: " + why + ".");
        }
        std::string password = s.edtPASSWORD;
        if (password.empty() && s.lblPASS != kNoStoredPassword) {
            password = unscramblePassword(s.lblPASS, ws.app.scramble);
        }
        try {
            if (!password.empty()) {
                // The keyring holds it before the file gives up its stored form.
                const KeyringEntry entry = keyringEntryOf(ws);
                keyring->store(entry, password);
                forgetStale(k, entry);
                k.entry = entry;
                k.password = password;
                s.lblPASS = kNoStoredPassword;
            }
            s.chkKEYRING = true;
            writeOptionKeys(ws);
        } catch (...) {
            restore();
            throw;
        }
        return;
    }
    const std::string password = knownKeptPassword(ws);
    if (!password.empty()) s.lblPASS = scramblePassword(password, ws.app.scramble);
    s.chkKEYRING = false;
    try {
        writeOptionKeys(ws);
    } catch (...) {
        restore();
        throw;
    }
    // The file holds the password now: the keyring's copy can go.
    if (k.entry) k.stale.push_back(*k.entry);
    k.entry.reset();
    k.password.clear();
    finishPasswordAfterWrite(ws);
}

}  // namespace pm
