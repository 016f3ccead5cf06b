/*
 * Checks the spelling of the editor's text in small steps between other events. applyChoice finds
 * out which dictionary is wanted; startLoading reads it on a worker thread and adopt takes it over
 * on the window's thread. recheckAll marks blocks as pending, and backgroundPass works them off in
 * time slices through checkBlock, which has a block highlighted again only when its underlines may
 * change. wanted_ and loading_ join the two halves: the pass waits while a dictionary is on its
 * way, and one that is no longer wanted is dropped on arrival.
 */
#include "editorspelling.h"

#include "guard.h"
#include "mainwindow.h"
#include "spellhighlighter.h"

#include "posts/postsworkspace.h"

#include "project/projectsettings.h"

#include "base/text.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace pm::ui {

namespace {

// A background slice: the typing that waits behind it never waits longer.
constexpr qint64 kSliceMs = 10;
constexpr std::size_t kMenuSuggestions = 5;

// The part before the first "_" or "-" selects the name: "en_US" gives "en" and so "English
// (en_US)". A name without either mark is looked up whole, and one that is not in the table is
// shown as it stands.
QString languageName(const std::string& dictionary) {
    static const std::pair<const char*, const char*> names[] = {
        {"cs", "Czech"},     {"sk", "Slovak"},     {"en", "English"}, {"de", "German"},    {"pl", "Polish"},
        {"fr", "French"},    {"es", "Spanish"},    {"it", "Italian"}, {"hu", "Hungarian"}, {"ru", "Russian"},
        {"uk", "Ukrainian"}, {"pt", "Portuguese"}, {"nl", "Dutch"}};
    const std::string code = lowerAscii(dictionary.substr(0, dictionary.find_first_of("_-")));
    for (const auto& [c, name] : names) {
        if (code == c) return QStringLiteral("%1 (%2)").arg(QLatin1String(name), QString::fromStdString(dictionary));
    }
    return QString::fromStdString(dictionary);
}

}  // namespace

EditorSpelling::EditorSpelling(PostsWorkspace& ws, QPlainTextEdit* editor) : QObject(editor), ws_(ws), editor_(editor) {
    setObjectName(QStringLiteral("EditorSpelling"));
    highlighter_ = new SpellHighlighter(editor->document(), ws.spelling);  // owned by the document
    // Both timers are single-shot with interval 0, so their work runs when control is back in the
    // event loop, and starting one again before it fires still gives one call.
    pass_ = new QTimer(this);
    pass_->setObjectName(QStringLiteral("tmrSPELLING"));
    pass_->setSingleShot(true);
    pass_->setInterval(0);
    connect(pass_, &QTimer::timeout, this, &EditorSpelling::backgroundPass);
    follow_ = new QTimer(this);
    follow_->setSingleShot(true);
    follow_->setInterval(0);
    connect(follow_, &QTimer::timeout, this, &EditorSpelling::applyChoice);
    connect(&loader_, &QFutureWatcher<std::shared_ptr<LoadedDictionary>>::finished, this, &EditorSpelling::adopt);
    highlighter_->onPending = [this] {
        // While a dictionary loads there is nothing to check with; adopt starts the pass when it
        // arrives.
        if (!loading_ && !pass_->isActive()) pass_->start();
    };
    // A context menu event may reach the viewport or the editor itself, and eventFilter turns both
    // into viewport coordinates.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
}

EditorSpelling::~EditorSpelling() {
    // The callback holds this object, while the highlighter belongs to the document and may
    // outlive it. The QPointer is null if the document went first.
    if (highlighter_) highlighter_->onPending = nullptr;
    // Disconnected before the wait, so that adopt is not called on an object being destroyed; the
    // wait lets a running load end first.
    loader_.disconnect(this);
    loader_.waitForFinished();
}

// The editor's PopupMenu1 must exist by now: if it is not found, the word items join no menu until
// attachContextMenu is called. The dictionaries themselves are not listed here, as fillMenu puts
// them in before offSeparator_ at each opening.
void EditorSpelling::install(MainWindow& window) {
    window.Edit1->addSeparator();
    Spelling1 = window.Edit1->addMenu(QStringLiteral("Spelling"));
    Spelling1->setObjectName(QStringLiteral("Spelling1"));
    choices_ = new QActionGroup(Spelling1);
    auto choice = [this](const char* name, const QString& text, const std::string& value) {
        QAction* a = Spelling1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        choices_->addAction(a);
        connect(a, &QAction::triggered, this, [this, value] { choose(value); });
        return a;
    };
    SpellByLanguage1 = choice("SpellByLanguage1", QStringLiteral("Like the interface language"), "");
    Spelling1->addSeparator();
    offSeparator_ = Spelling1->addSeparator();
    SpellOff1 = choice("SpellOff1", QStringLiteral("No spell checking"), std::string(kNoDictionary));
    connect(Spelling1, &QMenu::aboutToShow, this, &EditorSpelling::fillMenu);

    // The editor's context menu belongs to the editor commands; the spelling items join it.
    if (auto* popup = editor_->findChild<QMenu*>(QStringLiteral("PopupMenu1"))) attachContextMenu(popup);
    // followProject only starts a timer, so the language is read after all handlers of the click
    // have run, in whatever order they were connected.
    for (QAction* a : {window.English1, window.czech1, window.slovak1}) {
        connect(a, &QAction::triggered, this, &EditorSpelling::followProject);
    }
}

// The items are made as children of the menu but not yet added to it; addWordItems inserts them
// when the menu opens on a misspelt word and takes them out again at the next opening.
void EditorSpelling::attachContextMenu(QMenu* menu) {
    // Made once with their names, so that the language files reach them.
    auto item = [menu](const char* name, const QString& text) {
        auto* a = new QAction(text, menu);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    SpellNoSuggestions1 = item("SpellNoSuggestions1", QStringLiteral("(no suggestions)"));
    SpellNoSuggestions1->setEnabled(false);
    SpellAdd1 = item("SpellAdd1", QStringLiteral("Add to dictionary"));
    SpellIgnore1 = item("SpellIgnore1", QStringLiteral("Ignore"));
    wordSeparator_ = new QAction(menu);
    wordSeparator_->setSeparator(true);
    // The item outlives a single opening, so the word is read from menuWord_ when it is triggered
    // and not captured. The speller is asked for again because the dictionary may have been
    // switched off since.
    connect(SpellAdd1, &QAction::triggered, this, [this] {
        guarded(editor_, [&] {
            if (Speller* s = ws_.spelling.speller()) s->addPersonal(menuWord_);
        });
        refreshUnderlined();
    });
    connect(SpellIgnore1, &QAction::triggered, this, [this] {
        ws_.spelling.ignore(menuWord_);
        refreshUnderlined();
    });
    // menuPos_ has to be set before the menu opens; eventFilter does that from the event that asks
    // for the menu.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { addWordItems(menu, menuPos_); });
}

bool EditorSpelling::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        const auto* e = static_cast<QContextMenuEvent*>(event);
        if (watched == editor_->viewport()) {
            menuPos_ = e->pos();
        } else if (watched == editor_) {
            // A menu opened from the keyboard has no useful mouse position, so the text cursor's
            // place is taken; cursorRect is already in viewport coordinates.
            menuPos_ = e->reason() == QContextMenuEvent::Mouse ? editor_->viewport()->mapFrom(editor_, e->pos())
                                                               : editor_->cursorRect().center();
        }
    }
    return QObject::eventFilter(watched, event);
}

// Calls that follow closely restart the timer and end in one applyChoice.
void EditorSpelling::followProject() { follow_->start(); }

bool EditorSpelling::busy() const {
    if (loading_ || follow_->isActive()) return true;
    for (QTextBlock b = editor_->document()->begin(); b.isValid(); b = b.next()) {
        if (SpellHighlighter::pending(b)) return true;
    }
    return false;
}

void EditorSpelling::applyChoice() {
    const auto available = findDictionaries(dictionaryFolders(ws_.home));
    const std::string name = wantedDictionary(ws_.settings, ws_.app, available);
    // wanted_ starts as a line break, which differs even from an empty name, so the first call
    // goes through. It is set before the lookup, so a missing dictionary is reported once and not
    // at each call with the same choice.
    if (name == wanted_) return;
    wanted_ = name;
    const DictionaryInfo* info = name.empty() ? nullptr : findDictionary(available, name);
    if (info == nullptr) {
        if (!name.empty()) report("The spelling dictionary '" + name + "' is not installed.");
        loading_ = false;  // a dictionary still on its way is dropped when it comes
        ws_.spelling.use(nullptr);
        highlighter_->setActive(false);
        recheckAll();
        return;
    }
    highlighter_->setActive(true);
    if (ws_.spelling.speller() == nullptr || ws_.spelling.speller()->name() != name) {
        // The old speller goes before the new one is there, so no block is judged by the wrong
        // language meanwhile; backgroundPass returns at once without a speller.
        ws_.spelling.use(nullptr);
        startLoading(*info);
    }
    // During a load this only marks the blocks; the pass over them starts in adopt.
    recheckAll();
}

void EditorSpelling::startLoading(const DictionaryInfo& info) {
    // An earlier choice's dictionary still on its way is waited for and dropped: a new future
    // takes the watcher.
    loader_.waitForFinished();
    loading_ = true;
    // The worker gets copies of all it needs and touches neither this object nor the workspace. An
    // exception is kept as text, because the report has to be made on the window's thread.
    loader_.setFuture(QtConcurrent::run([info, personal = personalWordsFile(ws_.home, info.name)] {
        auto loaded = std::make_shared<LoadedDictionary>();
        loaded->name = info.name;
        try {
            loaded->speller = std::make_unique<Speller>(info, personal);
        } catch (const std::exception& e) {
            loaded->error = e.what();
        }
        return loaded;
    }));
}

void EditorSpelling::adopt() {
    const std::shared_ptr<LoadedDictionary> loaded = loader_.result();
    // loading_ is left alone here: it is either still true for the wanted dictionary or was
    // cleared by applyChoice when none was found.
    if (loaded->name.empty() || loaded->name != wanted_) return;  // an earlier choice; the wanted one is on its way
    loading_ = false;
    if (!loaded->speller) {
        report(loaded->error);
        highlighter_->setActive(false);
        recheckAll();
    } else {
        ws_.spelling.use(std::move(loaded->speller));
        // The blocks were marked pending and the highlighter made active when the load began, so
        // starting the pass is enough.
        pass_->start();
    }
}

// With checking active each block becomes pending and keeps its old underlines until checkBlock
// reaches it. With checking off nothing stays pending, and the blocks that have underlines are
// highlighted again to lose them.
void EditorSpelling::recheckAll() {
    QTextDocument* doc = editor_->document();
    const bool active = highlighter_->active();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        SpellHighlighter::setPending(b, active);
        if (!active && SpellHighlighter::underlined(b)) highlighter_->rehighlightBlock(b);
    }
    if (active && !loading_) pass_->start();
}

// Returns false only when the slice is used up before the block is done. The block then stays
// pending and is started again in the next slice, where words with a known answer no longer need
// isCorrect.
bool EditorSpelling::checkBlock(QTextBlock& block, const QElapsedTimer& clock) {
    if (!SpellHighlighter::pending(block)) return true;
    bool wrong = false;
    for (const TextWord& w : SpellHighlighter::wordsOf(block)) {
        std::optional<bool> correct = ws_.spelling.known(w.word);
        if (!correct) {
            if (clock.elapsed() >= kSliceMs) return false;
            correct = ws_.spelling.isCorrect(w.word);
        }
        // The loop goes on after a wrong word, so when the block stops being pending all its words
        // have been judged.
        wrong = wrong || !*correct;
    }
    SpellHighlighter::setPending(block, false);
    // A block without wrong words is highlighted again only if it still shows underlines from
    // before.
    if (wrong || SpellHighlighter::underlined(block)) highlighter_->rehighlightBlock(block);
    return true;
}

// One slice of work. When time runs out the timer is started again, which lets waiting key presses
// in before the next slice; when all blocks are done it stays stopped until new blocks become
// pending.
void EditorSpelling::backgroundPass() {
    if (ws_.spelling.speller() == nullptr || !highlighter_->active()) return;
    QElapsedTimer clock;
    clock.start();
    // What the user sees first, then the whole text from the top.
    const QTextBlock first = editor_->cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock last = editor_->cursorForPosition(QPoint(0, editor_->viewport()->height() - 1)).block();
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (!checkBlock(b, clock)) {
            pass_->start();
            return;
        }
        if (b == last) break;
    }
    // Visible blocks come up a second time here, but checkBlock returns at once for those no
    // longer pending.
    for (QTextBlock b = editor_->document()->begin(); b.isValid(); b = b.next()) {
        if (!checkBlock(b, clock)) {
            pass_->start();
            return;
        }
    }
}

// Accepting a word can only take underlines away, so the other blocks need no new highlighting.
void EditorSpelling::refreshUnderlined() {
    for (QTextBlock b = editor_->document()->begin(); b.isValid(); b = b.next()) {
        if (SpellHighlighter::underlined(b)) highlighter_->rehighlightBlock(b);
    }
}

void EditorSpelling::addWordItems(QMenu* menu, const QPoint& pos) {
    // The last opening's suggestions are deleted, which also takes them out of the menu; a pointer
    // whose action is already gone is null and does no harm. The fixed items are only removed,
    // since they are used again. All this comes before the early returns, so no item of an earlier
    // word remains.
    for (const auto& a : suggestions_) delete a.data();
    suggestions_.clear();
    for (QAction* a : {SpellNoSuggestions1, SpellAdd1, SpellIgnore1, wordSeparator_}) {
        if (a != nullptr) menu->removeAction(a);
    }
    menuWord_.clear();
    Speller* speller = ws_.spelling.speller();
    if (!highlighter_->active() || speller == nullptr || SpellAdd1 == nullptr) return;
    const QTextCursor at = editor_->cursorForPosition(pos);
    const QTextBlock block = at.block();
    const auto inBlock = static_cast<std::size_t>(at.positionInBlock());
    for (const TextWord& w : SpellHighlighter::wordsOf(block)) {
        // Both ends count as inside: a word at 4 of length 5 is hit from position 4 to 9, so a
        // click just behind its last letter still finds it.
        if (inBlock < w.start || inBlock > w.start + w.length) continue;
        if (ws_.spelling.isCorrect(w.word)) return;
        menuWord_ = w.word;
        // Everything is inserted before the item that was first, which keeps the order of
        // insertion. In an empty menu this is null, and insertAction then appends.
        QAction* before = menu->actions().value(0);
        // From offsets in the block to positions in the document: a block at 100 with a word at 4
        // of length 5 gives 104 to 109.
        const int from = block.position() + static_cast<int>(w.start);
        const int to = from + static_cast<int>(w.length);
        const QString source = block.text().mid(static_cast<int>(w.start), static_cast<int>(w.length));
        const auto suggestions = speller->suggestions(w.word, kMenuSuggestions);
        for (std::size_t i = 0; i < suggestions.size(); ++i) {
            const QString text = QString::fromStdString(suggestions[i]);
            auto* a = new QAction(text, menu);
            a->setObjectName(QStringLiteral("SpellSuggestion%1").arg(i + 1));
            QFont bold = a->font();
            bold.setBold(true);
            a->setFont(bold);
            // Only a post open for editing takes a change of its text.
            a->setEnabled(!editor_->isReadOnly());
            connect(a, &QAction::triggered, this, [this, from, to, source, text] {
                QTextCursor c(editor_->document());
                c.setPosition(from);
                c.setPosition(to, QTextCursor::KeepAnchor);
                // The range was worked out when the menu opened; if other text stands there now,
                // nothing is replaced.
                if (c.selectedText() == source) c.insertText(text);
            });
            menu->insertAction(before, a);
            suggestions_.push_back(a);
        }
        if (suggestions.empty()) menu->insertAction(before, SpellNoSuggestions1);
        menu->insertActions(before, {SpellAdd1, SpellIgnore1, wordSeparator_});
        return;
    }
}

// Runs at each opening, so the list follows the dictionaries installed at that moment and the
// project's setting. Deleting the old actions also takes them out of the menu and the action
// group.
void EditorSpelling::fillMenu() {
    for (const auto& a : dictionaryItems_) delete a.data();
    dictionaryItems_.clear();
    const auto available = findDictionaries(dictionaryFolders(ws_.home));
    const std::string setting(trim(ws_.settings.cmbSPELLDICT));
    auto item = [&](const QString& text, const std::string& value, const QString& name) {
        auto* a = new QAction(text, Spelling1);
        a->setObjectName(name);
        a->setCheckable(true);
        a->setChecked(setting == value);
        choices_->addAction(a);
        connect(a, &QAction::triggered, this, [this, value] { choose(value); });
        Spelling1->insertAction(offSeparator_, a);
        dictionaryItems_.push_back(a);
    };
    for (const auto& d : available) item(languageName(d.name), d.name, QStringLiteral("SpellDict_") + d.name.c_str());
    // A setting whose dictionary is not installed still gets an item, such as "pl_PL (?)", so that
    // the menu shows what the project asks for.
    if (!setting.empty() && !iequals(setting, kNoDictionary) && findDictionary(available, setting) == nullptr) {
        item(QString::fromStdString(setting) + QStringLiteral(" (?)"), setting, QStringLiteral("SpellMissing"));
    }
    SpellByLanguage1->setChecked(setting.empty());
    SpellOff1->setChecked(iequals(setting, kNoDictionary));
}

void EditorSpelling::choose(const std::string& setting) {
    // The setting is stored first because applyChoice reads it back from the workspace.
    setProjectDictionary(ws_, setting);
    applyChoice();
}

void EditorSpelling::report(const std::string& text) {
    ws_.log.append(text);
    ws_.status.set(text);
}

}  // namespace pm::ui
