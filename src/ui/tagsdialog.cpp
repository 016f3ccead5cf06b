/*
 * Edits the list of tags, each with a description, a hot key, a start and an end text, and holds
 * the hot key field used for it. The tags live in parallel lists in which one index, equal to the
 * row in the list widget, stands for one tag, so adding and deleting must change widget and lists
 * together. Text changes go into the lists at once, while a hot key waits until its field is left,
 * the selection changes or the dialog ends. The loading flag keeps the program's own filling of
 * the fields from counting as edits. Closing writes tags and window placement to the settings
 * file.
 */
#include "tagsdialog.h"

#include "editorcommands.h"
#include "guard.h"
#include "language.h"
#include "placement.h"
#include "textconv.h"
#include "widgets.h"

#include "session/workspace.h"

#include "project/storage.h"

#include "base/errors.h"
#include "base/inifile.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace pm::ui {

namespace {

// The window's placement is read from and written to this section, so both sides must use the same
// name.
constexpr std::string_view kShortCutsSection = "ShortCuts";

// Searched in both directions, by name and by key, so each name and each key may stand here only
// once.
constexpr std::array<std::pair<Qt::Key, std::string_view>, 15> kNamedKeys = {{
    {Qt::Key_Backspace, "BkSp"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Escape, "Esc"},
    {Qt::Key_Return, "Enter"},
    {Qt::Key_Space, "Space"},
    {Qt::Key_PageUp, "PgUp"},
    {Qt::Key_PageDown, "PgDn"},
    {Qt::Key_End, "End"},
    {Qt::Key_Home, "Home"},
    {Qt::Key_Left, "Left"},
    {Qt::Key_Up, "Up"},
    {Qt::Key_Right, "Right"},
    {Qt::Key_Down, "Down"},
    {Qt::Key_Insert, "Ins"},
    {Qt::Key_Delete, "Del"},
}};

// The match is exact and case counts: "A" is a key, "a" is not. Names of one character are settled
// first, so "F" is the letter and only longer names can be function keys.
std::optional<Qt::Key> qtKeyOf(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z') return static_cast<Qt::Key>(Qt::Key_A + (c - 'A'));
        if (c >= '0' && c <= '9') return static_cast<Qt::Key>(Qt::Key_0 + (c - '0'));
        return std::nullopt;
    }
    for (const auto& [key, text] : kNamedKeys) {
        if (text == name) return key;
    }
    if (name.size() > 1 && name[0] == 'F') {
        // Text that is no number gives 0 and fails the range check. "F12" gives 12 and so Key_F1 +
        // 11, which is Key_F12; "F25" is refused.
        const int n = toIntOr(name.substr(1), 0);
        if (n >= 1 && n <= 24) return static_cast<Qt::Key>(Qt::Key_F1 + (n - 1));
    }
    return std::nullopt;
}

}  // namespace

// A key name that is not known gives an empty sequence, which triggers nothing, even if modifiers
// are set.
QKeySequence keySequenceOf(const HotKey& key) {
    const auto k = qtKeyOf(key.key);
    if (!k) return {};
    Qt::KeyboardModifiers m;
    if (key.shift) m |= Qt::ShiftModifier;
    if (key.ctrl) m |= Qt::ControlModifier;
    if (key.alt) m |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(m, *k));
}

// The reverse of qtKeyOf. A key outside the known set gives nothing, among them Shift, Ctrl and
// Alt pressed on their own.
std::optional<HotKey> hotKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    HotKey h;
    h.shift = modifiers.testFlag(Qt::ShiftModifier);
    h.ctrl = modifiers.testFlag(Qt::ControlModifier);
    h.alt = modifiers.testFlag(Qt::AltModifier);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        h.key = std::string(1, static_cast<char>('A' + (qtKey - Qt::Key_A)));
    } else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        h.key = std::string(1, static_cast<char>('0' + (qtKey - Qt::Key_0)));
    } else if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        // The offset counts from 0 and the name from 1: Key_F5 lies 4 above Key_F1 and becomes
        // "F5".
        h.key = "F" + std::to_string(qtKey - Qt::Key_F1 + 1);
    } else if (qtKey == Qt::Key_Enter) {
        // The Enter of the number pad has a key code of its own but shares the name with Return,
        // so it comes back from qtKeyOf as Key_Return.
        h.key = "Enter";
    } else {
        for (const auto& [key, text] : kNamedKeys) {
            if (key == qtKey) h.key = std::string(text);
        }
    }
    if (h.key.empty()) return std::nullopt;
    return h;
}

HotKeyEdit::HotKeyEdit(QWidget* parent) : QLineEdit(parent) {
    setClearButtonEnabled(true);
    // No menu and no drops, so no other text can be pasted in with the mouse.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // Typing is caught below; only the clear button edits the text itself.
    connect(this, &QLineEdit::textEdited, this, [this] { emit hotKeyEdited(); });
}

void HotKeyEdit::setHotKey(const std::optional<HotKey>& key) { setText(key ? toQ(pm::hotKeyText(*key)) : QString()); }

// The text is parsed and written out again, so the caller gets the standard spelling, or an empty
// string when the field is empty or holds no hot key.
std::string HotKeyEdit::hotKeyText() const {
    const auto k = parseHotKey(fromQLine(text()));
    return k ? pm::hotKeyText(*k) : std::string();
}

namespace {

// Leaves out other flags, such as the one Qt sets for keys of the number pad, which would spoil
// the comparison with NoModifier.
Qt::KeyboardModifiers hotKeyModifiers(const QKeyEvent* event) {
    return event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// Esc and Enter alone close the dialog.
bool staysWithTheDialog(const QKeyEvent* event) {
    // Shift is disregarded, so Shift+Enter stays with the dialog as well, while Ctrl+Enter or
    // Alt+Esc can be a hot key.
    const int key = event->key();
    return (hotKeyModifiers(event) & ~Qt::ShiftModifier) == Qt::NoModifier &&
           (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter);
}

}  // namespace

bool HotKeyEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Every combination that can be a hot key is typed into the field, not run: Alt+K would
        // otherwise press "O&K".
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!staysWithTheDialog(key) && hotKeyOf(key->key(), hotKeyModifiers(key))) {
            // Accepting the override makes Qt deliver the combination as an ordinary key press,
            // which keyPressEvent then turns into text.
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void HotKeyEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers m = hotKeyModifiers(event);
    const int key = event->key();
    if (staysWithTheDialog(event)) {
        // An ignored key goes on to the parent, where the dialog handles Esc and Enter.
        event->ignore();
        return;
    }
    // Taken even when it makes no hot key, and never handed to QLineEdit, so stray characters
    // cannot get into the field.
    event->accept();
    if (const auto h = hotKeyOf(key, m)) {
        setText(toQ(pm::hotKeyText(withHotKeyModifier(*h))));
        // setText does not emit textEdited, so the edit has to be announced here.
        emit hotKeyEdited();
    }
}

void HotKeyEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    emit left();
}

// Fills the widgets before connecting them, so that no handler runs during the set-up.
TagsDialog::TagsDialog(Workspace& ws, QWidget* parent) : QDialog(parent), ws_(ws) {
    setObjectName(QStringLiteral("frmZKRATKY"));
    setWindowTitle(QStringLiteral("Tags"));

    lstZNACKY = new QListWidget;
    lstZNACKY->setObjectName(QStringLiteral("lstZNACKY"));
    RxSpeedButton1 = toolButton("RxSpeedButton1", QStringLiteral("+"), QStringLiteral("Add tag"));
    RxSpeedButton2 = toolButton("RxSpeedButton2", QStringLiteral("-"), QStringLiteral("Delete tag"));
    Edit1 = lineEdit("Edit1");
    HotKey2 = new HotKeyEdit;
    HotKey2->setObjectName(QStringLiteral("HotKey2"));
    HotKey2->setHotKey(HotKey{false, false, true, "A"});
    memoSTART = new QPlainTextEdit;
    memoSTART->setObjectName(QStringLiteral("memoSTART"));
    memoEND = new QPlainTextEdit;
    memoEND->setObjectName(QStringLiteral("memoEND"));
    for (QPlainTextEdit* m : {memoSTART, memoEND}) {
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab leaves the memo for the next field; a tab character cannot be typed into it.
        m->setTabChangesFocus(true);
    }
    Button1 = new QPushButton(QStringLiteral("O&K"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"));
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* left = new QVBoxLayout;
    left->addWidget(caption("Label1", QStringLiteral("List"), lstZNACKY));
    left->addWidget(lstZNACKY, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(RxSpeedButton1);
    listButtons->addWidget(RxSpeedButton2);
    listButtons->addStretch(1);
    left->addLayout(listButtons);
    auto* right = new QGridLayout;
    right->addWidget(caption("Label2", QStringLiteral("Description:"), Edit1), 0, 0);
    right->addWidget(Edit1, 0, 1);
    right->addWidget(caption("Label3", QStringLiteral("Hotkey:"), HotKey2), 1, 0);
    right->addWidget(HotKey2, 1, 1);
    right->addWidget(caption("Label4", QStringLiteral("Start tag:"), memoSTART), 2, 0, Qt::AlignTop);
    right->addWidget(memoSTART, 2, 1);
    right->addWidget(caption("Label5", QStringLiteral("End tag:"), memoEND), 3, 0, Qt::AlignTop);
    right->addWidget(memoEND, 3, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(buttons);
    resize(560, 360);

    // Opening: the lists and the placement from postmill.ini.
    const IniFile ini = IniFile::load(ws_.home.settingsFile());
    tags_ = readTags(ini);
    // Done before the rows are added, because the other methods use a row number as the index into
    // every tag list.
    alignTagLists(tags_);
    for (const auto& d : tags_.descriptions) lstZNACKY->addItem(toQ(d));
    // The placement for the screen is the starting value, over which the stored one is read;
    // applying it comes last.
    WindowPlacement p = placementForScreenOf(*this);
    storage::readPlacement(ini, kShortCutsSection, p);
    applyPlacement(*this, p);
    // Nothing is selected yet, so there is no tag the fields could write to.
    setFieldsEnabled(false);
    applyActiveLanguage(this, ws_);

    connect(lstZNACKY, &QListWidget::currentRowChanged, this, &TagsDialog::select);
    connect(RxSpeedButton1, &QToolButton::clicked, this, &TagsDialog::addClicked);
    connect(RxSpeedButton2, &QToolButton::clicked, this, &TagsDialog::deleteClicked);
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        const auto i = selected();
        // textChanged fires for setText too, so the flag has to tell select() filling the field
        // from the user typing.
        if (loading_ || !i) return;
        setTagDescription(tags_, *i, fromQLine(text));
        // Keeps the row in the list in step with the description while it is typed.
        lstZNACKY->item(static_cast<int>(*i))->setText(text);
    });
    // Only notes the change; commitHotKey() stores it later, so half-finished choices do not reach
    // the tags.
    connect(HotKey2, &HotKeyEdit::hotKeyEdited, this, [this] { hotKeyEdited_ = !loading_; });
    connect(HotKey2, &HotKeyEdit::left, this, &TagsDialog::commitHotKey);
    connect(memoSTART, &QPlainTextEdit::textChanged, this, [this] {
        const auto i = selected();
        if (!loading_ && i) setTagStart(tags_, *i, fromEditor(memoSTART->toPlainText()));
    });
    connect(memoEND, &QPlainTextEdit::textChanged, this, [this] {
        const auto i = selected();
        if (!loading_ && i) setTagEnd(tags_, *i, fromEditor(memoEND->toPlainText()));
    });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

// The index is checked against the list each time, so callers can use it directly.
std::optional<std::size_t> TagsDialog::selected() const {
    if (current_ && *current_ < tags_.descriptions.size()) return current_;
    return std::nullopt;
}

void TagsDialog::setFieldsEnabled(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(HotKey2), static_cast<QWidget*>(memoSTART),
                       static_cast<QWidget*>(memoEND)}) {
        w->setEnabled(on);
    }
}

void TagsDialog::commitHotKey() {
    // The hot key counts when the field is left; the entry it belongs to is the one selected then.
    if (!hotKeyEdited_) return;
    // Cleared first and in any case, so an edit without a selected tag is dropped and not given to
    // the next one chosen.
    hotKeyEdited_ = false;
    if (const auto i = selected()) setTagHotKey(tags_, *i, HotKey2->hotKeyText());
}

void TagsDialog::select(int row) {
    // Must come before current_ changes: a pending hot key belongs to the tag being left, and
    // would otherwise land on the new one.
    commitHotKey();
    // Row -1 means that no row is current any more.
    if (row < 0 || static_cast<std::size_t>(row) >= tags_.descriptions.size()) {
        current_.reset();
        setFieldsEnabled(false);
        return;
    }
    const auto i = static_cast<std::size_t>(row);
    current_ = i;
    // From here to the reset the setters below fire the change handlers, which would write the
    // decoded text straight back into the tags.
    loading_ = true;
    setFieldsEnabled(true);
    Edit1->setText(toQ(tags_.descriptions[i]));
    HotKey2->setHotKey(parseHotKey(tags_.hotKeys[i]));
    // The stored form is decoded for the memo; the way back is through setTagStart and setTagEnd,
    // which are given the plain text.
    memoSTART->setPlainText(toEditor(decodeTagText(tags_.starts[i])));
    memoEND->setPlainText(toEditor(decodeTagText(tags_.ends[i])));
    hotKeyEdited_ = false;
    loading_ = false;
    Edit1->setFocus();
}

void TagsDialog::addClicked() {
    commitHotKey();
    addTag(tags_);
    // Keeps select() from running while the row is added. The new tag goes to the end of both
    // lists, so the existing indexes and the selection stay valid.
    const QSignalBlocker b(lstZNACKY);
    lstZNACKY->addItem(toQ(tags_.descriptions.back()));
}

void TagsDialog::deleteClicked() {
    // The pending hot key is settled while the index still names the same tag; afterwards the flag
    // is clear and cannot touch the tag that moves up.
    commitHotKey();
    const auto i = selected();
    if (!i) return;
    deleteTag(tags_, *i);
    // After the deletion the same index stands for the following tag: with tag 2 of 5 gone, the
    // former 3 is now 2. Resetting it keeps edits away from that one.
    current_.reset();
    // The clearing below would otherwise be taken as edits.
    loading_ = true;
    Edit1->clear();
    memoSTART->clear();
    memoEND->clear();
    {
        // Taking out the current row makes a neighbour current, and select() would load it;
        // signals stay off until no row is current.
        const QSignalBlocker b(lstZNACKY);
        // takeItem gives the item over to the caller, so it has to be deleted here.
        delete lstZNACKY->takeItem(static_cast<int>(*i));
        lstZNACKY->setCurrentRow(-1);
    }
    loading_ = false;
    setFieldsEnabled(false);
}

void TagsDialog::store() {
    const WindowPlacement p = placementOf(*this);
    // Loaded afresh, so entries other than the tags and the placement are kept as they stand in
    // the file now, not as they were when the dialog opened.
    IniFile ini = IniFile::load(ws_.home.settingsFile());
    writeTags(ini, tags_);
    storage::writePlacement(ini, kShortCutsSection, p);
    ini.saveOrReport();
}

// Both accept() and reject() arrive here, so the tags and the placement are written for either
// result.
void TagsDialog::done(int result) {
    // Closing by Enter need not take the focus from the hot key field first, so a pending edit is
    // stored here before the tags are written.
    commitHotKey();
    // A file that cannot be written is reported; the dialog closes all the same, and "O&K" still
    // rebuilds the menu from what was edited.
    guarded(this, [this] { store(); });
    QDialog::done(result);
}

}  // namespace pm::ui
