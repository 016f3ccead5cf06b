#pragma once

#include "htmlhighlighter.h"

#include "posts/textwords.h"

#include <QElapsedTimer>
#include <QTextBlock>

#include <functional>
#include <vector>

namespace pm {
class SpellingSession;
}

namespace pm::ui {

// The HTML colouring with misspelt words underlined. Words already answered are underlined at
// once; new words are asked of the dictionary while this pass of the event loop has time left
// (the line being typed, the first screen of a post just opened), the rest is left to
// EditorSpelling's background pass, which finds such blocks by pending().
class SpellHighlighter final : public HtmlHighlighter {
    Q_OBJECT
public:
    SpellHighlighter(QTextDocument* document, SpellingSession& spelling);

    // Whether words are checked at all: a dictionary is in use or on its way.
    void setActive(bool active) { active_ = active; }
    bool active() const noexcept { return active_; }

    // The words of a block, scanned from the markup state its previous block ended in.
    static std::vector<TextWord> wordsOf(const QTextBlock& block);
    // The block holds words that no dictionary answered yet; the flag is cleared with it.
    static bool pending(const QTextBlock& block);
    static void setPending(QTextBlock& block, bool pending);
    // The block shows an underline of this highlighter.
    static bool underlined(const QTextBlock& block);

    // Called when a block was left pending, so that the background pass starts.
    std::function<void()> onPending;

protected:
    void highlightBlock(const QString& text) override;

private:
    bool timeLeft();
    SpellingSession& spelling_;
    bool active_ = false;
    QElapsedTimer pass_;
    bool passOpen_ = false;
};

}  // namespace pm::ui
