/*
 * Checks spell checking from the single word up to a whole project. findWords picks the words out
 * of a post's markup and carries a MarkupState from one call to the next; checkPostFile runs them
 * through the dictionary loaded in a SpellingSession and reports line, word and suggestions.
 * checkProjectPosts does this for the posts of the project with the dictionary that the settings
 * or the interface language ask for. A dictionary must be loaded before words are checked, and the
 * Czech, Slovak and US English ones must be installed for these tests.
 */
#include "posts/spelling.h"

#include "support/testsupport.h"

#include "posts/postindex.h"
#include "posts/postsworkspace.h"
#include "posts/textwords.h"

#include "project/appsettings.h"
#include "project/projectsettings.h"

#include "base/errors.h"
#include "base/fileio.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pm {
namespace {

using test::cp;
using test::messageOf;

// A post with Czech, Slovak and English words between tags, attributes, a comment over two
// lines, a script, a style, entities, a web and an e-mail address (tests/data/spelling).
std::string mixedPost() { return readFile(POSTMILL_TEST_DATA "/spelling/mixed.txt"); }

// Starts with a fresh state, so the text is read as beginning outside any tag.
std::vector<std::string> wordsOf(std::u16string_view text) {
    MarkupState state;
    std::vector<std::string> out;
    for (auto& w : findWords(text, state)) out.push_back(w.word);
    return out;
}

std::vector<std::string> flagged(const std::vector<Misspelling>& found) {
    std::vector<std::string> out;
    for (const auto& m : found) out.push_back(std::to_string(m.line) + ":" + m.word);
    return out;
}

TEST(TextWords, onlyTheTextBetweenTheTagsIsChecked) {
    // Cuts off the header line: the body begins two characters after the start of the first line
    // break.
    const std::string body = mixedPost().substr(mixedPost().find("\r\n") + 2);
    EXPECT_EQ(wordsOf(utf16OfCp1250(body)),
              (std::vector<std::string>{"Příliš",    "žluťoučký", "kůň",  "úpěl",    "ďábelské", "ódy",
                                        "Dobrý",     "den",       "pane", "Nováku",  "Brna",     "příklad",
                                        "Slovensky", "ďakujem",   "kôň",  "dakujem", "English",  "the",
                                        "quick",     "brown",     "fox",  "recieve", "odkaz"}));
}

// Fault: a value quoted on the line after its "=" was read as tag text line by line, so that a
// ">" inside it ended the tag early; the editor then checked part of an attribute.
TEST(TextWords, lineByLineWithTheCarriedStateFindsWhatTheWholeTextHolds) {
    // In the second post a tag runs over several lines and its quoted value, begun on the line
    // after the equals sign, contains a ">". Only "pes" and "to" are words there, since "a" is a
    // single letter.
    for (const std::string& post :
         {mixedPost(), cp("<a title=\r\n\"x > kočka\">pes</a>\r\n<b\r\nclass='q'>a to</b>")}) {
        const std::u16string whole = utf16OfCp1250(post);
        MarkupState wholeState;
        std::vector<std::string> expected;
        for (const auto& w : findWords(whole, wholeState)) expected.push_back(w.word);

        // The editor keeps the state between lines as a number; it goes through that form here.
        int packed = MarkupState{}.pack();
        std::vector<std::string> byLine;
        std::size_t from = 0;
        // The comparison includes the size, so a post ending in a line break still gives its last,
        // empty line, as an editor would show it. After a final line without a break, from lies
        // beyond the size and the loop ends.
        while (from <= post.size()) {
            std::size_t end = post.find("\r\n", from);
            if (end == std::string::npos) end = post.size();
            const std::u16string line = utf16OfCp1250(post.substr(from, end - from));
            MarkupState state = MarkupState::unpack(packed);
            for (const auto& w : findWords(line, state)) {
                byLine.push_back(w.word);
                // Positions point at the word in the line, a character reference counted whole.
                EXPECT_LE(w.start + w.length, line.size());
            }
            // The state after this line becomes the start of the next one. Without it, a line
            // inside an open tag or comment would be read as text.
            packed = state.pack();
            // The packed form has to fit into eight bits.
            EXPECT_LT(packed, 256);
            from = end + 2;
        }
        EXPECT_EQ(byLine, expected);
    }
    MarkupState state;
    // A ">" inside quotes doesn't close the tag, so "pes" is the only word found.
    EXPECT_EQ(findWords(u"<a title=\"x > kočka\">pes</a>", state).size(), 1u);
}

TEST(TextWords, wordBoundariesAndWhatIsLeftOut) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::string> words;
    };
    // A word comes back in a plain form: the references are decoded, a soft hyphen is dropped and
    // a curly apostrophe becomes a straight one. What can't be judged is left out whole, such as a
    // word with an unknown entity, with digits or all in capitals. Inside a script a "<" starts no
    // tag, and the end tag is recognised in another case and with a blank before its ">".
    const Case cases[] = {
        {"diacritics inside a word", u"žluťoučký kůň", {"žluťoučký", "kůň"}},
        {"numeric references decoded", u"p&#345;&#xED;klad", {"příklad"}},
        {"apostrophe and hyphen between letters",
         u"don't e-mail don’t -x- 'quoted'",
         {"don't", "e-mail", "don't", "quoted"}},
        {"soft hyphen joins", u"roz&shy;dělit", {"rozdělit"}},
        {"no-break space separates", u"v&nbsp;Praze", {"Praze"}},
        {"unknown named entity: not judged", u"caf&eacute; ok", {"ok"}},
        {"digits, capitals, one letter", u"mp3 HTML ČR a I slovo", {"slovo"}},
        {"addresses", u"see http://example.com/xyzzy www.xyzzy.cz me@xyzzy.cz, end", {"see", "end"}},
        {"a lone < is text", u"a < b jsou", {"jsou"}},
        // Fault: after an address, a "<" that opened no markup sent the scan back to it for good.
        {"an address ends at a lone <", u"me@x.cz<\"slovo a<3 dobře", {"slovo", "dobře"}},
        {"and at a comment", u"<!-- me@x.cz -->slovo", {"slovo"}},
        {"attributes, quoted and not", u"<img alt=\"xyzzy > q\" title='it''s' data-x=abc>text", {"text"}},
        {"raw elements end at their end tag",
         u"<SCRIPT>if (a<b) xyzzy</Script >po<style a=1>p{}</style>tom",
         {"po", "tom"}},
        {"self-closed script has no content", u"<script src=x.js />venku", {"venku"}},
        {"server-side and doctype", u"<?php echo xyzzy ?><!DOCTYPE html>dobře<% q %>", {"dobře"}},
        {"a tag ends a word", u"pěk<b>ný</b>", {"pěk", "ný"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wordsOf(c.text), c.words) << c.name;
}

TEST(TextWords, positionsCoverTheSourceOfTheWord) {
    MarkupState state;
    const std::u16string text = u"<b>p&#345;&#237;klad</b> \U0001F600 kůň";
    const auto words = findWords(text, state);
    ASSERT_EQ(words.size(), 2u);
    // Start and length refer to the source, not to the decoded word: "příklad" has 7 letters but
    // covers 17 characters here, as each of its two references takes 6.
    EXPECT_EQ(text.substr(words[0].start, words[0].length), u"p&#345;&#237;klad");
    // The emoji before this word takes two UTF-16 units. Counting it as one character would shift
    // the position by one.
    EXPECT_EQ(text.substr(words[1].start, words[1].length), u"kůň");
}

// Through the dictionaries that Debian installs (tools/deps.sh).
class Dictionaries : public ::testing::Test {
protected:
    test::TestWorkspaceOf<PostsWorkspace> t;
    SpellingSession spelling;
    // Loads into the one session of the fixture, so a second call replaces the dictionary of the
    // first.
    std::vector<Misspelling> check(const char* dictionary) {
        spelling.load(t.ws.home, dictionary);
        return checkPostFile(spelling, mixedPost(), 3);
    }
};

TEST_F(Dictionaries, czechFlagsTheSlovakAndEnglishWordsAndTheTypoInTheTitle) {
    const auto found = check("cs_CZ");
    EXPECT_EQ(flagged(found), (std::vector<std::string>{"1:žlutoucky", "6:ďakujem", "6:kôň", "6:dakujem", "7:English",
                                                        "7:the", "7:quick", "7:brown", "7:fox", "7:recieve"}));
    // The next line reads the first element, which an empty list doesn't have.
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].suggestions, std::vector<std::string>{"žluťoučký"});
}

TEST_F(Dictionaries, slovakAndEnglishAcceptTheirOwnWords) {
    auto found = flagged(check("sk_SK"));
    // Only chosen words are looked up, not the whole list, because this dictionary also judges the
    // Czech and English text of the post.
    for (const char* ok : {"6:ďakujem", "6:kôň", "6:Slovensky"}) {
        EXPECT_EQ(std::count(found.begin(), found.end(), ok), 0) << ok;
    }
    EXPECT_EQ(std::count(found.begin(), found.end(), "6:dakujem"), 1);
    EXPECT_EQ(spelling.speller()->suggestions("dakujem", 1), std::vector<std::string>{"ďakujem"});

    const auto english = check("en_US");
    found = flagged(english);
    for (const char* ok : {"7:English", "7:the", "7:quick", "7:brown", "7:fox"}) {
        EXPECT_EQ(std::count(found.begin(), found.end(), ok), 0) << ok;
    }
    const auto it = std::find_if(english.begin(), english.end(), [](const auto& m) { return m.word == "recieve"; });
    ASSERT_NE(it, english.end());
    // Only the first suggestion is compared; what follows it is up to the installed dictionary.
    EXPECT_EQ(it->suggestions.front(), "receive");
}

TEST_F(Dictionaries, aDictionaryInIso88592GetsItsWordsInThatSet) {
    // Both files go into the dictionaries folder of the test's home, which load searches as well
    // as the installed ones.
    t.dir.write("dictionaries/cs_ISO.aff", readFile(POSTMILL_TEST_DATA "/spelling/cs_ISO.aff"));
    t.dir.write("dictionaries/cs_ISO.dic", readFile(POSTMILL_TEST_DATA "/spelling/cs_ISO.dic"));
    spelling.load(t.ws.home, "cs_ISO");
    // Words are passed in the same form as to any other dictionary; the session converts them to
    // the dictionary's character set.
    EXPECT_TRUE(spelling.isCorrect("žluťoučký"));
    EXPECT_TRUE(spelling.isCorrect("Příliš"));
    EXPECT_FALSE(spelling.isCorrect("žlutoucky"));
    EXPECT_FALSE(spelling.isCorrect("日本"));  // the set cannot hold it: misspelt, not an error
    EXPECT_EQ(spelling.speller()->suggestions("žlutoučký", 1), std::vector<std::string>{"žluťoučký"});
}

TEST_F(Dictionaries, personalWordsAreKeptPerDictionaryAndIgnoredWordsForTheSession) {
    spelling.load(t.ws.home, "cs_CZ");
    EXPECT_FALSE(spelling.isCorrect("Postmill"));
    EXPECT_FALSE(spelling.isCorrect("xyzzy"));
    spelling.speller()->addPersonal("Postmill");
    spelling.ignore("xyzzy");
    EXPECT_TRUE(spelling.isCorrect("Postmill"));
    // The file is read straight after the call, so a personal word has to be saved when it is
    // added and not when the session ends.
    EXPECT_EQ(t.dir.read("dictionaries/personal/cs_CZ.txt"), "Postmill\n");

    spelling.load(t.ws.home, "en_US");
    EXPECT_FALSE(spelling.isCorrect("Postmill"));  // another dictionary, another list
    EXPECT_TRUE(spelling.isCorrect("xyzzy"));      // ignored in every dictionary

    // A new session on the same home knows the personal word from its file, but not the ignored
    // word, which lived only in the other session's memory.
    SpellingSession later;  // the next start reads the list back
    later.load(t.ws.home, "cs_CZ");
    EXPECT_TRUE(later.isCorrect("Postmill"));
    EXPECT_FALSE(later.isCorrect("xyzzy"));
}

TEST_F(Dictionaries, theHomeFolderComesFirstAndUnusableOnesStopWithAMessage) {
    // The test's own files are stored under the name of an installed dictionary, so the path found
    // below tells which of the two folders won.
    t.dir.write("dictionaries/cs_CZ.aff", readFile(POSTMILL_TEST_DATA "/spelling/cs_ISO.aff"));
    t.dir.write("dictionaries/cs_CZ.dic", readFile(POSTMILL_TEST_DATA "/spelling/cs_ISO.dic"));
    // An .aff file without its .dic isn't listed as a dictionary, so loading it is reported as not
    // installed.
    t.dir.write("dictionaries/xx_XX.aff", "SET UTF-8\n");
    const auto all = findDictionaries(dictionaryFolders(t.ws.home));
    const DictionaryInfo* cs = findDictionary(all, "cs_CZ");
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->dicFile, t.dir.file("dictionaries/cs_CZ.dic"));
    EXPECT_EQ(findDictionary(all, "xx_XX"), nullptr);
    EXPECT_NE(findDictionary(all, "en_US"), nullptr);
    EXPECT_EQ(messageOf<UserError>([&] {
                  // rfind with position 0 gives 0 only if the message starts with this text. The
                  // rest isn't compared, as it depends on the other folders searched.
                  spelling.load(t.ws.home, "xx_XX");
              }).rfind("The spelling dictionary 'xx_XX' is not installed (looked in " + t.dir.file("dictionaries"), 0),
              0u);
    // Here both files exist, so the dictionary is found and the failure comes from its content: a
    // FileError instead of a UserError.
    t.dir.write("dictionaries/yy_YY.aff", "SET NO-SUCH-SET\n");
    t.dir.write("dictionaries/yy_YY.dic", "1\nslovo\n");
    EXPECT_EQ(messageOf<FileError>([&] { spelling.load(t.ws.home, "yy_YY"); }),
              "The character set NO-SUCH-SET of the dictionary yy_YY is not supported");
    // A failed load leaves no speller behind, so the pointer may be null and needs a test before
    // use.
    EXPECT_EQ(spelling.speller(), nullptr);
}

TEST(SpellingChoice, theProjectSettingOrElseTheInterfaceLanguage) {
    // Only the names matter for the choice, so the file paths are left empty.
    const std::vector<DictionaryInfo> installed{{"cs_CZ", "", ""}, {"en_GB", "", ""}, {"sk_SK", "", ""}};
    const std::vector<DictionaryInfo> onlyBritish{{"en_GB", "", ""}};
    struct Case {
        const char* setting;
        const char* languageFile;
        const std::vector<DictionaryInfo>& available;
        const char* wanted;
    };
    // Without a language file an English dictionary is taken from those available, here the
    // British one. Czech stays the answer even where it isn't installed, and so does a dictionary
    // set in the project. "none" counts with blanks around it and gives an empty name, which means
    // no checking.
    const Case cases[] = {
        {"", "czech.ini", installed, "cs_CZ"},
        {"", "slovak.ini", installed, "sk_SK"},
        {"", "", installed, "en_GB"},
        {"", "", onlyBritish, "en_GB"},
        {"", "czech.ini", onlyBritish, "cs_CZ"},
        {"de_DE", "czech.ini", installed, "de_DE"},
        {" none ", "czech.ini", installed, ""},
    };
    for (const auto& c : cases) {
        ProjectSettings s;
        s.cmbSPELLDICT = c.setting;
        AppSettings app;
        app.lblLANGUAGE = c.languageFile;
        EXPECT_EQ(wantedDictionary(s, app, c.available), c.wanted) << c.setting << "/" << c.languageFile;
    }
}

TEST(SpellingChoice, theMenuChoiceIsWrittenWithTheProject) {
    test::TestWorkspaceOf<PostsWorkspace> t;
    t.ws.project.name = "blog";
    t.ws.project.storageTarget = t.dir.file("conf/blog.pmp");
    setProjectDictionary(t.ws, "sk_SK");
    EXPECT_EQ(t.ws.settings.cmbSPELLDICT, "sk_SK");
    // Changing the dictionary also arms the project, besides changing the setting in memory.
    EXPECT_TRUE(t.ws.project.armed);
}

class ProjectPosts : public Dictionaries {
protected:
    void SetUp() override {
        t.ws.project.name = "blog";
        t.ws.settings.pathDATA = t.dir.file("data");
        t.ws.app.lblLANGUAGE = "czech.ini";
        t.dir.write("data/1049328060.txt", mixedPost());
        t.dir.write("data/-1049414400.txt", cp("Koncept\t\t\t\t\r\nDobrý den.\r\n"));
        // Comes last, because the index lists the files present at the time of the call.
        readPostIndex(t.ws);
    }
};

TEST_F(ProjectPosts, everyPostWithTheProjectsDictionaryOrOneNamed) {
    // Empty options mean all posts and the project's own choice, which is Czech here through the
    // language file. The draft has no misspelling and so gives no entry, which leaves one result
    // for two posts.
    auto found = checkProjectPosts(t.ws, {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fileName, "1049328060.txt");
    EXPECT_EQ(t.ws.spelling.speller()->name(), "cs_CZ");
    // The post may be named without its extension.
    EXPECT_TRUE(checkProjectPosts(t.ws, {.post = "-1049414400", .dictionary = {}}).empty());

    // A dictionary named in the call goes before the project's. In English "Příliš" is reported
    // first, a word the Czech check accepted.
    found = checkProjectPosts(t.ws, {.post = "1049328060.txt", .dictionary = "en_US"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].words.front().word, "Příliš");
}

TEST_F(ProjectPosts, stopsWithAMessage) {
    EXPECT_EQ(messageOf<UserError>([&] { checkProjectPosts(t.ws, {.post = "1.txt", .dictionary = {}}); }),
              "There is no post '1.txt' in the data folder.");
    t.ws.settings.cmbSPELLDICT = "none";
    EXPECT_EQ(messageOf<UserError>([&] { checkProjectPosts(t.ws, {}); }),
              "Spell checking is turned off for this project.");
    // Checking is still turned off at this point, so the message shows that the missing project is
    // noticed before the dictionary setting.
    t.ws.project.name.clear();
    EXPECT_EQ(messageOf<UserError>([&] { checkProjectPosts(t.ws, {}); }), kNoProjectMessage);
}

}  // namespace
}  // namespace pm
