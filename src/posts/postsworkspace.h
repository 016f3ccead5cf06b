#pragma once

#include "posts/editor.h"
#include "posts/postcatalog.h"
#include "posts/postindex.h"
#include "posts/spelling.h"

#include "project/projectworkspace.h"

namespace pm {

// The posts floor of the session's state: the post index of the open project, the post being
// edited, the titles and words of the posts that the window's post list shows and filters, and
// the spelling dictionary in use.
struct PostsWorkspace : ProjectWorkspace {
    PostIndex index;
    EditorSession editor;
    PostCatalog catalog;
    SpellingSession spelling;
};

}  // namespace pm
