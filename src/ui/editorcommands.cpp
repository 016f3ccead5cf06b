/*
 * Connects menu items, toolbar buttons and keys to the post editor and carries out their commands.
 * Commands that insert markup, delete a tag or work on whole lines take a snapshot() of the editor
 * as Windows-1250 bytes with CR LF line ends, let a pm function compute a TextChange from it, and
 * apply() that change, mapping byte offsets back to editor positions. Undo, copy, cut and paste
 * work on the editor directly. Insertion commands do nothing unless a post is being edited. The
 * tag menu and the font come from the settings, and the event filter puts command shortcuts before
 * the editor's own keys.
 */
#include "editorcommands.h"

#include "blogpage.h"
#include "guard.h"
#include "imagedialog.h"
#include "language.h"
#include "linkdialog.h"
#include "mainwindow.h"
#include "tagsdialog.h"
#include "textconv.h"

#include "session/workspace.h"

#include "base/inifile.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>
#include <memory>

namespace pm::ui {

// The document counts a line break as one character, so CR LF must shrink to LF: an "a", a break
// and a "b" are 4 bytes in the post and 3 characters in the editor.
QString toEditor(std::string_view cp1250) {
    QString t = toQPost(cp1250);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

// Expects bare LF line ends; a text that already holds CR LF would come out with CR CR LF.
std::string fromEditor(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return fromQ(t);
}

// A positive size wins over height. Otherwise the sign of height is dropped, so -13 and 13 both
// give 13 pixels, and when both fields are 0 Qt's default size stays.
QFont fontOf(const FontSpec& spec) {
    QFont f(toQ(spec.name));
    if (spec.size > 0) {
        f.setPointSize(spec.size);
    } else if (spec.height != 0) {
        f.setPixelSize(spec.height < 0 ? -spec.height : spec.height);
    }
    f.setBold((spec.style & FontSpec::Bold) != 0);
    f.setItalic((spec.style & FontSpec::Italic) != 0);
    f.setUnderline((spec.style & FontSpec::Underline) != 0);
    f.setStrikeOut((spec.style & FontSpec::StrikeOut) != 0);
    if (spec.pitch == FontSpec::Pitch::Fixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    }
    return f;
}

// Starts from the previous spec so that fields not set here survive. A point size is rounded to a
// whole number, 10.5 to 11; pointSizeF() is -1 for a font set in pixels, whose size is then stored
// as a negative height, which fontOf() reads back.
FontSpec fontSpecOf(const QFont& font, const FontSpec& previous) {
    FontSpec s = previous;
    s.name = fromQLine(font.family());
    if (font.pointSizeF() > 0) {
        s.setSize(qRound(font.pointSizeF()));
    } else if (font.pixelSize() > 0) {
        s.setHeight(-font.pixelSize());
    }
    s.style = 0;
    if (font.bold()) s.style |= FontSpec::Bold;
    if (font.italic()) s.style |= FontSpec::Italic;
    if (font.underline()) s.style |= FontSpec::Underline;
    if (font.strikeOut()) s.style |= FontSpec::StrikeOut;
    if (QFontInfo(font).fixedPitch()) {
        s.pitch = FontSpec::Pitch::Fixed;
    } else if (previous.pitch == FontSpec::Pitch::Fixed) {
        s.pitch = FontSpec::Pitch::Default;
    }
    return s;
}

EditorTargets EditorTargets::of(BlogPage* blog, MainWindow* w, QAction* previewPost) {
    EditorTargets t;
    t.editor = blog->memoOBSAH;
    t.dialogParent = w;
    t.Undo1 = w->Undo1;
    t.Redo1 = w->Redo1;
    t.Copy1 = w->Copy1;
    t.Cut1 = w->Cut1;
    t.Paste1 = w->Paste1;
    t.SelectAll1 = w->SelectAll1;
    t.RepeatLine1 = w->RepeatLine1;
    t.DelLine1 = w->DelLine1;
    t.DelHTMLtag1 = w->DelHTMLtag1;
    t.ToolButton12 = blog->ToolButton12;
    t.ToolButton9 = blog->ToolButton9;
    t.ToolButton14 = blog->ToolButton14;
    t.btnLINK = blog->btnLINK;
    t.btnIMG = blog->btnIMG;
    t.actINS_LINK = w->actINS_LINK;
    t.More1 = w->More1;
    t.N7Setup1 = w->N7Setup1;
    t.itemFONT = w->itemFONT;
    t.Tags1 = w->Tags1;
    t.closePost = w->actCLOSEPOST;
    t.previewPost = previewPost;
    return t;
}

EditorCommands::EditorCommands(Workspace& ws, const EditorTargets& targets, QObject* parent)
    : QObject(parent), ws_(ws), t_(targets), editor_(targets.editor) {
    setObjectName(QStringLiteral("EditorCommands"));
    connectTargets();
    rebuildTagsMenu();
}

EditorCommands::EditorCommands(Workspace& ws, BlogPage* blog, MainWindow* window, QAction* previewPost)
    : EditorCommands(ws, EditorTargets::of(blog, window, previewPost), window) {}

// Call it once per object, since a second call would connect each command again and run it twice.
// Targets may be null; those commands are left unconnected, though popDIV and PopupMenu1 are made
// in any case.
void EditorCommands::connectTargets() {
    auto on = [this](QAction* a, auto method) {
        if (a != nullptr) connect(a, &QAction::triggered, this, [this, method] { (this->*method)(); });
    };
    auto onClick = [this](QAbstractButton* b, auto method) {
        if (b != nullptr) connect(b, &QAbstractButton::clicked, this, [this, method] { (this->*method)(); });
    };
    on(t_.Undo1, &EditorCommands::undo);
    on(t_.Redo1, &EditorCommands::redo);
    on(t_.Copy1, &EditorCommands::copy);
    on(t_.Cut1, &EditorCommands::cut);
    on(t_.Paste1, &EditorCommands::paste);
    on(t_.SelectAll1, &EditorCommands::selectAll);
    on(t_.RepeatLine1, &EditorCommands::repeatLine);
    on(t_.DelLine1, &EditorCommands::deleteLine);
    on(t_.DelHTMLtag1, &EditorCommands::deleteHtmlTag);
    on(t_.actINS_LINK, &EditorCommands::link);
    on(t_.More1, &EditorCommands::more);
    on(t_.N7Setup1, &EditorCommands::openTagsDialog);
    on(t_.itemFONT, &EditorCommands::chooseFont);
    onClick(t_.ToolButton12, &EditorCommands::paragraph);
    onClick(t_.ToolButton9, &EditorCommands::lineBreak);
    onClick(t_.btnLINK, &EditorCommands::link);
    onClick(t_.btnIMG, &EditorCommands::btnIMGClick);

    popDIV = menuFor(t_.ToolButton14);
    popDIV->setObjectName(QStringLiteral("popDIV"));
    const std::pair<const char*, DivKind> divItems[] = {
        {"DIV", DivKind::Plain}, {"DIV ID", DivKind::Id}, {"DIV CLASS", DivKind::Class}};
    for (const auto& [text, kind] : divItems) {
        QAction* a = popDIV->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(text).remove(QLatin1Char(' ')) + QStringLiteral("1"));
        a->setData(static_cast<int>(kind));
        connect(a, &QAction::triggered, this, [this, k = kind] { div(k); });
    }
    if (t_.ToolButton14 != nullptr) {
        t_.ToolButton14->setMenu(popDIV);
        t_.ToolButton14->setPopupMode(QToolButton::InstantPopup);
    }

    PopupMenu1 = menuFor(editor_);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The shortcut is shown after a tab, not registered a second time beside the window's own.
    auto proxy = [this](const char* name, const QString& text, QAction* target) {
        QAction* a = PopupMenu1->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        // The entry follows another action rather than being that action. Its enabled state is
        // copied each time the menu is about to show, and the target is checked again on the
        // click, as it may change in between.
        connect(a, &QAction::triggered, this, [target] {
            if (target != nullptr && target->isEnabled()) target->trigger();
        });
        connect(PopupMenu1, &QMenu::aboutToShow, a,
                [a, target] { a->setEnabled(target != nullptr && target->isEnabled()); });
    };
    proxy("ClosePost1", QStringLiteral("Close post without saving\tEsc"), t_.closePost);
    proxy("PreviewPost1", QStringLiteral("&Preview post\tF11"), t_.previewPost);
    if (editor_ != nullptr) {
        editor_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(editor_, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& pos) { PopupMenu1->popup(editor_->viewport()->mapToGlobal(pos)); });
        editor_->installEventFilter(this);
    }
}

QMenu* EditorCommands::menuFor(QWidget* owner) {
    auto* menu = new QMenu(owner);
    if (owner == nullptr) ownMenus_.emplace_back(menu);
    return menu;
}

// The insertion commands ask this first; the Edit menu commands need just an editor, so they also
// act on a post shown read-only.
bool EditorCommands::editing() const { return editor_ != nullptr && ws_.editor.editing(); }

// --- the editor as the core's model ---

struct EditorCommands::Snapshot {
    // The text in Windows-1250 with CR LF, and the selection's anchor and caret as byte offsets
    // into it.
    EditorText model;
    // offsets[i] is the byte offset in model.text of editor position i; one more for the end.
    std::vector<std::size_t> offsets;

    int toEditorPosition(std::size_t byte) const {
        // For "a", a line break and "b" the offsets are 0, 1, 3, 4: byte 2, inside the break,
        // gives position 2, after it, and a byte past 4 gives the last position, 3.
        const auto it = std::lower_bound(offsets.begin(), offsets.end(), byte);
        return static_cast<int>(
            std::min<std::ptrdiff_t>(it - offsets.begin(), static_cast<std::ptrdiff_t>(offsets.size()) - 1));
    }
};

// The editor must not be null; the callers check. The result holds only until the document
// changes, because its offsets describe the text as read here.
EditorCommands::Snapshot EditorCommands::snapshot() const {
    Snapshot s;
    const QString text = editor_->toPlainText();
    s.offsets.reserve(static_cast<std::size_t>(text.size()) + 1);
    s.model.text = fromEditor(text);
    if (s.model.text.size() == static_cast<std::size_t>(text.size() + text.count(QLatin1Char('\n')))) {
        // Every character is one byte, a line break two.
        std::size_t o = 0;
        for (const QChar c : text) {
            s.offsets.push_back(o);
            o += c == QLatin1Char('\n') ? 2 : 1;
        }
        s.offsets.push_back(o);
    } else {
        // Characters that Windows-1250 lacks became character references of several bytes.
        s.model.text.clear();
        // Each character is converted alone to learn where its bytes start. If the first of two
        // becomes six bytes, the offsets are 0, 6 and the total length.
        for (qsizetype i = 0; i < text.size(); ++i) {
            s.offsets.push_back(s.model.text.size());
            if (text[i] == QLatin1Char('\n')) {
                s.model.text += "\r\n";
                continue;
            }
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            s.model.text += fromQ(text.mid(i, pair ? 2 : 1));
            if (pair) {
                // The second half of a surrogate pair gets the offset of the first, which keeps
                // one entry for each editor position; lower_bound() then finds the position before
                // the pair.
                s.offsets.push_back(s.offsets.back());
                ++i;
            }
        }
        s.offsets.push_back(s.model.text.size());
    }
    const QTextCursor c = editor_->textCursor();
    // Stays in range: offsets has text.size() + 1 entries, and a cursor stands at most at
    // text.size(). The anchor may lie after the caret.
    s.model.anchor = s.offsets[static_cast<std::size_t>(c.anchor())];
    s.model.caret = s.offsets[static_cast<std::size_t>(c.position())];
    return s;
}

// The snapshot must match the editor's present text. In the change, from and to count bytes of the
// old text, anchor and caret bytes of the new one, so the two pairs are mapped in different ways.
void EditorCommands::apply(const Snapshot& before, const TextChange& change) {
    const int from = before.toEditorPosition(change.from);
    const int to = before.toEditorPosition(change.to);
    const QString inserted = toEditor(change.insert);
    QTextCursor c(editor_->document());
    // One edit block makes removal and insertion a single undo step.
    c.beginEditBlock();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    if (inserted.isEmpty())
        c.removeSelectedText();
    else
        c.insertText(inserted);
    c.endEditBlock();
    const std::size_t insertedEnd = change.from + change.insert.size();
    // Maps a byte of the new text to an editor position. Before the change the old offsets still
    // hold; after it the byte is mapped in the old text and shifted. With one-byte characters and
    // no earlier breaks, from 2, to 4 and "X", CR, LF inserted, insertedEnd is 5 and byte 5 gives
    // 2 + 2 + 4 - 4 = 4.
    auto position = [&](std::size_t byte) {
        if (byte <= change.from) return before.toEditorPosition(byte);
        if (byte >= insertedEnd) {
            return from + static_cast<int>(inserted.size()) + before.toEditorPosition(byte - insertedEnd + change.to) -
                   to;
        }
        return from + static_cast<int>(toEditor(std::string_view(change.insert).substr(0, byte - change.from)).size());
    };
    QTextCursor after(editor_->document());
    after.setPosition(position(change.anchor));
    // The anchor is set first and then kept while the caret moves, so a selection made backwards
    // stays backwards.
    after.setPosition(position(change.caret), QTextCursor::KeepAnchor);
    editor_->setTextCursor(after);
    editor_->ensureCursorVisible();
    // A toolbar click or a dialog may have taken the focus; this lets typing go on in the editor.
    editor_->setFocus();
}

void EditorCommands::replaceSelectionWith(const QString& text) {
    QString t = text;
    // CR LF goes first; replacing lone CRs before it would turn one break into two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor c = editor_->textCursor();
    c.insertText(t);
    editor_->setTextCursor(c);
}

// --- the Edit menu ---

void EditorCommands::undo() {
    if (editor_ != nullptr) editor_->undo();
}

void EditorCommands::redo() {
    if (editor_ != nullptr) editor_->redo();
}

void EditorCommands::copy() {
    if (editor_ != nullptr && editor_->textCursor().hasSelection()) editor_->copy();
}

// Removes through a cursor because QPlainTextEdit::cut() does nothing in a read-only editor. The
// selection must be copied before it is removed.
void EditorCommands::cut() {
    if (editor_ == nullptr || !editor_->textCursor().hasSelection()) return;
    editor_->copy();
    QTextCursor c = editor_->textCursor();
    c.removeSelectedText();
    editor_->setTextCursor(c);
}

void EditorCommands::paste() {
    if (editor_ == nullptr) return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText()) return;
    replaceSelectionWith(data->text());
}

void EditorCommands::selectAll() {
    if (editor_ != nullptr) editor_->selectAll();
}

void EditorCommands::repeatLine() {
    if (editor_ == nullptr) return;
    const Snapshot s = snapshot();
    apply(s, pm::repeatLine(s.model));
}

void EditorCommands::deleteLine() {
    if (editor_ == nullptr) return;
    const Snapshot s = snapshot();
    apply(s, pm::deleteLine(s.model));
}

void EditorCommands::deleteHtmlTag() {
    if (editor_ == nullptr) return;
    const Snapshot s = snapshot();
    if (const auto change = pm::deleteHtmlTag(s.model)) apply(s, *change);
}

// --- insertion ---

void EditorCommands::paragraph() {
    if (!editing()) return;
    const Snapshot s = snapshot();
    apply(s, insertParagraph(s.model));
}

void EditorCommands::lineBreak() {
    if (!editing()) return;
    const Snapshot s = snapshot();
    apply(s, insertLineBreak(s.model));
}

void EditorCommands::div(DivKind kind) {
    if (!editing()) return;
    const Snapshot s = snapshot();
    apply(s, insertDiv(s.model, kind));
}

void EditorCommands::more() {
    if (!editing()) return;
    const Snapshot s = snapshot();
    apply(s, insertMore(s.model));
}

void EditorCommands::link() {
    if (!editing()) return;
    // The snapshot can wait through the dialog because exec() is modal and keeps the user out of
    // the editor. Cancelling changes nothing.
    const Snapshot s = snapshot();
    LinkDialog dialog(toEditor(s.model.selectedText()), t_.dialogParent);
    applyActiveLanguage(&dialog, ws_);
    if (dialog.exec() != QDialog::Accepted) return;
    apply(s, insertLink(s.model, fromQLine(dialog.eURL->text()), fromEditor(dialog.eDESC->text())));
}

void EditorCommands::insertTag(int n) {
    if (!editing() || n < 0) return;
    // The tag's texts are read from the settings file on each use; the menu entry holds just its
    // index. If reading fails, the post is not touched.
    TagTexts texts;
    if (!guarded(t_.dialogParent,
                 [&] { texts = readTagTexts(IniFile::load(ws_.home.settingsFile()), static_cast<std::size_t>(n)); })) {
        return;
    }
    const Snapshot s = snapshot();
    apply(s, pm::insertTag(s.model, texts.start, texts.end));
}

void EditorCommands::btnIMGClick() {
    if (!editing()) return;
    ImageDialog dialog(ws_, t_.dialogParent);
    if (dialog.exec() != QDialog::Accepted) return;
    const Snapshot s = snapshot();
    apply(s, replaceSelection(s.model, dialog.insertedMarkup()));
}

// --- tags, font ---

void EditorCommands::openTagsDialog() {
    // The dialog reads the tags first: a settings file that cannot be read is reported and no
    // dialog opens, so no list can be edited from nothing and written over the stored one.
    std::unique_ptr<TagsDialog> dialog;
    if (!guarded(t_.dialogParent, [&] { dialog = std::make_unique<TagsDialog>(ws_, t_.dialogParent); })) return;
    if (dialog->exec() == QDialog::Accepted) rebuildTagsMenu(tagMenu(dialog->tags()));
}

void EditorCommands::rebuildTagsMenu() {
    std::vector<TagMenuEntry> entries;
    // If the file cannot be read, entries stays empty and the menu shows just its fixed items.
    guarded(t_.dialogParent, [&] { entries = readTagMenu(IniFile::load(ws_.home.settingsFile())); });
    rebuildTagsMenu(entries);
}

void EditorCommands::rebuildTagsMenu(const std::vector<TagMenuEntry>& entries) {
    if (t_.Tags1 == nullptr) return;
    // The old tag actions are deleted outright so that their shortcuts go too. The clear() below
    // also takes out N7Setup1 and More1, which is why they are added again.
    for (const auto& a : tagActions_) delete a.data();
    tagActions_.clear();
    t_.Tags1->clear();
    if (t_.N7Setup1 != nullptr) t_.Tags1->addAction(t_.N7Setup1);
    t_.Tags1->addSeparator();
    if (t_.More1 != nullptr) t_.Tags1->addAction(t_.More1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* a = new QAction(toQ(entries[i].caption), t_.Tags1);
        a->setObjectName(QStringLiteral("tag%1").arg(i));
        a->setData(static_cast<int>(i));
        if (entries[i].hotKey) a->setShortcut(keySequenceOf(*entries[i].hotKey));
        connect(a, &QAction::triggered, this, [this, n = static_cast<int>(i)] { insertTag(n); });
        t_.Tags1->addAction(a);
        tagActions_ << a;
    }
}

void EditorCommands::applyEditorFont() {
    if (editor_ != nullptr) editor_->setFont(fontOf(ws_.settings.memoOBSAH));
}

void EditorCommands::chooseFont() {
    if (editor_ == nullptr) return;
    QFontDialog dialog(editor_->font(), t_.dialogParent);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QFont font = dialog.selectedFont();
    ws_.settings.memoOBSAH = fontSpecOf(font, ws_.settings.memoOBSAH);
    ws_.app.memoOBSAH = ws_.settings.memoOBSAH;
    editor_->setFont(font);
}

// --- keys ---

QAction* EditorCommands::servedAction(const QKeySequence& key) const {
    // The fixed commands are searched before the tags, so they win when a tag has the same key.
    // Actions without a shortcut are skipped.
    for (QAction* a : {t_.RepeatLine1, t_.DelLine1, t_.DelHTMLtag1, t_.actINS_LINK, t_.More1}) {
        if (a != nullptr && !a->shortcut().isEmpty() && a->shortcut() == key) return a;
    }
    for (const auto& a : tagActions_) {
        if (a && !a->shortcut().isEmpty() && a->shortcut() == key) return a;
    }
    return nullptr;
}

bool EditorCommands::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_ || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // In the editor these keys belong to the commands, before the editor's own bindings (Ctrl+Del
    // deletes a word, Ctrl+Y may redo) and the menu bar's letters (a tag on Alt+B).
    if (QAction* a = servedAction(QKeySequence(key->keyCombination())); a != nullptr && a->isEnabled()) {
        // Accepting ShortcutOverride makes Qt send the key on as a KeyPress instead of firing the
        // shortcut, so the action triggers once, on the KeyPress. A disabled action does not get
        // here, and its key goes on to the handling below.
        event->accept();
        if (event->type() == QEvent::KeyPress) a->trigger();
        return true;
    }
    if (event->type() == QEvent::KeyPress && editor_->isReadOnly()) {
        // A read-only editor ignores these keys; the Edit menu acts on it all the same.
        if (key->matches(QKeySequence::Undo))
            undo();
        else if (key->matches(QKeySequence::Redo))
            redo();
        else if (key->matches(QKeySequence::Cut))
            cut();
        else if (key->matches(QKeySequence::Paste))
            paste();
        else
            return QObject::eventFilter(watched, event);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pm::ui
