/*
 * Exercises what follows when one field of the settings is edited. A test puts the new value into
 * the settings, calls applySettingEdit with the field's name and checks the returned names of
 * other fields changed as a result, the messages shown or the marks on the project.
 */
#include "project/settingedits.h"

#include "support/testsupport.h"

#include "project/listedit.h"
#include "project/projectworkspace.h"
#include "project/scramble.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using Edits = std::vector<std::string_view>;

// Gives the workspace a project name and a storage target, which sets it apart from the bare
// workspace used below for the case of no open project.
struct OpenProject : test::TestWorkspaceOf<ProjectWorkspace> {
    OpenProject() {
        ws.project.name = "blog";
        ws.project.storageTarget = ws.projectFile("blog");
    }
};

TEST(SettingEdits, tickingAllLinksSetsTheCountOfLinksToZero) {
    OpenProject t;
    ProjectSettings& s = t.ws.settings;
    s.edtARCH = "12";
    s.chkLISTARCH = false;
    EXPECT_EQ(applySettingEdit(t.ws, "chkLISTARCH"), Edits{});  // unticking leaves the count
    EXPECT_EQ(s.edtARCH, "12");
    s.chkLISTARCH = true;
    EXPECT_EQ(applySettingEdit(t.ws, "chkLISTARCH"), Edits{"edtARCH"});
    EXPECT_EQ(s.edtARCH, "0");
}

TEST(SettingEdits, aTypedPasswordRefreshesItsStoredFormAndTheSendButton) {
    OpenProject t;
    ProjectSettings& s = t.ws.settings;
    EXPECT_FALSE(sendEnabled(s));
    s.edtPASSWORD = "secret";
    EXPECT_EQ(applySettingEdit(t.ws, "edtPASSWORD"), Edits{"lblPASS"});
    EXPECT_EQ(s.lblPASS, scramblePassword("secret", t.ws.app.scramble));
    EXPECT_TRUE(sendEnabled(s));
    // An emptied field keeps the stored form of the last password typed.
    const std::string stored = s.lblPASS;
    s.edtPASSWORD.clear();
    applySettingEdit(t.ws, "edtPASSWORD");
    EXPECT_EQ(s.lblPASS, stored);
    // sendEnabled follows the typed password, not the stored form: lblPASS is still filled here,
    // yet sending is off.
    EXPECT_FALSE(sendEnabled(s));
}

TEST(SettingEdits, aCaretInAReplacementIsPointedOutAndKept) {
    OpenProject t;
    ProjectSettings& s = t.ws.settings;
    s.edtREPL1 = "a^b";
    applySettingEdit(t.ws, "edtREPL1");
    s.edtREPL2 = "plain";
    applySettingEdit(t.ws, "edtREPL2");
    s.edtREPL2 = "^";
    applySettingEdit(t.ws, "edtREPL2");
    // Three edits give two messages: "a^b" and "^" hold a caret, "plain" does not. The text itself
    // is not altered.
    EXPECT_EQ(t.host.messages, (std::vector<std::string>{forbiddenCaretMessage(), forbiddenCaretMessage()}));
    EXPECT_EQ(s.edtREPL1, "a^b");
}

TEST(SettingEdits, anEditMarksTheOpenProjectChangedAndArmed) {
    OpenProject t;
    applySettingEdit(t.ws, "edtCOUNT");
    EXPECT_TRUE(t.ws.project.changed);
    EXPECT_TRUE(t.ws.project.armed);

    test::TestWorkspaceOf<ProjectWorkspace> none;  // no project open: nothing to save later
    applySettingEdit(none.ws, "edtCOUNT");
    EXPECT_FALSE(none.ws.project.changed || none.ws.project.armed);
}

}  // namespace
}  // namespace pm
