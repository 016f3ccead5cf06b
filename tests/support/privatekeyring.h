#pragma once

#include "support/testsupport.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pm::test {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when it did not start, was killed or ran too long
    std::string out, err;
};

// Runs argv (argv[0] an absolute path) to its end with extra "NAME=value" environment entries in
// front of this process's own; killed after limit.
ProgramResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::seconds limit = std::chrono::seconds(60));

// A session bus of the test's own (dbus-daemon) and, with Daemon, a keyring daemon on it
// (gnome-keyring-daemon, its login keyring made and unlocked with a password fed on standard
// input), both on temporary folders and stopped by their process ids; they also end with the
// test program. The bus starts no service by itself, so a name nobody owns fails at once, as on
// a machine without a keyring.
class PrivateKeyring {
public:
    enum class With { Daemon, BusOnly };
    explicit PrivateKeyring(With with = With::Daemon);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // False when a program is missing or did not come up; skipReason() says exactly what failed.
    bool started() const noexcept { return started_; }
    const std::string& skipReason() const noexcept { return error_; }
    // The bus's address, for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const noexcept { return address_; }
    // "DBUS_SESSION_BUS_ADDRESS=" + address(), for runProgram.
    std::string environment() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }

    // One private keyring with its daemon for the whole test program, which this process's own
    // D-Bus clients use from the first call on (a process keeps the first session bus it
    // connects to). Tests skip with its skipReason() when it did not start.
    static PrivateKeyring& forThisProcess();

private:
    void stop() noexcept;

    TempDir dir_;
    bool started_ = false;
    std::string error_;
    std::string address_;
    pid_t bus_ = -1;
    pid_t daemon_ = -1;
};

}  // namespace pm::test
