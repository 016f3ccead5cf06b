/*
 * Checks how passwords are stored in and fetched from a keyring, and how a project moves its FTP
 * password between its file and that keyring. The first fixture talks to a real Secret Service on
 * a private daemon and skips its tests where none can be started. The second puts a fake keyring
 * behind a workspace, so that a missing or refusing keyring can be produced at will. Its tests set
 * the form's fields, call the project's functions, then compare three places: the settings in
 * memory, the file on disk and the keyring. Throughout, the password must still be held somewhere
 * when a step fails.
 */
#include "project/keyring.h"

#include "support/fakekeyring.h"
#include "support/privatekeyring.h"
#include "support/testsupport.h"

#include "project/keyringpassword.h"
#include "project/projectworkspace.h"
#include "project/scramble.h"

#include "base/errors.h"
#include "base/inifile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pm {
namespace {

using test::FakeKeyring;
using test::PrivateKeyring;

// ---- the Secret Service through libsecret, on a private bus and keyring daemon -----------------

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const PrivateKeyring& k = PrivateKeyring::forThisProcess();
        // A skip in SetUp keeps the test body from running, so a machine without the daemon
        // reports skipped tests, not failures.
        if (!k.started()) GTEST_SKIP() << "no private keyring daemon: " << k.skipReason();
    }
    // Bound while the fixture is constructed, which is before SetUp; the requests on it follow in
    // the test bodies.
    Keyring& keyring = systemKeyring();
};

TEST_F(SecretServiceTest, storesFindsReplacesAndRemovesAPassword) {
    // The fields are project, host, port and user, in that order.
    const KeyringEntry entry{"blog", "ftp.example.com", "21", "jana"};
    EXPECT_EQ(keyring.unavailableReason(), "");
    EXPECT_EQ(keyring.find(entry), std::nullopt);
    // Windows-1250 letters and the characters a store's own syntax might trip on.
    const std::string first = test::cp("žluťoučký kůň \"'\\;=%s");
    keyring.store(entry, first);
    EXPECT_EQ(keyring.find(entry), first);
    // Storing under the same entry replaces the password instead of adding a second one.
    keyring.store(entry, "second");
    EXPECT_EQ(keyring.find(entry), "second");
    keyring.remove(entry);
    EXPECT_EQ(keyring.find(entry), std::nullopt);
    EXPECT_NO_THROW(keyring.remove(entry));  // nothing stored is no error
}

TEST_F(SecretServiceTest, everyFieldOfTheEntryKeepsAccountsApart) {
    // Each later entry differs from the first in exactly one field: project, host, port, then
    // user.
    const std::vector<KeyringEntry> entries = {
        {"apart", "ftp.example.com", "21", "jana"}, {test::cp("Vaření"), "ftp.example.com", "21", "jana"},
        {"apart", "ftp.example.org", "21", "jana"}, {"apart", "ftp.example.com", "2121", "jana"},
        {"apart", "ftp.example.com", "21", "petr"},
    };
    // All are stored before the first is looked up; a field left out of the lookup would let one
    // password overwrite another, and the loop below would show it.
    for (std::size_t i = 0; i < entries.size(); ++i) keyring.store(entries[i], "pw" + std::to_string(i));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(keyring.find(entries[i]), "pw" + std::to_string(i)) << entries[i].describe();
    }
    // Removal has to match every field too: entry 1 differs only in its project and must survive.
    keyring.remove(entries[0]);
    EXPECT_EQ(keyring.find(entries[0]), std::nullopt);
    EXPECT_EQ(keyring.find(entries[1]), "pw1");
    // Leaves nothing behind in the keyring for other tests.
    for (const auto& e : entries) keyring.remove(e);
}

// ---- what the project does with it ----------------------------------------------------------

class KeptPasswordTest : public ::testing::Test {
protected:
    // Must be declared before ws, which refers into it.
    test::TestWorkspaceOf<ProjectWorkspace> t;
    ProjectWorkspace& ws = t.ws;
    FakeKeyring keyring;
    const KeyringEntry entry{"blog", "ftp.example.com", "21", "jana"};

    KeptPasswordTest() {
        ws.keyring = &keyring;
        ws.project.name = "blog";
        ws.project.storageTarget = t.dir.file("conf/blog.pmp");
        std::filesystem::create_directories(t.dir.file("conf"));
        // The trailing blank is deliberate: the expected entry has the host without it. No port is
        // set here either, yet the entry is expected under "21".
        ws.settings.edtFTPADDRESS = "ftp.example.com ";
        ws.settings.edtUSER = "jana";
    }
    // Stands in for typing into the password field. The scrambled form follows the clear text just
    // while the option is off; with it on, lblPASS is left alone.
    void typePassword(const std::string& clear) {
        ws.settings.edtPASSWORD = clear;
        if (!ws.settings.chkKEYRING) ws.settings.lblPASS = scramblePassword(clear, ws.app.scramble);
    }
    // Loads the file afresh on each call, so it shows what was written and not what the settings
    // hold in memory.
    std::string fileValue(std::string_view key) const {
        return IniFile::load(ws.project.storageTarget).readString(kProjectSection, key);
    }
    std::string fileText() const { return t.dir.read("conf/blog.pmp"); }
};

TEST_F(KeptPasswordTest, turnedOn_thePasswordLeavesTheFileForTheKeyringAtOnce) {
    typePassword("s3cret");
    const std::string form = ws.settings.lblPASS;
    ws.settings.edtNOTE = "not saved yet";
    writeProjectStorage(ws);
    // Proves that the form is in the file to begin with; otherwise its absence further down would
    // mean nothing.
    ASSERT_NE(fileText().find(form), std::string::npos);
    ws.settings.edtNOTE = "changed";

    setKeepPasswordInKeyring(ws, true);
    EXPECT_EQ(keyring.find(entry), "s3cret");
    EXPECT_EQ(fileValue("lblPASS_Caption"), "---");
    EXPECT_EQ(fileValue("chkKEYRING_Checked"), "True");
    EXPECT_EQ(fileValue("edtNOTE_Text"), "not saved yet");  // other settings wait for the save
    // A full save after the switch must not bring the scrambled form back.
    writeProjectStorage(ws);
    EXPECT_EQ(fileText().find(form), std::string::npos);
    EXPECT_EQ(fileText().find("s3cret"), std::string::npos);
    EXPECT_EQ(fileValue("lblPASS_Caption"), "---");
}

TEST_F(KeptPasswordTest, aMoveThatCannotBeDone_leavesOptionFormAndKeyringAsTheyWere) {
    typePassword("s3cret");
    const std::string form = ws.settings.lblPASS;
    for (const bool none : {true, false}) {
        // The first round has no keyring object at all, the second has one that does not answer.
        // Both must give a UserError with its own reason.
        ws.keyring = none ? nullptr : &keyring;
        keyring.unavailable = "no Secret Service answers on this desktop (no bus)";
        const std::string message = test::messageOf<UserError>([&] { setKeepPasswordInKeyring(ws, true); });
        EXPECT_NE(message.find(none ? "no system keyring is used here" : "no Secret Service answers"),
                  std::string::npos)
            << message;
        EXPECT_FALSE(ws.settings.chkKEYRING);
        EXPECT_EQ(ws.settings.lblPASS, form);
    }
    keyring.unavailable.clear();
    // Here the keyring answers but rejects the entry. The option and the placeholder may change
    // once the store has succeeded, not before, or the password would be lost from both places.
    keyring.refusal = "Cannot create an item in a locked collection";
    EXPECT_THROW(setKeepPasswordInKeyring(ws, true), UserError);
    EXPECT_FALSE(ws.settings.chkKEYRING);
    EXPECT_EQ(ws.settings.lblPASS, form);

    // Turning off into a file that cannot be written must not cost the keyring's copy.
    keyring.refusal.clear();
    setKeepPasswordInKeyring(ws, true);
    const std::string target = ws.project.storageTarget;
    ws.project.storageTarget = t.dir.path();  // a folder: the write fails
    EXPECT_THROW(setKeepPasswordInKeyring(ws, false), Error);
    // The failed write leaves the option on and the entry in place, so the entry may be removed
    // only after the file has taken the password.
    EXPECT_TRUE(ws.settings.chkKEYRING);
    EXPECT_EQ(ws.settings.lblPASS, "---");
    EXPECT_EQ(keyring.find(entry), "s3cret");
    ws.project.storageTarget = target;
}

TEST_F(KeptPasswordTest, turnedOff_theScrambledFormComesBackAndTheEntryGoes) {
    keyring.store(entry, "s3cret");
    ws.settings.chkKEYRING = true;
    ws.settings.lblPASS = "---";
    ASSERT_EQ(findKeptPassword(ws), "s3cret");
    // The lookup returns the password; putting it into the field is left to the caller.
    ws.settings.edtPASSWORD = "s3cret";

    setKeepPasswordInKeyring(ws, false);
    EXPECT_EQ(unscramblePassword(ws.settings.lblPASS, ws.app.scramble), "s3cret");
    EXPECT_EQ(unscramblePassword(fileValue("lblPASS_Caption"), ws.app.scramble), "s3cret");
    EXPECT_EQ(fileValue("chkKEYRING_Checked"), "False");
    EXPECT_EQ(keyring.find(entry), std::nullopt);
}

TEST_F(KeptPasswordTest, anEmptiedFieldKeepsThePasswordWhereItIs) {
    // As an emptied field keeps the stored form, it keeps the keyring's password.
    keyring.store(entry, "s3cret");
    ws.settings.chkKEYRING = true;
    ws.settings.lblPASS = "---";
    ASSERT_EQ(findKeptPassword(ws), "s3cret");
    ws.settings.edtPASSWORD.clear();
    // Saving with an empty field must not store an empty password over the one in the keyring.
    writeProjectStorage(ws);
    EXPECT_EQ(keyring.find(entry), "s3cret");
    EXPECT_EQ(knownKeptPassword(ws), "s3cret");
    // The field is empty, so the password written to the file has to be the one that the keyring
    // held.
    setKeepPasswordInKeyring(ws, false);
    EXPECT_EQ(unscramblePassword(ws.settings.lblPASS, ws.app.scramble), "s3cret");
}

TEST_F(KeptPasswordTest, aChangedAccountMovesTheEntry) {
    keyring.store(entry, "s3cret");
    ws.settings.chkKEYRING = true;
    ws.settings.lblPASS = "---";
    // The old entry has to be read before the user changes, since the user is part of what it is
    // found by.
    ws.settings.edtPASSWORD = *findKeptPassword(ws);
    ws.settings.edtUSER = "petr";
    writeProjectStorage(ws);
    const KeyringEntry moved{"blog", "ftp.example.com", "21", "petr"};
    EXPECT_EQ(keyring.find(moved), "s3cret");
    EXPECT_EQ(keyring.find(entry), std::nullopt);
    // Exactly one entry remains: the password was moved, not copied.
    ASSERT_EQ(keyring.entries.size(), 1u);
}

TEST_F(KeptPasswordTest, aKeyringThatRefuses_isReported_andTheFileKeepsItsStoredForm) {
    // A file written before the option was on, read by a program that has it on.
    typePassword("s3cret");
    const std::string form = ws.settings.lblPASS;
    // Set directly instead of through setKeepPasswordInKeyring(), to get the mixed state where the
    // option is on and lblPASS still holds a scrambled form.
    ws.settings.chkKEYRING = true;
    keyring.refusal = "Cannot create an item in a locked collection";
    writeProjectStorage(ws);
    ASSERT_EQ(t.host.messages.size(), 1u);
    EXPECT_NE(t.host.messages[0].find("locked collection"), std::string::npos);
    // The report names the keyring's reason but must never show the password.
    EXPECT_EQ(t.host.messages[0].find("s3cret"), std::string::npos);
    // The file's form is the only stored copy while the keyring refuses, so "---" must not replace
    // it.
    EXPECT_EQ(fileValue("lblPASS_Caption"), form);

    // Where no keyring answers at all the user heard so at the opening: nothing more is said.
    keyring.refusal.clear();
    keyring.unavailable = "no Secret Service answers on this desktop";
    writeProjectStorage(ws);
    // Still 1, the message from the refusal above; the silent save added none.
    EXPECT_EQ(t.host.messages.size(), 1u);
    EXPECT_EQ(fileValue("lblPASS_Caption"), form);

    keyring.unavailable.clear();
    // Nothing was given up: the first save with a working keyring completes the move by itself.
    writeProjectStorage(ws);
    EXPECT_EQ(keyring.find(entry), "s3cret");
    EXPECT_EQ(fileValue("lblPASS_Caption"), "---");
}

TEST_F(KeptPasswordTest, findKeptPassword_saysWhyNoneCame) {
    struct Case {
        const char* name;
        bool on;
        const char* unavailable;
        bool stored;
        // An empty string differs from nullptr: no password is found, but there is no reason to
        // report, as when the option is off.
        const char* missing;  // nullptr: the password is found
    };
    const Case cases[] = {
        {"option off", false, "", true, ""},
        {"found", true, "", true, nullptr},
        {"none stored", true, "", false, "the system keyring holds none for it"},
        {"no keyring", true, "no Secret Service answers on this desktop (x)", true,
         "no Secret Service answers on this desktop (x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned into the same object, so ws.keyring stays valid while entries and settings of
        // the previous row are dropped.
        keyring = FakeKeyring{};
        if (c.stored) keyring.store(entry, "s3cret");
        // Reset after the store, so the count covers findKeptPassword() alone.
        keyring.calls = 0;
        // Set after the store, so that the entry exists even in the row where the keyring does not
        // answer.
        keyring.unavailable = c.unavailable;
        ws.settings.chkKEYRING = c.on;
        const auto found = findKeptPassword(ws);
        EXPECT_EQ(found.has_value(), c.missing == nullptr);
        EXPECT_EQ(ws.keyringState.missing, c.missing != nullptr ? c.missing : "");
        if (!c.on) {
            EXPECT_EQ(keyring.calls, 0);  // a project without the option never asks the keyring
        }
    }
    ws.settings.chkKEYRING = true;
    keyring = FakeKeyring{};
    // The last row left the "no keyring" reason in keyringState.missing; this lookup against an
    // empty keyring replaces it with the one the text below quotes.
    findKeptPassword(ws);
    EXPECT_EQ(missingKeptPasswordText(ws),
              "The FTP password of jana@ftp.example.com:21 (project blog) is kept in the system keyring, but the "
              "system keyring holds none for it.");
}

}  // namespace
}  // namespace pm
