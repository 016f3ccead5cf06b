#pragma once

#include "project/keyring.h"

#include <optional>
#include <string>
#include <string_view>

namespace pm {

struct ProjectWorkspace;

// The FTP password of a project whose "Keep the password in the system keyring" option
// (chkKEYRING) is on: it lives in ws.keyring under the project's name and FTP account, and the
// project file holds no stored form ("---"). Where the keyring cannot be reached, nothing is
// lost: a stored form the file still holds stays there and is used, and a password typed for
// the session stays in memory only.

// The entry of a project's account, blanks around the account's fields taken away as the file
// would.
KeyringEntry keyringEntry(std::string_view project, std::string_view server, std::string_view port,
                          std::string_view user);
// The open project's: its name, edtFTPADDRESS, edtPORT and edtUSER.
KeyringEntry keyringEntryOf(const ProjectWorkspace& ws);

// Opening a project: with chkKEYRING on, the password the keyring holds for its account.
// Nothing when the option is off, or when the keyring holds none or cannot be reached; then
// ws.keyringState.missing says why. Starts the session's keyring state afresh in any case.
std::optional<std::string> findKeptPassword(ProjectWorkspace& ws);

// "The FTP password of <entry> is kept in the system keyring, but <why it was not found>." for a
// project opened without its password.
std::string missingKeptPasswordText(const ProjectWorkspace& ws);

// Before every write of the project file: with chkKEYRING on, a password the keyring does not
// hold yet under the current account goes there and the stored form becomes "---". When the
// keyring cannot be reached the stored form stays as it is; when it refuses, the user is told
// and the stored form stays as well.
void keepPasswordBeforeWrite(ProjectWorkspace& ws);
// After the project file was written: the entries it no longer needs leave the keyring. A
// failure is logged only: the password is safe in its new place.
void finishPasswordAfterWrite(ProjectWorkspace& ws);

// The option turned on: the known password (the field's, or else the stored form's) goes to the
// keyring and the stored form becomes "---"; turned off: the known password (the field's, or
// else the one the keyring gave) becomes the scrambled stored form again and its keyring entry
// is removed. Either way the project file gets the option's key and the stored form at once.
// Throws UserError, with the option and the stored form left as they were, when no keyring can be
// reached or it refuses, or the file cannot be written. The caller asks for the password first
// when none is known.
void setKeepPasswordInKeyring(ProjectWorkspace& ws, bool on);

// The password the option would move out of the keyring when turned off; empty when none is
// known, and the user should be asked for it.
std::string knownKeptPassword(const ProjectWorkspace& ws);

}  // namespace pm
