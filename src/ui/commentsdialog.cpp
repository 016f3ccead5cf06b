/*
 * Shows comments as read-only text in a modal dialog and opens the address the user clicks. The
 * constructor fills the text area, attaches a highlighter that colours addresses line by line, and
 * installs an event filter on the viewport. There, mouse moves set the pointer shape and a click
 * looks up the address under the point. Highlighting and clicking both run findAddresses() over
 * the text of one line, so what is coloured and what opens agree. The window's placement is read
 * near the end of construction and written in done().
 */
#include "commentsdialog.h"

#include "editorcommands.h"
#include "guard.h"
#include "language.h"
#include "placement.h"
#include "textconv.h"

#include "session/workspace.h"

#include "publish/addresses.h"
#include "publish/comments.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace pm::ui {

namespace {

// Marks the addresses of each line: the text area's own colours for each kind of address.
class AddressHighlighter final : public QSyntaxHighlighter {
public:
    explicit AddressHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
        web_.setForeground(QColor(0x00, 0x00, 0xFF));
        web_.setFontUnderline(true);
        email_.setForeground(QColor(0x00, 0x80, 0x00));
        email_.setFontUnderline(true);
        news_.setForeground(QColor(0xFF, 0x00, 0x00));
        news_.setFontUnderline(true);
        file_.setForeground(QColor(0xFF, 0x00, 0xFF));
        file_.setFontUnderline(true);
        other_.setForeground(QColor(0xC0, 0xC0, 0xC0));
        other_.setFontItalic(true);
        other_.setBackground(QPalette().color(QPalette::ToolTipBase));
    }

protected:
    void highlightBlock(const QString& text) override {
        // Windows-1250 has one byte per character, so byte offsets are character offsets.
        for (const AddressSpan& span : findAddresses(fromQ(text))) {
            setFormat(static_cast<int>(span.begin), static_cast<int>(span.length), format(span.kind));
        }
    }

private:
    const QTextCharFormat& format(AddressKind kind) const {
        switch (kind) {
            case AddressKind::Web:
                return web_;
            case AddressKind::Email:
                return email_;
            case AddressKind::News:
                return news_;
            case AddressKind::File:
                return file_;
            case AddressKind::Other:
                return other_;
        }
        // Reached by a value that no case names; the switch has no default, so a compiler can warn
        // when a kind is added without a case.
        return other_;
    }

    QTextCharFormat web_, email_, news_, file_, other_;
};

}  // namespace

CommentsDialog::CommentsDialog(const Workspace& ws, const CommentsView& view, const QFont& editorFont, QWidget* parent)
    : QDialog(parent), ws_(ws) {
    setObjectName(QStringLiteral("frmCOMMENTS"));
    setWindowTitle(toQ(view.title));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    openAddress = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    memo_ = new QPlainTextEdit;
    memo_->setObjectName(QStringLiteral("memoCOMMENTS"));
    memo_->setReadOnly(true);
    memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setFont(editorFont);
    new AddressHighlighter(memo_->document());
    QString text = toEditor(view.text);
    // A final line break would show as an empty last line. Only one is removed, so a text ending
    // in two breaks keeps one empty line.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    memo_->setPlainText(text);
    // Without tracking, moves arrive only while a button is held, and the pointer would not change
    // over an address.
    memo_->viewport()->setMouseTracking(true);
    memo_->viewport()->installEventFilter(this);
    layout->addWidget(memo_, 1);
    status_ = new QStatusBar;
    status_->setObjectName(QStringLiteral("StatusBar1"));
    status_->setSizeGripEnabled(true);
    layout->addWidget(status_);

    resize(707, 467);
    // The default size comes first: if the placement cannot be read, applyPlacement() is not
    // reached and 707 by 467 stays.
    guarded(this, [&] { applyPlacement(*this, readCommentsPlacement(ws_)); });
    applyActiveLanguage(this, ws_);
}

void CommentsDialog::done(int result) {
    // Taken before QDialog::done() hides the window. Accepting, rejecting and closing a visible
    // dialog all end in done(), so this one place covers them.
    const WindowPlacement p = placementOf(*this);
    guarded(this, [&] { writeCommentsPlacement(ws_, p); });
    QDialog::done(result);
}

QString CommentsDialog::addressAt(const QPoint& viewportPos) const {
    const QTextCursor cursor = memo_->cursorForPosition(viewportPos);
    const QRect caret = memo_->cursorRect(cursor);
    // Below the last line or between lines is no address.
    if (viewportPos.y() < caret.top() || viewportPos.y() > caret.bottom()) return {};
    int at = cursor.positionInBlock();
    // The cursor lands between characters: the character hit is before it when the point lies
    // left of the cursor.
    if (viewportPos.x() < caret.left() && at > 0) --at;
    // With the cursor at 5 and the point left of it, at is now 4, the index of the character hit.
    // Only this block is searched, as in the highlighter.
    const std::vector<AddressSpan> spans = findAddresses(fromQ(cursor.block().text()));
    // The member function of the same name hides the free one, so the namespace must be written.
    const AddressSpan* span = pm::addressAt(spans, static_cast<std::size_t>(at));
    return span != nullptr ? toQ(span->target) : QString();
}

bool CommentsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memo_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A release 2 right and 1 down from the press is a distance of 3 and still a click; 2
            // and 2 make 4 and do not.
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint pos = mouse->position().toPoint();
            // A drag selects text; only a click opens.
            if (mouse->button() == Qt::LeftButton && (pos - pressPos_).manhattanLength() < 4 &&
                !memo_->textCursor().hasSelection()) {
                const QString target = addressAt(pos);
                if (!target.isEmpty() && openAddress) openAddress(QUrl(target, QUrl::TolerantMode));
            }
        } else if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            memo_->viewport()->setCursor(addressAt(pos).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace pm::ui
