/*
 * Colours HTML source block by block with a small state machine for plain text, tags, attribute
 * values, comments, server code and scripts. highlightBlock takes up the state in which the
 * previous block ended, scans to the end of the text and stores its own last state, which is how a
 * comment or a script continues over several lines. Within a block each state consumes text up to
 * its closing mark and hands over by changing the state. The formats are made once in the
 * constructor.
 */
#include "htmlhighlighter.h"

#include <QFontDatabase>
#include <QSet>

namespace pm::ui {

namespace {

// Built on first use and kept. The names are in lower case, so a name must be lowered before it is
// looked up.
const QSet<QString>& knownElements() {
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char* n :
             {"a",        "abbr",     "address",  "area",     "article",    "aside",  "audio",    "b",
              "base",     "bdi",      "bdo",      "big",      "blockquote", "body",   "br",       "button",
              "canvas",   "caption",  "center",   "cite",     "code",       "col",    "colgroup", "data",
              "datalist", "dd",       "del",      "details",  "dfn",        "dialog", "div",      "dl",
              "dt",       "em",       "embed",    "fieldset", "figcaption", "figure", "font",     "footer",
              "form",     "frame",    "frameset", "h1",       "h2",         "h3",     "h4",       "h5",
              "h6",       "head",     "header",   "hr",       "html",       "i",      "iframe",   "img",
              "input",    "ins",      "kbd",      "label",    "legend",     "li",     "link",     "main",
              "map",      "mark",     "menu",     "meta",     "meter",      "nav",    "noscript", "object",
              "ol",       "optgroup", "option",   "output",   "p",          "param",  "picture",  "pre",
              "progress", "q",        "rp",       "rt",       "ruby",       "s",      "samp",     "script",
              "section",  "select",   "small",    "source",   "span",       "strike", "strong",   "style",
              "sub",      "summary",  "sup",      "svg",      "table",      "tbody",  "td",       "template",
              "textarea", "tfoot",    "th",       "thead",    "time",       "title",  "tr",       "track",
              "tt",       "u",        "ul",       "var",      "video",      "wbr"}) {
            s.insert(QString::fromLatin1(n));
        }
        return s;
    }();
    return names;
}

QTextCharFormat makeFormat(const QColor& colour, bool bold = false, bool italic = false) {
    QTextCharFormat f;
    f.setForeground(colour);
    if (bold) f.setFontWeight(QFont::Bold);
    f.setFontItalic(italic);
    return f;
}

}  // namespace

HtmlHighlighter::HtmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    bracket_ = makeFormat(Qt::blue, true);
    knownElement_ = makeFormat(QColor(0, 0, 128), true);
    otherElement_ = makeFormat(Qt::red);
    tag_ = makeFormat(QColor(0, 128, 0), false, true);
    comment_ = makeFormat(QColor(128, 128, 0), false, true);
    attrName_ = makeFormat(QColor(0, 128, 0));
    attrValue_ = makeFormat(Qt::gray);
    server_ = makeFormat(QColor(0, 128, 128));
    scriptTag_ = makeFormat(QColor(128, 0, 128), true);
    scriptContent_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    entity_ = makeFormat(QColor(255, 0, 255));
}

void HtmlHighlighter::highlightBlock(const QString& text) {
    // Qt reports -1 when there is no previous block or it has no state yet, and that starts as
    // Normal. Otherwise only the low kStateBits bits count as the state, and higher bits are
    // masked off.
    int state = previousBlockState() < 0 ? Normal : previousBlockState() & ((1 << kStateBits) - 1);
    const int n = static_cast<int>(text.size());
    int i = 0;
    QChar quote;
    bool scriptTag = false;
    while (i < n) {
        switch (state) {
            case InComment: {
                const int end = text.indexOf(QStringLiteral("-->"), i);
                // The end mark belongs to the comment: in "a-->b" it is found at 1, stop becomes
                // 4, and "b" is read as plain text. Without an end mark the rest of the block is
                // coloured and the state stays for the next one.
                const int stop = end < 0 ? n : end + 3;
                setFormat(i, stop - i, comment_);
                i = stop;
                if (end >= 0) state = Normal;
                break;
            }
            case InServer: {
                int end = text.indexOf(QStringLiteral("?>"), i);
                if (end < 0) end = text.indexOf(QStringLiteral("%>"), i);
                const int stop = end < 0 ? n : end + 2;
                setFormat(i, stop - i, server_);
                i = stop;
                if (end >= 0) state = Normal;
                break;
            }
            case InScript: {
                const int end = text.indexOf(QStringLiteral("</script"), i, Qt::CaseInsensitive);
                // Stops in front of "</script" and leaves its "<" unread, so that the default case
                // colours it as a normal closing tag. Until then tags and quotes inside the script
                // have no meaning.
                const int stop = end < 0 ? n : end;
                setFormat(i, stop - i, scriptContent_);
                i = stop;
                if (end >= 0) state = Normal;
                break;
            }
            case InTag:
            case InTagValue: {
                // Inside a tag: attribute names, "=" and values, until ">".
                while (i < n) {
                    const QChar c = text[i];
                    if (state == InTagValue) {
                        const int close = text.indexOf(quote.isNull() ? QChar(u'"') : quote, i);
                        // Only the kind of quote that opened the value ends it, so an apostrophe
                        // inside double quotes is part of the value. The closing quote is coloured
                        // with it.
                        const int stop = close < 0 ? n : close + 1;
                        setFormat(i, stop - i, attrValue_);
                        i = stop;
                        if (close >= 0) state = InTag;
                        continue;
                    }
                    if (c == u'>') {
                        setFormat(i, 1, bracket_);
                        ++i;
                        // Only an opening script tag leads to script content. The break below
                        // leaves the inner loop; the outer one goes on in the new state.
                        state = scriptTag ? InScript : Normal;
                        scriptTag = false;
                        break;
                    }
                    if (c == u'"' || c == u'\'') {
                        quote = c;
                        setFormat(i, 1, attrValue_);
                        ++i;
                        state = InTagValue;
                        continue;
                    }
                    if (c.isLetter() || c == u'-' || c == u'_' || c == u':') {
                        const int start = i;
                        while (i < n &&
                               (text[i].isLetterOrNumber() || text[i] == u'-' || text[i] == u'_' || text[i] == u':')) {
                            ++i;
                        }
                        setFormat(start, i - start, attrName_);
                        continue;
                    }
                    if (c == u'=' || c == u'/') {
                        setFormat(i, 1, tag_);
                        ++i;
                        continue;
                    }
                    if (!c.isSpace()) {
                        // Takes what is neither a name nor a mark, such as the 100 in width=100,
                        // up to a space or ">". The first character is neither of these, so the
                        // scan always moves on.
                        const int start = i;
                        while (i < n && !text[i].isSpace() && text[i] != u'>') ++i;
                        setFormat(start, i - start, attrValue_);
                        continue;
                    }
                    ++i;
                }
                break;
            }
            default: {
                const QChar c = text[i];
                if (c == u'<') {
                    // Tested before the general "<", which would take "<!" as the start of a tag.
                    // The position is not moved, so InComment colours the opening mark too.
                    if (text.mid(i, 4) == QStringLiteral("<!--")) {
                        state = InComment;
                        continue;
                    }
                    if (text.mid(i, 2) == QStringLiteral("<?") || text.mid(i, 2) == QStringLiteral("<%")) {
                        setFormat(i, 2, server_);
                        i += 2;
                        state = InServer;
                        continue;
                    }
                    setFormat(i, 1, bracket_);
                    ++i;
                    if (i < n && (text[i] == u'/' || text[i] == u'!')) {
                        setFormat(i, 1, tag_);
                        ++i;
                    }
                    const int start = i;
                    while (i < n && (text[i].isLetterOrNumber() || text[i] == u'-' || text[i] == u':')) ++i;
                    const QString name = text.mid(start, i - start).toLower();
                    if (name == QStringLiteral("script")) {
                        setFormat(start, i - start, scriptTag_);
                        // The character before the name is at least the "<", so the index is
                        // valid. For "</script" it is the slash, and the text after that tag is
                        // plain again.
                        scriptTag = text[start - 1] != u'/';
                    } else if (!name.isEmpty()) {
                        // A copy, so that the italics do not change the stored format.
                        QTextCharFormat f = knownElements().contains(name) ? knownElement_ : otherElement_;
                        f.setFontItalic(true);
                        setFormat(start, i - start, f);
                    }
                    state = InTag;
                    continue;
                }
                if (c == u'&') {
                    // At most 11 characters may stand between "&" and ";". For "&nbsp;" at 0 the
                    // scan stops at 5 and six characters are coloured. A lone "&" or "&;" is
                    // passed over as plain text.
                    int j = i + 1;
                    while (j < n && j - i < 12 && (text[j].isLetterOrNumber() || text[j] == u'#')) ++j;
                    if (j < n && text[j] == u';' && j > i + 1) {
                        setFormat(i, j - i + 1, entity_);
                        i = j + 1;
                        continue;
                    }
                }
                ++i;
                break;
            }
        }
    }
    // The quote mark is known only within this call, so a value still open at the end is stored as
    // InTag, and the next block begins among the attributes.
    setCurrentBlockState(state == InTagValue ? InTag : state);
}

}  // namespace pm::ui
