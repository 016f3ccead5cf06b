#pragma once

#include "posts/tags.h"

#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <optional>
#include <string>

namespace pm {
struct Workspace;
}

namespace pm::ui {

// A stored hot key as a Qt shortcut.
QKeySequence keySequenceOf(const HotKey& key);
// The hot key of a key press; nothing for a key the hot-key text has no name for (and for the
// modifier keys themselves).
std::optional<HotKey> hotKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// A field that shows the key combination typed into it. A key alone or with Shift alone gets Alt
// added; Tab, and Esc or Enter alone, stay with the dialog. The clear button empties it (no hot
// key).
class HotKeyEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit HotKeyEdit(QWidget* parent = nullptr);
    void setHotKey(const std::optional<HotKey>& key);
    // The hot-key text, empty for none.
    std::string hotKeyText() const;

signals:
    // The user typed or cleared a combination.
    void hotKeyEdited();
    void left();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// "Tags": the user tags with their descriptions, hot keys and start and end texts. The lists
// and the dialog's placement are read from postmill.ini when it opens and stored there whenever
// it closes, by any button or its close box.
class TagsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TagsDialog(Workspace& ws, QWidget* parent = nullptr);

    const TagList& tags() const noexcept { return tags_; }

    QListWidget* lstZNACKY;
    QToolButton *RxSpeedButton1, *RxSpeedButton2;
    QLineEdit* Edit1;
    HotKeyEdit* HotKey2;
    QPlainTextEdit *memoSTART, *memoEND;
    QPushButton *Button1, *Button2;

    void done(int result) override;

private:
    std::optional<std::size_t> selected() const;
    void select(int row);
    void addClicked();
    void deleteClicked();
    void commitHotKey();
    void setFieldsEnabled(bool on);
    void store();

    Workspace& ws_;
    TagList tags_;
    std::optional<std::size_t> current_;  // the selected tag
    bool loading_ = false;
    bool hotKeyEdited_ = false;
};

}  // namespace pm::ui
