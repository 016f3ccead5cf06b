/*
 * Computes the editor's commands as TextChange values, leaving the text untouched until
 * applyChange carries one out. Most commands clamp the selection to the text, build the
 * replacement through replaceSelection or wrapSelection, and state the caret as an offset in the
 * text after the change. The line commands find their range with lineAt instead.
 */
#include "posts/textops.h"

#include "base/texthelpers.h"

#include <algorithm>

namespace pm {

std::string EditorText::selectedText() const {
    const std::size_t s = std::min(selectionStart(), text.size());
    const std::size_t e = std::min(selectionEnd(), text.size());
    return text.substr(s, e - s);
}

// The change must have been computed from this very text: its range counts bytes of the old text,
// while anchor and caret already count bytes of the new one.
void applyChange(EditorText& editor, const TextChange& change) {
    editor.text.replace(change.from, change.to - change.from, change.insert);
    editor.anchor = change.anchor;
    editor.caret = change.caret;
}

namespace {

// The selection with both ends inside the text, so a stale caret cannot reach past its end.
struct Span {
    // Half open, so to - from is the length; lineAt describes a line the same way.
    std::size_t from, to;
};

Span selectionOf(const EditorText& e) {
    const std::size_t n = e.text.size();
    return {std::min(e.selectionStart(), n), std::min(e.selectionEnd(), n)};
}

TextChange wrapSelection(const EditorText& e, std::string_view start, std::string_view end) {
    const Span s = selectionOf(e);
    TextChange c{s.from, s.to, std::string(start) + e.text.substr(s.from, s.to - s.from) + std::string(end), 0, 0};
    // Counted from the anchor, not the selection's start. Wrapping "abc" in "<b>" and "</b>" puts
    // the caret at 3 when the anchor was 0, but at 6, after the "c", when it was 3.
    c.caret = c.anchor = std::min(e.anchor, e.text.size()) + start.size();
    return c;
}

// The line holding pos: its first byte and the byte after its line break (the end of the text
// for the last line).
Span lineAt(const std::string& text, std::size_t pos) {
    pos = std::min(pos, text.size());
    // Searching from pos - 1 keeps a break at pos itself in the line it ends: in "ab\ncd",
    // position 2 gives bytes 0 to 3. Position 0 is handled apart because pos - 1 would wrap round.
    const std::size_t nl = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
    const std::size_t begin = nl == std::string::npos ? 0 : nl + 1;
    const std::size_t next = text.find('\n', pos);
    return {begin, next == std::string::npos ? text.size() : next + 1};
}

}  // namespace

TextChange replaceSelection(const EditorText& editor, std::string_view text) {
    const Span s = selectionOf(editor);
    TextChange c{s.from, s.to, std::string(text), 0, 0};
    c.caret = c.anchor = s.from + text.size();
    return c;
}

TextChange insertTag(const EditorText& editor, std::string_view start, std::string_view end) {
    return wrapSelection(editor, start, end);
}

TextChange insertParagraph(const EditorText& editor) {
    const Span s = selectionOf(editor);
    return replaceSelection(editor, "<p>" + editor.text.substr(s.from, s.to - s.from) + "</p>");
}

TextChange insertLineBreak(const EditorText& editor) { return replaceSelection(editor, "<br />"); }

TextChange insertMore(const EditorText& editor) { return replaceSelection(editor, kMoreMarker); }

TextChange insertDiv(const EditorText& editor, DivKind kind) {
    std::string start = "<div>";
    if (kind == DivKind::Id) start = "<div id=\"|\">";
    if (kind == DivKind::Class) start = "<div class=\"|\">";
    TextChange c = wrapSelection(editor, start, "</div>");
    if (kind != DivKind::Plain) {
        // Only the marker of the inserted start tag goes; the caret takes its place.
        const std::size_t bar = start.find('|');
        // The insert begins with start, so the bar has the same offset in both: 9 for id, 12 for
        // class. The caret from wrapSelection still counted the bar and is replaced.
        c.insert.erase(bar, 1);
        c.anchor = c.caret = c.from + bar;
    }
    return c;
}

std::string linkAddress(std::string_view url) { return escapeAmpersands(url); }

TextChange insertLink(const EditorText& editor, std::string_view url, std::string_view description) {
    return replaceSelection(editor, "<a href=\"" + linkAddress(url) + "\">" + std::string(description) + "</a>");
}

TextChange repeatLine(const EditorText& editor) {
    const Span line = lineAt(editor.text, editor.caret);
    std::string copy = editor.text.substr(line.from, line.to - line.from);
    // A last line has no break to copy, so one is added to keep the two apart: "ab" with the caret
    // at 1 becomes "ab", CR LF, "ab" with the caret at 5.
    if (copy.empty() || copy.back() != '\n') copy += "\r\n";
    TextChange c{line.from, line.from, copy, 0, 0};
    c.anchor = c.caret = std::min(editor.caret, editor.text.size()) + copy.size();
    return c;
}

TextChange deleteLine(const EditorText& editor) {
    const std::string& t = editor.text;
    Span line = lineAt(t, editor.caret);
    std::size_t caret = line.from;
    // An empty last line needs its own test, because the newline before it belongs to the line
    // above. A sole line has no break before it and is just emptied.
    if (line.to == t.size() && (line.to == line.from || t[line.to - 1] != '\n') && line.from > 0) {
        // The last line: its break is the one before it.
        std::size_t breakAt = line.from - 1;
        // Takes CR and LF together. In "a\r\nb", deleting the second line removes bytes 1 to 4,
        // leaving "a" with the caret at 0.
        if (breakAt > 0 && t[breakAt - 1] == '\r') --breakAt;
        line.from = breakAt;
        caret = lineAt(t, breakAt).from;
    }
    return TextChange{line.from, line.to, {}, caret, caret};
}

std::optional<TextChange> deleteHtmlTag(const EditorText& editor) {
    const std::string& t = editor.text;
    const std::size_t anchor = std::min(editor.anchor, t.size());
    std::size_t start = anchor == 0 ? std::string::npos : t.rfind('<', anchor - 1);
    if (start == std::string::npos) start = anchor;
    // Searched from the "<", not from the anchor, so a tag that closes before the anchor is also
    // found: "<b>xy" with the anchor at 4 loses "<b>".
    const std::size_t close = t.find('>', start);
    // A span of one byte is a bare ">" at the anchor with no "<" before it, and it stays.
    if (close == std::string::npos || close + 1 - start < 2) return std::nullopt;
    return TextChange{start, close + 1, {}, start, start};
}

}  // namespace pm
