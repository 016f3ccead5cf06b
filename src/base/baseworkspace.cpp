/*
 * Gives access to the session's host, which must be set first.
 */
#include "base/baseworkspace.h"

#include <cassert>

namespace pm {

Host& BaseWorkspace::ui() const {
    assert(host != nullptr && "a workspace needs a host before it runs commands");
    return *host;
}

}  // namespace pm
