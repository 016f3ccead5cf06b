/*
 * Underlines misspelt words on top of the HTML colouring without holding up typing. Each block
 * starts in the markup state its predecessor left in the upper bits of the block state, finds its
 * words, and stores its own end state for the next. Words with a known answer are settled at once,
 * new ones only while the pass has time left; a block with unanswered words is flagged in its user
 * data and reported through onPending.
 */
#include "spellhighlighter.h"

#include "posts/spelling.h"

#include <QTextLayout>
#include <QTimer>

namespace pm::ui {

namespace {

// What the dictionary may take from one pass of the event loop while text is highlighted; a
// keystroke then never waits longer, however long the post.
constexpr qint64 kPassBudgetMs = 8;

class SpellBlockData final : public QTextBlockUserData {
public:
    // Set while at least one word of the block has no answer yet.
    bool pending = false;
};

// Null for a block without user data, and for one whose data is of another class.
SpellBlockData* dataOf(const QTextBlock& block) { return dynamic_cast<SpellBlockData*>(block.userData()); }

// The first block, and one whose predecessor was not highlighted yet (state -1), start in the
// default state. The shift must agree with kStateBits, by which highlightBlock packs the state.
MarkupState stateBefore(const QTextBlock& block) {
    const QTextBlock previous = block.previous();
    const int state = previous.isValid() ? previous.userState() : -1;
    return state < 0 ? MarkupState{} : MarkupState::unpack(state >> 8);
}

// The view points into the string's own buffer, so text must outlive it and stay unchanged.
std::u16string_view viewOf(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

SpellHighlighter::SpellHighlighter(QTextDocument* document, SpellingSession& spelling)
    : HtmlHighlighter(document), spelling_(spelling) {}

std::vector<TextWord> SpellHighlighter::wordsOf(const QTextBlock& block) {
    MarkupState state = stateBefore(block);
    const QString text = block.text();
    return findWords(viewOf(text), state);
}

bool SpellHighlighter::pending(const QTextBlock& block) {
    const SpellBlockData* d = dataOf(block);
    return d != nullptr && d->pending;
}

void SpellHighlighter::setPending(QTextBlock& block, bool pending) {
    SpellBlockData* d = dataOf(block);
    if (d == nullptr) {
        // No data object is made just to record false, which pending() reports without one anyway.
        if (!pending) return;
        d = new SpellBlockData;
        block.setUserData(d);  // owned by the block
    }
    d->pending = pending;
}

bool SpellHighlighter::underlined(const QTextBlock& block) {
    const QTextLayout* layout = block.layout();
    if (layout == nullptr) return false;
    const auto formats = layout->formats();
    return std::any_of(formats.begin(), formats.end(), [](const QTextLayout::FormatRange& r) {
        return r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline;
    });
}

// The first call in a pass starts the clock; the zero timer closes the pass once control is back
// in the event loop. All blocks highlighted in between share the one budget of 8 ms.
bool SpellHighlighter::timeLeft() {
    if (!passOpen_) {
        passOpen_ = true;
        pass_.start();
        QTimer::singleShot(0, this, [this] { passOpen_ = false; });
    }
    return pass_.elapsed() < kPassBudgetMs;
}

void SpellHighlighter::highlightBlock(const QString& text) {
    // The base comes first: the underline is added to its formats, and its low state bits are kept
    // below.
    HtmlHighlighter::highlightBlock(text);
    const int previous = previousBlockState();
    MarkupState state = previous < 0 ? MarkupState{} : MarkupState::unpack(previous >> kStateBits);
    bool pending = false;
    if (active_ && spelling_.speller() == nullptr) {
        // The dictionary is still loading: its answers come with the background pass.
        pending = !findWords(viewOf(text), state).empty();
    } else if (active_) {
        for (const TextWord& w : findWords(viewOf(text), state)) {
            std::optional<bool> correct = spelling_.known(w.word);
            if (!correct) {
                if (!timeLeft()) {
                    pending = true;
                    // Goes on instead of stopping, so later words whose answer is known are still
                    // underlined in this pass.
                    continue;
                }
                correct = spelling_.isCorrect(w.word);
            }
            if (*correct) continue;
            // Character by character, because one word may carry several colours; each format is
            // read, given the underline and written back.
            for (std::size_t k = w.start; k < w.start + w.length; ++k) {
                QTextCharFormat f = format(static_cast<int>(k));
                f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
                f.setUnderlineColor(Qt::red);
                setFormat(static_cast<int>(k), 1, f);
            }
        }
    } else {
        findWords(viewOf(text), state);  // only the state, which the next line starts in
    }
    // Low bits from the base, markup state above them. When the value changes, Qt highlights the
    // next block too, so an opened tag carries on downwards.
    setCurrentBlockState((currentBlockState() & ((1 << kStateBits) - 1)) | (state.pack() << kStateBits));
    QTextBlock block = currentBlock();
    // Also clears the flag of an earlier run when every word was answered this time.
    setPending(block, pending);
    if (pending && onPending) onPending();
}

}  // namespace pm::ui
