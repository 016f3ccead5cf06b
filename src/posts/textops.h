#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The editor's text commands on a plain model of the editor: its text (Windows-1250, CR LF line
// breaks) with the selection anchor and the caret as byte offsets. Each command returns the one
// replacement it makes, so the window can apply it to its widget as a single undoable edit.
namespace pm {

struct EditorText {
    std::string text;
    // Where the selection began (the end that stays fixed while it is extended); the caret
    // itself when nothing is selected.
    std::size_t anchor = 0;
    std::size_t caret = 0;

    std::size_t selectionStart() const noexcept { return anchor < caret ? anchor : caret; }
    std::size_t selectionEnd() const noexcept { return anchor < caret ? caret : anchor; }
    std::string selectedText() const;
};

// The bytes [from, to) of the old text are replaced by insert; anchor and caret are offsets in
// the new text.
struct TextChange {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string insert;
    std::size_t anchor = 0;
    std::size_t caret = 0;
};

void applyChange(EditorText& editor, const TextChange& change);

// The selection replaced by text, the caret after it.
TextChange replaceSelection(const EditorText& editor, std::string_view text);

// start + selection + end in place of the selection; the caret at the old anchor plus the length
// of start: between the two texts when nothing was selected, before the wrapped text after a
// selection made towards the end.
TextChange insertTag(const EditorText& editor, std::string_view start, std::string_view end);

// "<p>" + selection + "</p>" and "<br />"; the caret after the inserted text.
TextChange insertParagraph(const EditorText& editor);
TextChange insertLineBreak(const EditorText& editor);

// The long-post marker "<!--more-->" that generation cuts at.
inline constexpr std::string_view kMoreMarker = "<!--more-->";
TextChange insertMore(const EditorText& editor);

// The three items of the DIV drop-down, numbered as their menu tags.
enum class DivKind { Plain = 1, Id = 2, Class = 3 };
// A division around the selection. For an id or class the attribute value is left empty and the
// caret stands between its two quotes; no other "|" of the text is touched.
TextChange insertDiv(const EditorText& editor, DivKind kind);

// Every ampersand of the address as "&amp;", an existing "&amp;" not doubled (a typed "%_%" also
// becomes "&amp;").
std::string linkAddress(std::string_view url);
// <a href="address">description</a> in place of the selection; the description as typed.
TextChange insertLink(const EditorText& editor, std::string_view url, std::string_view description);

// A copy of the caret's line inserted before it, so the line stands twice; the caret keeps its
// column in the lower copy.
TextChange repeatLine(const EditorText& editor);
// The caret's line with its line break; the last line takes the break before it. The caret goes
// to the start of the line that takes its place (or of the line above, for the last line).
TextChange deleteLine(const EditorText& editor);

// From the nearest "<" before the anchor (or the anchor itself when there is none) to just after
// the first ">" from there; nothing when no ">" follows or the span is shorter than two bytes.
std::optional<TextChange> deleteHtmlTag(const EditorText& editor);

}  // namespace pm
