/*
 * Checks the editor commands that insert or delete text, and the tag list that supplies texts for
 * them. Cursor states are written as marked strings: state() parses one, an operation computes a
 * TextChange from it without touching it, applyChange() carries the change out, and marked() turns
 * the result back into a string to compare. So one expected literal pins the text, the caret and
 * the selection together. The later tests edit a TagList by index, pass its texts through an INI
 * file and into insertTag(), and check how hot keys are completed.
 */
#include "posts/textops.h"

#include "posts/tags.h"

#include "base/inifile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pm {
namespace {

// An editor state written as its text with "}" at the caret and "{" at the anchor (no "{" when
// nothing is selected).
EditorText state(std::string_view marked) {
    EditorText e;
    // npos stands for "no { seen", because 0 is a real anchor, as in "{xy}".
    std::size_t anchor = std::string::npos;
    for (const char c : marked) {
        if (c == '{')
            anchor = e.text.size();
        else if (c == '}')
            e.caret = e.text.size();
        else
            e.text.push_back(c);
    }
    // Offsets count the text without its marks: "a{bc}d" gives "abcd" with anchor 1 and caret 3.
    // Without "{" the anchor equals the caret, which is how marked() recognises that nothing is
    // selected.
    e.anchor = anchor == std::string::npos ? e.caret : anchor;
    return e;
}

// The inverse of state(), except that an empty selection loses its "{": "a{}b" comes back as
// "a}b".
std::string marked(const EditorText& e) {
    std::string s = e.text;
    const bool selection = e.anchor != e.caret;
    // The later mark first, so the earlier offset stays valid.
    if (selection && e.anchor > e.caret) s.insert(e.anchor, "{");
    s.insert(e.caret, "}");
    // An anchor before the caret goes in last: "abcd" with anchor 1 and caret 3 becomes "abc}d",
    // then "a{bc}d". The other way round, the "{" would push the caret's mark one place too far
    // left.
    if (selection && e.anchor < e.caret) s.insert(e.anchor, "{");
    return s;
}

std::string after(std::string_view before, const std::function<TextChange(const EditorText&)>& op) {
    EditorText e = state(before);
    applyChange(e, op(e));
    return marked(e);
}

struct Case {
    const char* name;
    const char* before;
    const char* after;
};

void runCases(const std::vector<Case>& cases, const std::function<TextChange(const EditorText&)>& op) {
    // EXPECT rather than ASSERT, so a failing row does not hide the rows after it; the name tells
    // which one failed.
    for (const Case& c : cases) EXPECT_EQ(after(c.before, op), c.after) << c.name;
}

// The caret ends at the anchor plus the length of the start text, whichever way the selection was
// made. For "a}bc{d" that is 3 + 3 = 6, just after "a<b>bc"; for "a{bc}d" it is 1 + 3 = 4. The
// selection is gone afterwards, so no result holds a "{".
TEST(InsertTag, caretFollowsTheAnchor) {
    runCases({{"nothing selected: between the texts", "ab}cd", "ab<b>}</b>cd"},
              {"selected towards the end: before the wrapped text", "a{bc}d", "a<b>}bc</b>d"},
              {"selected towards the start: anchor plus start length", "a}bc{d", "a<b>bc}</b>d"},
              {"whole text", "{xy}", "<b>}xy</b>"}},
             [](const EditorText& e) { return insertTag(e, "<b>", "</b>"); });
}

TEST(InsertTag, emptyTextsInsertNothingAroundTheSelection) {
    EXPECT_EQ(after("a{b}c", [](const EditorText& e) { return insertTag(e, "", ""); }), "a}bc");
    EXPECT_EQ(after("a}c", [](const EditorText& e) { return insertTag(e, "<hr />", ""); }), "a<hr />}c");
}

// Unlike insertTag, these leave the caret behind everything they inserted. The paragraph wraps the
// selected text, while the line break overwrites it.
TEST(InsertCommands, paragraphLineBreakAndMore) {
    runCases({{"paragraph around the selection", "a{bc}d", "a<p>bc</p>}d"}, {"empty paragraph", "}", "<p></p>}"}},
             insertParagraph);
    runCases({{"line break replaces the selection", "a{bc}d", "a<br />}d"}, {"at the caret", "a}", "a<br />}"}},
             insertLineBreak);
    runCases({{"more marker", "one\r\n}two", "one\r\n<!--more-->}two"}}, insertMore);
}

TEST(InsertDiv, threeForms) {
    // The inner lambda outlives the call that made it, so it must hold k by copy.
    const auto div = [](DivKind k) { return [k](const EditorText& e) { return insertDiv(e, k); }; };
    runCases({{"plain around the selection", "a{b}c", "a<div>}b</div>c"},
              {"plain never removes a bar elsewhere", "|a}|", "|a<div>}</div>|"}},
             div(DivKind::Plain));
    // The caret goes between the quotes so that the value can be typed at once: in "x}y" it lands
    // at 1 + 9 = 10, after the nine characters of the opening up to its first quote. A "|" in the
    // user's text is ordinary text and must not draw the caret.
    runCases({{"id with nothing selected: caret inside the quotes", "x}y", "x<div id=\"}\"></div>y"},
              {"id around a selection", "{ab}", "<div id=\"}\">ab</div>"},
              {"bars before and inside the selection stay", "|{a|b}|", "|<div id=\"}\">a|b</div>|"}},
             div(DivKind::Id));
    runCases({{"class", "a{b}c", "a<div class=\"}\">b</div>c"}}, div(DivKind::Class));
}

TEST(InsertLink, ampersandsAndDescription) {
    // An "&amp;" already there is not escaped a second time; a bare "&" is. The sequence "%_%"
    // also turns into "&amp;".
    EXPECT_EQ(linkAddress("http://x.cz/?a=1&amp;b=2&c=3"), "http://x.cz/?a=1&amp;b=2&amp;c=3");
    EXPECT_EQ(linkAddress("http://x.cz/%_%"), "http://x.cz/&amp;");
    EXPECT_EQ(linkAddress("http://x.cz/"), "http://x.cz/");
    EXPECT_EQ(
        after("see {here}.", [](const EditorText& e) { return insertLink(e, "http://a.cz/?p=1&q=2", "R&D <i>"); }),
        "see <a href=\"http://a.cz/?p=1&amp;q=2\">R&D <i></a>}.");
}

// The caret keeps its column and ends up in the lower of the two equal lines. A last line has no
// break to copy, so one is added between the copies; that is why an empty text becomes a single
// break with the caret after it.
TEST(LineCommands, repeatLine) {
    runCases({{"middle line", "a\r\nb}c\r\nd", "a\r\nbc\r\nb}c\r\nd"},
              {"last line without a break", "a\r\nb}c", "a\r\nbc\r\nb}c"},
              {"first line, caret at its start", "}ab\r\n", "ab\r\n}ab\r\n"},
              {"empty text", "}", "\r\n}"},
              {"the caret's line, not the anchor's", "{a\r\nb}", "a\r\nb\r\nb}"}},
             repeatLine);
}

// A line goes together with the break after it, and the caret moves to the start of the line that
// takes its place. The last line has no such break, so the one before it goes instead, and the
// caret moves to the start of the line above: "a\r\nb\r\nc}d" leaves "a\r\n}b".
TEST(LineCommands, deleteLine) {
    runCases({{"middle line", "a\r\nb}c\r\nd", "a\r\n}d"},
              {"first line", "a}b\r\nc", "}c"},
              {"last line takes the break before it", "a\r\nb\r\nc}d", "a\r\n}b"},
              {"empty last line", "a\r\n}", "}a"},
              {"only line", "ab}", "}"},
              {"empty text", "}", "}"}},
             deleteLine);
}

TEST(DeleteHtmlTag, searchRules) {
    // The search looks back from the anchor for "<", then ahead for ">", and the caret lands where
    // the removed piece began. A "<" exactly at the anchor does not count as before it, so
    // "<b>bold}</b>" loses its start tag. With no "<" behind, the piece runs from the anchor
    // itself to the next ">".
    const std::vector<Case> cases = {
        {"caret in the text between the tags removes the start tag", "<b>bo}ld</b>", "}bold</b>"},
        {"caret just before the end tag still finds the start tag", "<b>bold}</b>", "}bold</b>"},
        {"caret inside the end tag removes it", "<b>bold</}b>", "<b>bold}"},
        {"caret inside the start tag", "<a hr}ef=\"x\">y", "}y"},
        {"a selection searches from its anchor", "<i>a{b}c</i>", "}abc</i>"},
        {"a selection made backwards searches from its end", "<i>a}bc</i>{!", "<i>abc}!"},
        {"no < before: from the anchor to the next >", "a}b>c", "a}c"},
        {"no < before, tag ahead", "}<b>x", "}x"},
        {"empty tag of two bytes", "x<>}", "x}"},
    };
    for (const Case& c : cases) {
        EditorText e = state(c.before);
        const auto change = deleteHtmlTag(e);
        // Fatal on purpose: the change is dereferenced next.
        ASSERT_TRUE(change) << c.name;
        applyChange(e, *change);
        EXPECT_EQ(marked(e), c.after) << c.name;
    }
    // No change at all comes back here, rather than an empty one. "<b}" has no closing ">", and in
    // "ab}>" the piece would be the ">" alone.
    for (const char* unchanged : {"plain} text", "ab}>", "<b}", "}"}) {
        EXPECT_FALSE(deleteHtmlTag(state(unchanged))) << unchanged;
    }
}

// The tags dialog's editing of the four lists, and a tag's texts through postmill.ini.
TEST(TagList, addDeleteAndEditKeepTheListsInStep) {
    TagList t;
    for (int i = 0; i < 3; ++i) addTag(t);
    EXPECT_EQ(t.descriptions, (std::vector<std::string>{"[Description]", "[Description]", "[Description]"}));
    EXPECT_EQ(t.hotKeys, (std::vector<std::string>{"", "", ""}));
    const char* names[] = {"bold", "italic", "code"};
    for (std::size_t i = 0; i < 3; ++i) {
        setTagDescription(t, i, names[i]);
        setTagHotKey(t, i, "Alt+" + std::string(1, names[i][0]));
    }
    // Index 1 must leave all four lists, or "code" would take over the hot key or texts of
    // "italic".
    deleteTag(t, 1);
    const auto menu = tagMenu(t);
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].caption, "bold");
    EXPECT_EQ(menu[1].caption, "code");
    // The flags stand in the order Shift, Ctrl, Alt. The key was set as "Alt+c" and comes back in
    // upper case.
    EXPECT_EQ(menu[1].hotKey, (HotKey{false, false, true, "C"}));
    EXPECT_EQ(t.starts.size(), 2u);

    // An index past the end is ignored by both calls.
    setTagDescription(t, 5, "nothing selected");
    deleteTag(t, 5);
    EXPECT_EQ(t.descriptions.size(), 2u);
}

TEST(TagList, shortListsFromADamagedFileAreAligned) {
    // The lists hold 2, 1, 0 and 3 entries. The two descriptions decide that the new tag gets
    // index 2: shorter lists are first filled up to two entries, and the surplus "z" of the longer
    // one moves behind the new tag.
    TagList t{{"a", "b"}, {"Alt+A"}, {}, {"x", "y", "z"}};
    addTag(t);
    EXPECT_EQ(t.hotKeys, (std::vector<std::string>{"Alt+A", "", ""}));
    EXPECT_EQ(t.starts, (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(t.ends, (std::vector<std::string>{"x", "y", "", "z"}));
    setTagStart(t, 1, "<b>");
    EXPECT_EQ(t.starts[1], "<b>");
}

TEST(TagList, aTwoLineStartWithALeadingSpaceIsStoredEncodedAndInsertedAsTyped) {
    const std::string start = " <div>\r\n <b>";
    TagList t;
    addTag(t);
    setTagStart(t, 0, start);
    setTagEnd(t, 0, "</b> </div>");
    // Blanks and line breaks are stored as "#" and their decimal character code, so a text of two
    // lines fits on one INI line and its leading blank is not lost.
    EXPECT_EQ(t.starts[0], "#32<div>#13#10#32<b>");
    EXPECT_EQ(t.ends[0], "</b>#32</div>");
    IniFile ini;
    writeTags(ini, t);
    const IniFile back = IniFile::parse(ini.serialize());
    EXPECT_EQ(back.readString(kTagStartsSection, "Item0"), "#32<div>#13#10#32<b>");
    const TagTexts texts = readTagTexts(back, 0);
    EXPECT_EQ(texts.start, start);
    // A tag that was never stored reads as empty text.
    EXPECT_EQ(readTagTexts(back, 1).start, "");
    EXPECT_EQ(after("x}y", [&](const EditorText& e) { return insertTag(e, texts.start, texts.end); }),
              "x <div>\r\n <b>}</b> </div>y");
}

TEST(HotKeyField, aKeyAloneOrWithShiftAloneGetsAlt) {
    struct Row {
        HotKey typed;
        const char* text;
    };
    const Row rows[] = {
        {{false, false, false, "A"}, "Alt+A"},    {{true, false, false, "A"}, "Shift+Alt+A"},
        {{false, true, false, "A"}, "Ctrl+A"},    {{true, true, false, "F5"}, "Shift+Ctrl+F5"},
        {{false, false, true, "Del"}, "Alt+Del"}, {{false, false, false, "F2"}, "Alt+F2"},
    };
    // Shift alone does not count as a modifier, so Alt joins it; a key that already has Ctrl or
    // Alt stays as typed.
    for (const Row& r : rows) EXPECT_EQ(hotKeyText(withHotKeyModifier(r.typed)), r.text);
}

}  // namespace
}  // namespace pm
