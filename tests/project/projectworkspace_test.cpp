#include "project/projectworkspace.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <stop_token>

namespace pm {
namespace {

// A command beside the window works on a copy: nothing it changes reaches the window's state
// until its transfer results are taken back, while its log and status lines reach the window at
// once.
TEST(BackgroundCopy, sharesNoStateButTheLogAndStatusAndGivesBackOnlyTheTransferResults) {
    test::TestWorkspaceOf<ProjectWorkspace> t;
    ProjectWorkspace& ws = t.ws;
    ws.project.name = "Blog";
    ws.settings.edtCOUNT = "10";
    ws.settings.lstCHANGED = {"2003-04"};
    ws.uploads.lstFILESFTP.pushBack("/site/index.html");
    std::stop_source stop;

    const auto copy = copyForBackground(ws, stop.get_token());
    EXPECT_EQ(copy->project.name, "Blog");
    EXPECT_EQ(copy->host, ws.host);
    stop.request_stop();
    EXPECT_TRUE(copy->stop.stop_requested());
    EXPECT_FALSE(ws.stop.stop_requested());

    copy->settings.edtCOUNT = "3";
    copy->settings.lstCHANGED.clear();
    copy->uploads.lstFILESFTP.clear();
    copy->uploads.lstFROMFTP = {"1049328060.txt"};
    copy->log.append("Connected");
    copy->status.set("Upload failure");
    EXPECT_EQ(ws.log.lines(), std::vector<std::string>{"Connected"});
    EXPECT_EQ(ws.status.text(), "Upload failure");
    EXPECT_EQ(ws.uploads.lstFILESFTP.size(), 1u);

    takeTransferResults(ws, *copy);
    EXPECT_TRUE(ws.settings.lstCHANGED.empty());
    EXPECT_TRUE(ws.uploads.lstFILESFTP.empty());
    EXPECT_EQ(ws.uploads.lstFROMFTP, std::vector<std::string>{"1049328060.txt"});
    EXPECT_EQ(ws.settings.edtCOUNT, "10");  // only what a transfer changes comes back
}

}  // namespace
}  // namespace pm
