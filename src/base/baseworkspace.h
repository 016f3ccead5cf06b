#pragma once

#include "base/apphome.h"
#include "base/log.h"
#include "base/version.h"

#include <stop_token>

namespace pm {

class Host;

// The ground floor of the session's state: where the program lives, its version, and the ways
// it reports (the host's questions and messages, the log, the status line). Each floor above
// adds its own part; a function takes the lowest floor that holds what it uses.
struct BaseWorkspace {
    AppHome home;
    VersionInfo version;
    Host* host = nullptr;

    LogPane log;
    StatusLine status;

    // The stop of the command running on this workspace, asked for by the window's Stop button or
    // Ctrl+C on the command line from another thread. A long command checks it between its steps,
    // or has it abort what blocks, and ends as a failure ends it: what it finished stays, the lists
    // keep the rest. Empty, never asked for, by default.
    std::stop_token stop;

    Host& ui() const;
};

}  // namespace pm
