#pragma once

#include "posts/spelling.h"

#include <QActionGroup>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPlainTextEdit>
#include <QPoint>
#include <QPointer>
#include <QTextBlock>
#include <QTimer>

#include <memory>
#include <string>

namespace pm {
struct PostsWorkspace;
}

namespace pm::ui {

class MainWindow;
class SpellHighlighter;

// Spell checking of the post editor: the HTML colouring with misspelt words underlined as one
// types, a background pass over the blocks not checked yet (the visible ones first), the
// dictionary loaded on a worker thread, the context menu's suggestions, "Add to dictionary" and
// "Ignore", and the Edit menu's choice of dictionary, which the project keeps.
class EditorSpelling final : public QObject {
    Q_OBJECT
public:
    EditorSpelling(PostsWorkspace& ws, QPlainTextEdit* editor);
    ~EditorSpelling() override;

    // The window's Edit menu gains "Spelling", the editor's context menu the spelling items, and
    // a change of the interface language may change the dictionary.
    void install(MainWindow& window);
    // The spelling items join this menu whenever it opens on a misspelt word: the suggestions,
    // "Add to dictionary" and "Ignore", at its top.
    void attachContextMenu(QMenu* menu);
    // Uses the dictionary that the open project (or the interface language) asks for, once the
    // events of this moment are handled: a project opened at start-up loads one dictionary, not
    // first the default one. Nothing happens when it is the one in use.
    void followProject();

    QMenu* Spelling1 = nullptr;  // the Edit menu's submenu
    QAction *SpellByLanguage1 = nullptr, *SpellOff1 = nullptr;
    QAction *SpellNoSuggestions1 = nullptr, *SpellAdd1 = nullptr, *SpellIgnore1 = nullptr;
    // A dictionary is loading, or blocks wait for the background pass.
    bool busy() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The items for the word at pos (viewport coordinates); those of the last opening go first.
    void addWordItems(QMenu* menu, const QPoint& pos);
    void applyChoice();
    void fillMenu();
    void choose(const std::string& setting);
    void startLoading(const DictionaryInfo& info);
    void adopt();
    void recheckAll();
    void backgroundPass();
    bool checkBlock(QTextBlock& block, const QElapsedTimer& clock);
    void refreshUnderlined();
    void report(const std::string& text);

    PostsWorkspace& ws_;
    QPlainTextEdit* editor_;
    QPointer<SpellHighlighter> highlighter_;
    QTimer* pass_;
    QTimer* follow_;
    std::string wanted_ = "\n";  // the dictionary in use or on its way, empty for none; none chosen yet
    QPoint menuPos_;
    std::string menuWord_;                  // the misspelt word the context menu opened on
    QList<QPointer<QAction>> suggestions_;  // made for each opening
    QAction* wordSeparator_ = nullptr;
    QList<QPointer<QAction>> dictionaryItems_;
    QAction* offSeparator_ = nullptr;
    QActionGroup* choices_ = nullptr;

    // A dictionary loads on a thread of Qt's pool (QtConcurrent::run) and is adopted on the
    // window's thread when the watcher says it is there.
    struct LoadedDictionary {
        std::unique_ptr<Speller> speller;
        std::string name, error;
    };
    QFutureWatcher<std::shared_ptr<LoadedDictionary>> loader_;
    bool loading_ = false;
};

}  // namespace pm::ui
