#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace pm::ui {

// HTML colouring of the post editor and the template editor: tag brackets, element names
// (known HTML elements and others), attributes and their values, comments, entities, script
// tags and their content, and server-side script blocks. Its block state takes the low eight
// bits; a layer on top (the post editor's spelling) may keep its own state in the bits above.
class HtmlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit HtmlHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
    static constexpr int kStateBits = 8;

private:
    enum State { Normal = 0, InComment = 1, InTag = 2, InScript = 3, InServer = 4, InTagValue = 5 };
    QTextCharFormat bracket_, knownElement_, otherElement_, tag_, comment_, attrName_, attrValue_, server_, scriptTag_,
        scriptContent_, entity_;
};

}  // namespace pm::ui
