/*
 * Checks how a local file queued for upload gets its path on the server: below the local main
 * folder its relative part is kept, anywhere else just its bare name is.
 */
#include "publish/sitefiles.h"

#include "project/projectsettings.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

TEST(SiteFiles, aQueuedFileGoesToItsPlaceBelowTheRemoteMainFolder) {
    struct Row {
        const char* main;
        const char* local;
        const char* remote;
    };
    // Dots are resolved before the folders are compared: blog/./archiv/../archiv/a/b.html becomes
    // archiv/a/b.html below /www/, while blog/../other/y.html turns out to lie outside.
    const Row rows[] = {
        {"/home/u/blog", "/home/u/blog/index.html", "/www/index.html"},
        {"/home/u/blog/", "/home/u/blog/archiv/2003-04.html", "/www/archiv/2003-04.html"},
        {"/home/u/blog", "/home/u/blog/./archiv/../archiv/a/b.html", "/www/archiv/a/b.html"},
        // Outside the main folder, also a folder whose name only starts like it: the bare name.
        {"/home/u/blog", "/home/u/blog2/x.html", "/www/x.html"},
        {"/home/u/blog", "/home/u/blog/../other/y.html", "/www/y.html"},
        {"", "/home/u/blog/archiv/z.html", "/www/z.html"},
    };
    for (const Row& row : rows) {
        ProjectSettings s;
        s.pathMAIN = row.main;
        s.rPATHMAIN = "/www/";
        EXPECT_EQ(queuedRemotePath(s, row.local), row.remote) << row.main << " " << row.local;
    }
    EXPECT_EQ(remoteFolderOf("/www/archiv/x.html"), "/www/archiv/");
    // Without a slash there is no folder part, so the result is empty.
    EXPECT_EQ(remoteFolderOf("x.html"), "");
}

}  // namespace
}  // namespace pm
