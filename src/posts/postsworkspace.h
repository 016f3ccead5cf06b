#pragma once

#include "posts/editor.h"
#include "posts/postindex.h"

#include "project/projectworkspace.h"

namespace pm {

// The posts floor of the session's state: the post index of the open project and the post
// being edited.
struct PostsWorkspace : ProjectWorkspace {
    PostIndex index;
    EditorSession editor;
};

}  // namespace pm
