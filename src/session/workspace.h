#pragma once

#include "posts/postsworkspace.h"

namespace pm {

// All state of one session in one place. The window owns one and shows it; the command line
// owns one too. Nothing here is shown directly: questions and messages go through the host.
struct Workspace : PostsWorkspace {
    bool firstRun = false;
    bool showCalendarPanel = false;  // the program was started with "/tornby"
};

}  // namespace pm
