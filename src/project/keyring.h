#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

// Names one project's FTP password in the keyring. The fields are what a keyring manager shows
// beside the application's name, so a user can tell the entries apart. Windows-1250 text.
struct KeyringEntry {
    std::string project;
    std::string server;
    std::string port;
    std::string user;

    bool operator==(const KeyringEntry&) const = default;
    // "user@server:port (project NAME)", for messages and the entry's label.
    std::string describe() const;
};

// A store for passwords outside the project files. Passwords are Windows-1250 text like every
// text of the core; an implementation converts what its store needs. Every operation throws
// UserError with a message for the user when the store cannot do it.
class Keyring {
public:
    virtual ~Keyring() = default;
    // Empty when the store can be used now; otherwise why not.
    virtual std::string unavailableReason() = 0;
    // Stores password under entry, replacing what was there.
    virtual void store(const KeyringEntry& entry, std::string_view password) = 0;
    // The password stored under entry; nothing when none is.
    virtual std::optional<std::string> find(const KeyringEntry& entry) = 0;
    // Removes what is stored under entry; nothing stored is no error.
    virtual void remove(const KeyringEntry& entry) = 0;
};

// The desktop's Secret Service (GNOME Keyring, KeePassXC, KWallet …) through libsecret, in its
// default collection. One per process.
Keyring& systemKeyring();

// What the session knows about the open project's password in the keyring.
struct KeyringState {
    // The entry that holds the password, with the password held there, as last found or stored.
    std::optional<KeyringEntry> entry;
    std::string password;
    // Entries this project no longer uses (its account changed, or the option was turned off),
    // removed once the project file has been written without needing them.
    std::vector<KeyringEntry> stale;
    // Why opening the project found no password in the keyring; empty when it did, or when the
    // project does not keep it there.
    std::string missing;
};

}  // namespace pm
