#pragma once

#include "support/testsupport.h"

#include "session/workspace.h"

namespace pm::test {

// The whole session's workspace, for the tests of the session and the window.
using TestWorkspace = TestWorkspaceOf<Workspace>;

}  // namespace pm::test
