/*
 * Swaps the visible texts of the running program between languages by walking a window's tree of
 * named objects and looking each one up in an ini file. ApplyLanguage, languageTexts and
 * BuiltInTexts share the helper pairs that read and write captions, hints and items, so a new kind
 * of widget needs both sides of a pair. applyLanguageChoice drives a change in a fixed order:
 * restore the kept texts, keep what the new file will replace, apply the file, then pass it to
 * setMessageLanguage. Messages take a separate path, through one process-wide catalog guarded by a
 * mutex.
 */
#include "language.h"

#include "guard.h"
#include "mainwindow.h"
#include "projectpage.h"
#include "textconv.h"
#include "widgets.h"

#include "session/workspace.h"

#include "base/inifile.h"
#include "base/text.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>

#include <array>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace pm::ui {

namespace {

// Another window below this one (a dialog that is open) owns its own components; menus and
// other pop-ups are parts of the window that shows them.
bool isOtherWindow(const QWidget* w) {
    // Plain child widgets end here; the window type matters only for widgets that are top-level
    // themselves.
    if (!w->isWindow()) return false;
    const Qt::WindowType type = w->windowType();
    // A menu is a window too, but of type Qt::Popup, so it falls through to false and its actions
    // stay reachable. The cast to QDialog also catches a dialog that was given other window flags.
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || qobject_cast<const QDialog*>(w) != nullptr;
}

// Qt's own helper objects carry names of this form; they are nobody's components.
bool isComponentName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !name.startsWith(QLatin1String("_q_"));
}

// Depth first, each parent before its children, which fixes the order of everything built on this
// list. An object without a usable name is left out itself, but its children are still visited, so
// unnamed containers don't hide named widgets.
void collect(QObject* parent, std::vector<QObject*>& out) {
    for (QObject* child : parent->children()) {
        // Skips the whole subtree: a dialog parented to the main window is translated from its own
        // section, not as part of this one.
        if (const auto* w = qobject_cast<QWidget*>(child); w != nullptr && isOtherWindow(w)) continue;
        if (isComponentName(child->objectName())) out.push_back(child);
        // A radio group's buttons are its items, addressed through the group.
        if (qobject_cast<RadioGroup*>(child) == nullptr) collect(child, out);
    }
}

// The list holds plain pointers into the window's object tree. Use it at once and don't delete
// widgets while going through it.
std::vector<QObject*> componentsOf(QWidget* window) {
    std::vector<QObject*> out;
    collect(window, out);
    return out;
}

// The tab widget that shows the page, and the page's index in it.
std::optional<std::pair<QTabWidget*, int>> tabOf(QObject* o) {
    auto* page = qobject_cast<QWidget*>(o);
    if (page == nullptr) return std::nullopt;
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent, not its parent. Each step is checked because a stack can also stand alone,
    // without tabs.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (stack == nullptr) return std::nullopt;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (tabs == nullptr) return std::nullopt;
    const int index = tabs->indexOf(page);
    if (index < 0) return std::nullopt;
    return std::pair{tabs, index};
}

// QPlainTextEdit and QTextEdit are not related by inheritance, so each needs its own cast. Null
// means the object has no lines to address.
QTextDocument* linesOf(QObject* o) {
    if (auto* e = qobject_cast<QPlainTextEdit*>(o)) return e->document();
    if (auto* e = qobject_cast<QTextEdit*>(o)) return e->document();
    return nullptr;
}

// The shortcut an action shows after a tab in its text.
QString shownShortcut(const QString& text) {
    const auto tab = text.indexOf(QLatin1Char('\t'));
    // The tab itself is part of the result, so it can be appended to a new caption directly:
    // "Save\tCtrl+S" gives "\tCtrl+S".
    return tab < 0 ? QString() : text.mid(tab);
}

QString withoutShortcut(const QString& text) {
    const auto tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

void setCaption(QObject* o, const QString& value) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        // A separator has no caption to show, and captionOf reports none for it either.
        if (a->isSeparator()) return;
        const QString shortcut = shownShortcut(a->text());
        // With the text "Save\tCtrl+S", the caption "Store" becomes "Store\tCtrl+S", while
        // "Store\tF2" is taken whole because it brings its own shortcut.
        a->setText(shortcut.isEmpty() || value.contains(QLatin1Char('\t')) ? value : value + shortcut);
    } else if (auto* m = qobject_cast<QMenu*>(o)) {
        m->setTitle(value);
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
        g->setTitle(value);
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
        b->setText(value);
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
        l->setText(value);
    } else if (auto* t = qobject_cast<QToolBar*>(o)) {
        t->setWindowTitle(value);
    }
    // Stands outside the chain on purpose: a tab page that is also, say, a group box gets both its
    // title and its tab label set.
    if (const auto tab = tabOf(o)) tab->first->setTabText(tab->second, value);
}

QString captionOf(QObject* o) {
    // The tab comes first because a page is often a plain QWidget, for which the casts below find
    // nothing.
    if (const auto tab = tabOf(o)) return tab->first->tabText(tab->second);
    // The shortcut is cut off because setCaption adds it again; keeping it here would put it into
    // every listed or kept caption.
    if (auto* a = qobject_cast<QAction*>(o)) return a->isSeparator() ? QString() : withoutShortcut(a->text());
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* t = qobject_cast<QToolBar*>(o)) return t->windowTitle();
    return {};
}

void setHint(QObject* o, const QString& value) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        a->setToolTip(value);
        // Both tips get the same text, so hintOf may read either one back.
        a->setStatusTip(value);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        w->setToolTip(value);
    }
}

// The tool tip an action shows when none was set: its text without accelerators and ellipsis.
QString derivedToolTip(QString text) {
    text.remove(QStringLiteral("..."));
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

QString hintOf(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) {
        // Qt derives no status tip from the action's text, so one that is not empty was set
        // explicitly and is the surer source.
        if (!a->statusTip().isEmpty()) return a->statusTip();
        // QAction makes up a tool tip when none is set: "&Open..." shows "Open". That counts as no
        // hint here. Restoring the resulting empty hint clears the tip, and Qt derives it again
        // from the caption of that moment.
        return a->toolTip() == derivedToolTip(a->text()) ? QString() : a->toolTip();
    }
    if (auto* w = qobject_cast<QWidget*>(o)) return w->toolTip();
    return {};
}

// Zero for any other object, so the callers' loops over items simply don't run and need no type
// check.
int itemCount(QObject* o) {
    if (auto* r = qobject_cast<RadioGroup*>(o)) return r->count();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->count();
    return 0;
}

QString itemText(QObject* o, int i) {
    if (auto* r = qobject_cast<RadioGroup*>(o)) return r->itemText(i);
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->itemText(i);
    return {};
}

void setItemText(QObject* o, int i, const QString& value) {
    if (auto* r = qobject_cast<RadioGroup*>(o)) {
        r->setItemText(i, value);
    } else if (auto* c = qobject_cast<QComboBox*>(o)) {
        c->setItemText(i, value);
    }
}

// "W.C" (lower case) of every component the section has line keys for, so that a long text
// control is walked only when the file addresses it.
std::unordered_set<std::string> componentsWithLines(const IniFile& file, const std::string& section) {
    std::unordered_set<std::string> out;
    for (const std::string& key : file.keys(section)) {
        const std::string k = lowerAscii(key);
        // Only the part before the last ".lines[" is kept: "frmMAIN.memNOTE.lines[3]" gives
        // "frmmain.memnote". Several lines of one control collapse into one entry of the set.
        if (const auto at = k.rfind(".lines["); at != std::string::npos) out.insert(k.substr(0, at));
    }
    return out;
}

void applyLines(QTextDocument* doc, const IniFile& file, const std::string& section, const std::string& prefix) {
    int i = 0;
    // The block number is the line index of the key. Lines are replaced in place and none are
    // added, so an index past the end of the document has no effect.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++i) {
        const std::optional<std::string> value = file.read(section, prefix + ".lines[" + std::to_string(i) + "]");
        // Only a missing key or the marker skips the line. An empty value goes on and clears it,
        // unlike captions, hints and items, where empty means "leave as is".
        if (!value || *value == "fsdef") continue;
        QTextCursor cursor(block);
        // The selection stops before the block's separator, so inserting over it replaces the text
        // and leaves the line break after it alone.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(toQ(*value));
    }
}

// The built-in facts about one language. An empty file name means there is no language file and
// the program's own texts are used.
struct LanguageInfo {
    const char* file;
    std::array<const char*, 3> gridTitles;  // UTF-8
};

LanguageInfo infoOf(Language language) {
    switch (language) {
        case Language::Czech:
            return {"czech.ini", {"Nadpis", "Zdroj; datum", "URL"}};
        case Language::Slovak:
            return {"slovak.ini", {"Nadpis", "Zdroj; dátum", "URL"}};
        case Language::English:
            break;
    }
    // Serves English, and also keeps the function defined for a value outside the enumeration.
    return {"", {"Title", "Source; Date", "URL"}};
}

}  // namespace

void ApplyLanguage(QWidget* window, const IniFile& file) {
    // The object name selects the section, so a window must be named before it comes here; an
    // unnamed one is left untouched.
    if (window == nullptr || window->objectName().isEmpty()) return;
    const std::string section = fromQ(window->objectName());
    if (!file.hasSection(section)) return;
    // Folds a missing key and an empty value into nullopt, so neither can blank a text on the
    // screen. Lines don't use this, because an empty line is a valid value there.
    auto text = [&](const std::string& key) -> std::optional<QString> {
        const std::optional<std::string> v = file.read(section, key);
        if (!v || v->empty()) return std::nullopt;
        return toQ(*v);
    };
    if (const auto caption = text(section + ".Caption")) window->setWindowTitle(*caption);
    const std::unordered_set<std::string> withLines = componentsWithLines(file, section);
    for (QObject* o : componentsOf(window)) {
        const std::string prefix = section + "." + fromQ(o->objectName());
        if (const auto caption = text(prefix + ".Caption")) setCaption(o, *caption);
        if (const auto hint = text(prefix + ".Hint")) setHint(o, *hint);
        // The prefix is lowered to match the set, which holds lower-case names.
        if (QTextDocument* doc = linesOf(o); doc != nullptr && withLines.count(lowerAscii(prefix)) != 0) {
            applyLines(doc, file, section, prefix);
        }
        for (int i = 0, n = itemCount(o); i < n; ++i) {
            if (const auto item = text(prefix + ".items[" + std::to_string(i) + "]")) setItemText(o, i, *item);
        }
    }
}

std::vector<LanguageText> languageTexts(QWidget* window) {
    std::vector<LanguageText> out;
    if (window == nullptr || window->objectName().isEmpty()) return out;
    const std::string section = fromQ(window->objectName());
    auto add = [&](std::string key, const QString& text) {
        // Dropping empty texts here saves every caller below a check, since the readers return an
        // empty string for objects that have no such text.
        if (!text.isEmpty()) out.push_back({std::move(key), text});
    };
    add(section + ".Caption", window->windowTitle());
    for (QObject* o : componentsOf(window)) {
        const std::string prefix = section + "." + fromQ(o->objectName());
        add(prefix + ".Caption", captionOf(o));
        add(prefix + ".Hint", hintOf(o));
        for (int i = 0, n = itemCount(o); i < n; ++i) add(prefix + ".items[" + std::to_string(i) + "]", itemText(o, i));
    }
    return out;
}

std::string languageFileName(Language language) { return infoOf(language).file; }

Language languageOf(std::string_view lblLANGUAGE) {
    // The comparison is exact, including case: "czech.ini" gives Czech, "Czech.ini" gives English.
    for (const Language l : {Language::Czech, Language::Slovak}) {
        if (lblLANGUAGE == infoOf(l).file) return l;
    }
    return Language::English;
}

void BuiltInTexts::keep(QWidget* window, const IniFile& file) {
    if (window == nullptr || window->objectName().isEmpty()) return;
    const std::string section = fromQ(window->objectName());
    if (!file.hasSection(section)) return;
    // Uses the same test as ApplyLanguage, a value that is present and not empty, so exactly the
    // texts about to change are kept. The count check protects the first kept text from being
    // replaced by a later one.
    auto named = [&](const std::string& key) {
        const std::optional<std::string> v = file.read(section, key);
        return v && !v->empty() && texts_.count(lowerAscii(key)) == 0;
    };
    // Must run while the widgets show their built-in texts. After a file was applied it would
    // record that file's texts as the built-in ones.
    for (QObject* o : componentsOf(window)) {
        const std::string prefix = section + "." + fromQ(o->objectName());
        if (named(prefix + ".Caption")) texts_.emplace(lowerAscii(prefix + ".Caption"), captionOf(o));
        if (named(prefix + ".Hint")) texts_.emplace(lowerAscii(prefix + ".Hint"), hintOf(o));
        for (int i = 0, n = itemCount(o); i < n; ++i) {
            const std::string key = prefix + ".items[" + std::to_string(i) + "]";
            if (named(key)) texts_.emplace(lowerAscii(key), itemText(o, i));
        }
    }
}

void BuiltInTexts::restore(QWidget* window) const {
    if (window == nullptr || texts_.empty()) return;
    const std::string section = fromQ(window->objectName());
    // Returns a pointer so that a text kept as empty, such as a hint that was never set, differs
    // from one that was not kept; the empty one has to be put back too.
    auto kept = [&](const std::string& key) -> const QString* {
        const auto it = texts_.find(lowerAscii(key));
        return it == texts_.end() ? nullptr : &it->second;
    };
    for (QObject* o : componentsOf(window)) {
        const std::string prefix = section + "." + fromQ(o->objectName());
        if (const QString* t = kept(prefix + ".Caption")) setCaption(o, *t);
        if (const QString* t = kept(prefix + ".Hint")) setHint(o, *t);
        for (int i = 0, n = itemCount(o); i < n; ++i) {
            if (const QString* t = kept(prefix + ".items[" + std::to_string(i) + "]")) setItemText(o, i, *t);
        }
    }
}

void MessageCatalog::add(const std::string& key, std::string value) {
    // Trimmed and lowered the same way as translate treats each line, otherwise the lookup would
    // miss.
    const std::string k = lowerAscii(trim(key));
    if (k.empty() || value.empty()) return;
    if (k.find("%s") != std::string::npos) {
        patterns_.emplace_back(k, std::move(value));
    } else {
        // emplace doesn't overwrite, so the first of two equal keys wins. Patterns are tried in
        // the order they were added, so the first match wins there as well.
        exact_.emplace(k, std::move(value));
    }
}

MessageCatalog MessageCatalog::fromFile(const IniFile& file) {
    MessageCatalog c;
    for (const std::string& key : file.keys("Messages")) c.add(key, file.readString("Messages", key));
    return c;
}

MessageCatalog MessageCatalog::english() {
    // UTF-8 here; the catalog holds Windows-1250 like the messages.
    static const std::pair<const char*, const char*> table[] = {
        {"V seznamu změněných souborů k odeslání na FTP jsou záznamy z",
         "The list of changed files waiting for FTP holds entries from"},
        {"minulého spuštění programu.", "the last run of the program."},
        {"Chcete je před odesláním skutečně načíst?", "Do you want to keep them for the next send?"},
        {"Chcete stáhnout novější komentáře k tomuto příspěvku z",
         "Do you want to download newer comments on this post from"},
        {"Chcete skutečně stáhnout VŠECHNY komentáře k celému weblogu z",
         "Do you really want to download ALL comments on the whole weblog from"},
        {"Tato akce může trvat delší dobu.", "This may take a while."},
        {"Tento znak nelze použít", "This character cannot be used"},
        {"Projekt „%s“ již existuje.", "Project \"%s\" already exists."},
        {"Chcete jeho soubor přepsat nastavením nového weblogu?",
         "Do you want to replace its file with the settings of the new weblog?"},
    };
    MessageCatalog c;
    // Only the keys need converting to Windows-1250; the English values are plain ASCII, the same
    // in both encodings.
    for (const auto& [czech, english] : table) c.add(fromQ(QString::fromUtf8(czech)), english);
    return c;
}

QString MessageCatalog::translate(std::string_view text) const {
    // A post's title in a question shows its characters, as the post's fields do.
    if (exact_.empty() && patterns_.empty()) return toQPost(text);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // After a final line break, start equals the length of the text. substr allows that and
        // gives an empty last line, so the break is kept in the result.
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The CR is taken off before the lookup and put back after it, so keys match whether lines
        // end in CR LF or LF.
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.remove_suffix(1);
        const std::string key = lowerAscii(trim(line));
        std::optional<std::string> translated;
        // Whole-line keys go first; the patterns are scanned only when none fits.
        if (const auto it = exact_.find(key); it != exact_.end()) {
            translated = it->second;
        } else {
            for (const auto& [pattern, value] : patterns_) {
                const std::size_t at = pattern.find("%s");
                const std::string_view head = std::string_view(pattern).substr(0, at);
                const std::string_view tail = std::string_view(pattern).substr(at + 2);
                // The length check keeps head and tail from overlapping: for the pattern "a%sa"
                // the line "a" must not match as both ends at once. An empty middle is accepted.
                if (key.size() < head.size() + tail.size() || key.compare(0, head.size(), head) != 0 ||
                    key.compare(key.size() - tail.size(), tail.size(), tail) != 0) {
                    continue;
                }
                // The variable part as written, not lowered.
                const std::string original(trim(line));
                // For the pattern "Projekt „%s“ již existuje." and the name Blog, head and tail
                // are cut from the written line, "Blog" remains with its capital, and the result
                // is: Project "Blog" already exists.
                const std::string middle = original.substr(head.size(), original.size() - head.size() - tail.size());
                translated = replaceAll(value, "%s", middle);
                break;
            }
        }
        // A line without a match is copied as written, including the outer spaces that were
        // trimmed only for the lookup.
        out += translated ? *translated : std::string(line);
        if (cr) out += '\r';
        if (end == std::string_view::npos) break;
        out += '\n';
        start = end + 1;
    }
    return toQPost(out);
}

namespace {

// The mutex guards both members, which are replaced together so that message boxes and message
// texts follow the same language.
struct MessageLanguage {
    std::mutex mutex;
    std::optional<IniFile> file;
    MessageCatalog catalog;
};

MessageLanguage& messageLanguage() {
    // Created at the first call, which C++ makes thread-safe, so there is no dependence on the
    // order of static initialization.
    static MessageLanguage m;
    return m;
}

}  // namespace

void setMessageLanguage(Language language, std::optional<IniFile> file) {
    MessageLanguage& m = messageLanguage();
    const std::lock_guard lock(m.mutex);
    // A file decides by itself; the language matters only without one. English then uses the
    // built-in table, while Czech and Slovak get an empty catalog that leaves messages as written.
    // The catalog must be built before the file is moved away below.
    m.catalog = file                            ? MessageCatalog::fromFile(*file)
                : language == Language::English ? MessageCatalog::english()
                                                : MessageCatalog();
    m.file = std::move(file);
}

QString messageText(std::string_view text) {
    MessageLanguage& m = messageLanguage();
    const std::lock_guard lock(m.mutex);
    // The core ends its lines with CR LF; a message box or the status line wants LF.
    return m.catalog.translate(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

namespace {

// The buttons a message box can offer. A flag that is not in this table is ignored by
// makeMessageBox, and showMessageBox can't report it, so a new button has to be added here.
constexpr std::pair<QMessageBox::StandardButton, const char*> kBoxButtons[] = {{QMessageBox::Yes, "btnYES"},
                                                                               {QMessageBox::No, "btnNO"},
                                                                               {QMessageBox::Cancel, "btnCANCEL"},
                                                                               {QMessageBox::Ok, "btnOK"}};

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons) {
    // Created without buttons because each one is added below and given a name.
    auto box = std::make_unique<QMessageBox>(icon, QStringLiteral("Postmill"), text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("frmMESSAGE"));
    for (const auto& [button, name] : kBoxButtons) {
        // The name has to be set before ApplyLanguage runs, which finds components by name only.
        if (buttons.testFlag(button)) box->addButton(button)->setObjectName(QString::fromLatin1(name));
    }
    MessageLanguage& m = messageLanguage();
    // The mutex is not recursive, so nothing called under this lock may come back to messageText
    // or setMessageLanguage. It is released on return, before showMessageBox starts the event
    // loop.
    const std::lock_guard lock(m.mutex);
    if (m.file) ApplyLanguage(box.get(), *m.file);
    return box;
}

QMessageBox::StandardButton showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           QMessageBox::StandardButton escapeButton) {
    const std::unique_ptr<QMessageBox> box = makeMessageBox(parent, icon, text, buttons);
    if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
    if (escapeButton != QMessageBox::NoButton) box->setEscapeButton(escapeButton);
    box->exec();
    const QAbstractButton* clicked = box->clickedButton();
    for (const auto& [button, name] : kBoxButtons) {
        // button() returns null for a button the box doesn't have. Without the null check, an
        // Ok-only box closed with nothing clicked would match Yes, the first entry.
        if (clicked != nullptr && clicked == box->button(button)) return button;
    }
    return escapeButton;
}

void applyLanguageChoice(MainWindow& window, Workspace& ws, Language language) {
    ws.app.English1 = language == Language::English;
    ws.app.czech1 = language == Language::Czech;
    ws.app.slovak1 = language == Language::Slovak;
    // setChecked sends toggled but not triggered, so setting the ticks doesn't start this command
    // again. It also restores the tick when the user picks the item that was already ticked.
    window.English1->setChecked(ws.app.English1);
    window.czech1->setChecked(ws.app.czech1);
    window.slovak1->setChecked(ws.app.slovak1);

    const LanguageInfo info = infoOf(language);
    std::optional<IniFile> file;
    if (*info.file != '\0') {
        // A file that is there but cannot be read is reported; the texts stay as they are and the
        // choice is remembered, as for a missing file.
        guarded(&window, [&] {
            if (const auto path = ws.home.findResource(info.file)) file = IniFile::load(*path);
        });
    }
    // Set whether or not a file was loaded, so the choice lasts even when its file is absent.
    ws.app.lblLANGUAGE = info.file;
    // Going from Czech to Slovak, this first brings back English; keep then adds only the texts
    // that Slovak changes and Czech did not. Without this step, texts missing from the Slovak file
    // would stay Czech.
    window.builtInTexts.restore(&window);
    if (file) {
        window.builtInTexts.keep(&window, *file);
        ApplyLanguage(&window, *file);
    }
    // Moves the file out, so it has to come after its last use above.
    setMessageLanguage(language, std::move(file));

    // The column titles come from the built-in table, so they change even when the language file
    // is missing.
    QTableWidget* grid = window.project->gridLINKS;
    for (int i = 0; i < static_cast<int>(info.gridTitles.size()); ++i) {
        const QString title = QString::fromUtf8(info.gridTitles[static_cast<std::size_t>(i)]);
        if (QTableWidgetItem* item = grid->horizontalHeaderItem(i)) {
            item->setText(title);
        } else {
            // The table takes ownership of the new header item.
            grid->setHorizontalHeaderItem(i, new QTableWidgetItem(title));
        }
    }
    // Called last, when the widgets, the settings and the message catalog already agree on the
    // language.
    window.languageChanged();
}

void connectLanguageCommands(MainWindow& window, Workspace& ws) {
    const std::pair<QAction*, Language> items[] = {
        {window.English1, Language::English}, {window.czech1, Language::Czech}, {window.slovak1, Language::Slovak}};
    for (const auto& [action, language] : items) {
        // The window is the context object, so the connection ends with it; ws is held by
        // reference and must outlive it. The language is copied because the array is gone once
        // this function returns.
        QObject::connect(action, &QAction::triggered, &window,
                         [&window, &ws, l = language] { applyLanguageChoice(window, ws, l); });
    }
}

void restoreLanguage(MainWindow& window, Workspace& ws) {
    // Runs the full command even for English, so a stored name that isn't recognized is also
    // replaced: "polish.ini" selects English and leaves lblLANGUAGE empty.
    applyLanguageChoice(window, ws, languageOf(ws.app.lblLANGUAGE));
}

void applyActiveLanguage(QWidget* dialog, const Workspace& ws) {
    // An empty name is English, whose texts the dialog already has. The dialog must have its
    // object name and its named children by now, since ApplyLanguage walks the tree as it stands.
    if (dialog == nullptr || ws.app.lblLANGUAGE.empty()) return;
    // A file that cannot be read is reported and the dialog opens with its built-in texts.
    guarded(dialog, [&] {
        if (const auto path = ws.home.findResource(ws.app.lblLANGUAGE)) ApplyLanguage(dialog, IniFile::load(*path));
    });
}

}  // namespace pm::ui
