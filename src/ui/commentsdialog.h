#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QFont;
class QPlainTextEdit;
class QStatusBar;

namespace pm {
struct Workspace;
struct CommentsView;
}  // namespace pm

namespace pm::ui {

// TfrmCOMMENTS: the comments of a post or of the whole weblog, read-only, with web, e-mail,
// news and file addresses marked; a single click on one opens it. Its place is kept in section
// "Comments" of postmill.ini. Shown modally with exec().
class CommentsDialog final : public QDialog {
    Q_OBJECT
public:
    CommentsDialog(const Workspace& ws, const CommentsView& view, const QFont& editorFont, QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return memo_; }
    QStatusBar* statusBar() const { return status_; }

    // Opens a clicked address; QDesktopServices unless replaced (tests).
    std::function<void(const QUrl&)> openAddress;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The address under a point of the text area's viewport, or an empty text.
    QString addressAt(const QPoint& viewportPos) const;

    const Workspace& ws_;
    QPlainTextEdit* memo_;
    QStatusBar* status_;
    QPoint pressPos_;
};

}  // namespace pm::ui
