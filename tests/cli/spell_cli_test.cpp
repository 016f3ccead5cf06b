/*
 * Checks the spell and dictionaries commands by their exit status and their exact output. The
 * fixture writes a project with one faulty post and one clean draft, and each test varies what
 * chooses the dictionary: a project key, the interface language or an option. Status 0 means no
 * fault was found, 1 means misspelt words or something missing, and 2 a wrong command line.
 */
#include "cli/clirun.h"
#include "support/testsupport.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

namespace pm {
namespace {

using Result = test::CliResult;

Result run(const test::TempDir& dir, const std::string& args, const std::string& shellFirst = "") {
    return test::runCli(dir, args, shellFirst);
}

// A project whose posts are the mixed Czech, Slovak and English post and a draft without faults.
class SpellCli : public ::testing::Test {
protected:
    test::TempDir dir;
    // The extra keys are added at the end of the [Tform1] section, so each must be a whole line
    // with its line end. A test that needs a project calls this before its first command.
    void project(const std::string& extraKeys) {
        dir.write("conf/blog.pmp", "[Tform1]\r\npathMAIN_Text=" + dir.file("site") +
                                       "\r\npathDATA_Text=" + dir.file("site/data") +
                                       "\r\npathIMG_Text=" + dir.file("site/img") + "\r\n" + extraKeys);
        dir.write("site/data/1049328060.txt", readFile(POSTMILL_TEST_DATA "/spelling/mixed.txt"));
        dir.write("site/data/-1049414400.txt", test::cp("Koncept\t\t\t\t\r\n<p>Dobrý den.</p>\r\n"));
    }
};

// The summary says 1 post although the folder has two, because the draft has no faults and is not
// counted.
TEST_F(SpellCli, listsFileLineWordAndSuggestionsAndExitsOneWhenAnyIsFound) {
    project("cmbSPELLDICT_Text=cs_CZ\r\n");
    Result r = run(dir, "spell blog");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out.rfind("1049328060.txt:1: žlutoucky -> žluťoučký\n1049328060.txt:6: ďakujem", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n1049328060.txt:7: recieve"), std::string::npos);
    EXPECT_EQ(r.out.find("-1049414400"), std::string::npos);
    EXPECT_NE(r.out.find("\n10 misspelt words in 1 post (cs_CZ).\n"), std::string::npos);

    // The file name starts with a minus sign, so this also checks that it is taken as the value of
    // --post and not as another option.
    r = run(dir, "spell blog --post -1049414400.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "No misspelt words (cs_CZ).\n");
}

TEST_F(SpellCli, withoutTheKeyTheInterfaceLanguageChooses) {
    project("");
    dir.write("postmill.ini", "[Tform1]\r\nlblLANGUAGE_Caption=slovak.ini\r\n");
    const Result r = run(dir, "spell blog");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("1049328060.txt:6: dakujem -> ďakujem"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(sk_SK).\n"), std::string::npos);
}

TEST_F(SpellCli, aMissingDictionaryOrPostStops) {
    project("");
    Result r = run(dir, "spell blog --dictionary xx_XX");
    EXPECT_EQ(r.status, 1);
    // Just the start of the message is compared, up to the home's own dictionary folder, so
    // whatever follows it is left open.
    EXPECT_EQ(r.err.rfind("The spelling dictionary 'xx_XX' is not installed (looked in " + dir.file("dictionaries"), 0),
              0u)
        << r.err;
    r = run(dir, "spell blog --post 1.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "There is no post '1.txt' in the data folder.\n");
    EXPECT_EQ(run(dir, "spell").status, 2);
}

TEST_F(SpellCli, dictionariesListsTheUsersOwnFirst) {
    // The data files are named cs_ISO but are copied as cs_CZ, so the listed name comes from the
    // file name in the home.
    dir.write("dictionaries/cs_CZ.aff", readFile(POSTMILL_TEST_DATA "/spelling/cs_ISO.aff"));
    dir.write("dictionaries/cs_CZ.dic", readFile(POSTMILL_TEST_DATA "/spelling/cs_ISO.dic"));
    const Result r = run(dir, "dictionaries");
    EXPECT_EQ(r.status, 0) << r.err;
    // The en_US line must follow directly, so a cs_CZ installed on the system may not appear as a
    // second entry. The test needs en_US and sk_SK to be installed.
    EXPECT_EQ(r.out.rfind("cs_CZ  " + dir.file("dictionaries/cs_CZ.dic") + "\nen_US  ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nsk_SK  "), std::string::npos);
}

}  // namespace
}  // namespace pm
