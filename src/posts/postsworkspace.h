#pragma once

#include "posts/editor.h"
#include "posts/postcatalog.h"
#include "posts/postindex.h"

#include "project/projectworkspace.h"

namespace pm {

// The posts floor of the session's state: the post index of the open project, the post being
// edited, and the titles and words of the posts that the window's post list shows and filters.
struct PostsWorkspace : ProjectWorkspace {
    PostIndex index;
    EditorSession editor;
    PostCatalog catalog;
};

}  // namespace pm
