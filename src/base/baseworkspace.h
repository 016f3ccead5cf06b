#pragma once

#include "base/apphome.h"
#include "base/log.h"
#include "base/version.h"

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

    Host& ui() const;
};

}  // namespace pm
