/*
 * Shows one template file in a modal window and writes it back, leaving the bytes of untouched
 * text as they were. The bytes read by open() go into saved_, whose editor text fills the widget;
 * save() compares the widget's text with savedText_ to decide whether the stored bytes can be
 * reused or an edit has to be merged into them. saved_ and savedText_ describe one state and are
 * replaced together after a successful write. Closing runs through done(), which stores the
 * placement only if it was read without an error.
 */
#include "templateeditor.h"

#include "guard.h"
#include "htmlhighlighter.h"
#include "language.h"
#include "placement.h"
#include "textconv.h"
#include "widgets.h"

#include "session/templatefiles.h"
#include "session/workspace.h"

#include "base/fileio.h"

#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace pm::ui {

namespace {

struct Submenu {
    const char* title;
    std::initializer_list<const char*> items;
};

// Each item is both the menu caption and the exact text put into the template, so a change of
// spelling here changes what the user inserts.
const Submenu kKeywordMenus[] = {
    {"Keywords for header and footer",
     {"<!-- %CHARSET% -->", "<!-- %ARCHIVE% -->", "<!-- %CATEGORY% -->", "<!-- %CATEGORY_LIST% -->", "<!-- %ITEMS% -->",
      "<!-- %BUILD% -->", "<!-- %BUILD_DATE_TIME% -->", "<!-- %POST_COUNT% -->"}},
    {"Keywords for content",
     {"<!-- %CONTENT_START% -->", "<!-- %DATE% -->",          "<!-- %DATEX% -->",     "<!-- %DAY% -->",
      "<!-- %MONTH% -->",         "<!-- %YEAR% -->",          "<!-- %TIME% -->",      "<!-- %TITLE% -->",
      "<!-- %TITLEX% -->",        "<!-- %CATEGORY% -->",      "<!-- %PEREX% -->",     "<!-- %CONTENT% -->",
      "<!-- %AUTHOR% -->",        "<!-- %AUTHOR_MAIL% -->",   "<!-- %PERMALINK% -->", "<!-- %SEOPERMALINK% -->",
      "<!-- %ANCHOR% -->",        "<!-- %PREVIOUS_POST% -->", "<!-- %NEXT_POST% -->", "<!-- %SEO_ID% -->",
      "<!-- %CONTENT_END% -->"}},
};

// The post editor's font: taken from the post editor itself when it is in the parent window,
// else made from the stored font setting.
QFont postEditorFont(QWidget* parent, const Workspace& ws) {
    // window() climbs to the top-level widget, so the post editor is found even when parent is a
    // button or page deep inside it.
    if (parent != nullptr) {
        if (const auto* memo = parent->window()->findChild<QPlainTextEdit*>(QStringLiteral("memoOBSAH"))) {
            return memo->font();
        }
    }
    const FontSpec& f = ws.settings.memoOBSAH;
    QFont font(toQ(f.name));
    // A size of zero or less is no valid point size, so the font then keeps its default size.
    if (f.size > 0) font.setPointSize(f.size);
    // The style is a set of bits, each tested alone: with Bold and Italic set, the first two calls
    // get true and the last two false.
    font.setBold((f.style & FontSpec::Bold) != 0);
    font.setItalic((f.style & FontSpec::Italic) != 0);
    font.setUnderline((f.style & FontSpec::Underline) != 0);
    font.setStrikeOut((f.style & FontSpec::StrikeOut) != 0);
    return font;
}

}  // namespace

// The by-value arguments are moved into the members, so the body must read saved_ and fileName_
// and not the emptied parameters.
TemplateEditor::TemplateEditor(QWidget* parent, Workspace& ws, std::string fileName, std::string bytes)
    : QDialog(parent), ws_(ws), fileName_(std::move(fileName)), saved_(std::move(bytes)) {
    setObjectName(QStringLiteral("frmIEDITOR"));
    setWindowTitle(QStringLiteral("Internal editor for templates"));
    setModal(true);
    setSizeGripEnabled(true);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // The button's hint repeats its text.
    auto button = [this](const char* name, const QString& text, QStyle::StandardPixmap icon) {
        return toolButton(name, text, text, style()->standardIcon(icon));
    };
    ToolButton3 = button("ToolButton3", QStringLiteral("Insert keywords"), QStyle::SP_FileDialogDetailedView);
    ToolButton4 = button("ToolButton4", QStringLiteral("Save"), QStyle::SP_DialogSaveButton);
    ToolButton1 = button("ToolButton1", QStringLiteral("Close"), QStyle::SP_DialogCloseButton);
    ToolButton4->setShortcut(QKeySequence::Save);
    CheckBox1 = checkBox("CheckBox1", QStringLiteral("Word Wrap"));
    bar->addWidget(ToolButton3);
    bar->addWidget(ToolButton4);
    bar->addWidget(ToolButton1);
    bar->addSeparator();
    bar->addWidget(CheckBox1);

    keywordsMenu = new QMenu(this);
    keywordsMenu->setObjectName(QStringLiteral("PopupMenu1"));
    for (const Submenu& sub : kKeywordMenus) {
        QMenu* m = keywordsMenu->addMenu(QString::fromLatin1(sub.title));
        // The object name is the title without its spaces and with a 1 added: "Keywords for
        // content" becomes "Keywordsforcontent1".
        m->setObjectName(QString::fromLatin1(sub.title).remove(QLatin1Char(' ')) + QStringLiteral("1"));
        for (const char* item : sub.items) {
            const QString caption = QString::fromLatin1(item);
            // The caption is captured by value because it ends with each turn of the loop.
            // PlusMemo1 is reached through this at the time of the click, since it is created only
            // further down. Selected text is replaced by the placeholder.
            connect(m->addAction(caption), &QAction::triggered, this,
                    [this, caption] { PlusMemo1->insertPlainText(caption); });
        }
    }
    ToolButton3->setMenu(keywordsMenu);
    // A press opens the menu at once; the button has no action of its own.
    ToolButton3->setPopupMode(QToolButton::InstantPopup);

    PlusMemo1 = new QPlainTextEdit(this);
    PlusMemo1->setObjectName(QStringLiteral("PlusMemo1"));
    PlusMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    PlusMemo1->setFont(postEditorFont(parent, ws));
    new HtmlHighlighter(PlusMemo1->document());
    PlusMemo1->setPlainText(toQ(saved_.editorText()));
    // Read back from the widget and not taken from saved_, so that save() compares two texts
    // produced in the same way. Anything the editor changes while loading then does not count as
    // an edit.
    savedText_ = editorText();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(bar);
    v->addWidget(PlusMemo1, 1);

    connect(CheckBox1, &QCheckBox::toggled, this,
            [this](bool on) { PlusMemo1->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); });
    connect(ToolButton4, &QToolButton::clicked, this, [this] { save(); });
    // reject() ends in done(), so this button stores the placement too.
    connect(ToolButton1, &QToolButton::clicked, this, [this] { reject(); });

    resize(720, 520);
    // A settings file that cannot be read is reported; the window opens where the system puts
    // it, and its placement is then not written back over that file.
    placementRead_ = guarded(this, [this] { restorePlacement(); });
    // Comes last, when the widgets and menus to be translated exist and have their names.
    applyActiveLanguage(this, ws_);
}

std::unique_ptr<TemplateEditor> TemplateEditor::open(QWidget* parent, Workspace& ws, const std::string& fileName) {
    std::string bytes = readTextFile(fileName);
    // The constructor is private, which std::make_unique could not call, hence the plain new.
    return std::unique_ptr<TemplateEditor>(new TemplateEditor(parent, ws, fileName, std::move(bytes)));
}

bool TemplateEditor::save() {
    const QString text = editorText();
    // Only what was edited changes: text as it was loaded or last saved goes back as those very
    // bytes, and after an edit every line left as it was keeps its bytes and its line break,
    // whatever characters the editor could not show exactly.
    const std::string bytes =
        text == savedText_ ? saved_.bytes()
                           : saved_.afterEdit(fromQ(text), [](std::string_view line) { return fromQ(toQ(line)); });
    // The file is written even when nothing was edited. On failure the function returns before
    // saved_ and savedText_ change, so the next save still compares with the last good state.
    if (!guarded(this, [&] { writeFile(fileName_, bytes, WriteOptions{.durable = true}); })) return false;
    // These two move on together; with only one updated, the next save would match the text
    // against bytes that do not belong to it.
    saved_ = TemplateText(bytes);
    savedText_ = text;
    return true;
}

QString TemplateEditor::editorText() const {
    // The raw text: toPlainText() would turn no-break spaces (a Windows-1250 character) into
    // spaces.
    QString text = PlusMemo1->document()->toRawText();
    for (QChar& c : text) {
        // The raw text separates blocks with U+2029 and breaks inside a block with U+2028; both
        // become a plain line feed, one character for one.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
    }
    return text;
}

void TemplateEditor::done(int result) {
    // The result is not used: a placement that cannot be written is reported, and the window
    // closes all the same.
    if (placementRead_) guarded(this, [&] { storePlacement(); });
    QDialog::done(result);
}

void TemplateEditor::restorePlacement() { applyPlacement(*this, readTemplateEditorPlacement(ws_), true); }

void TemplateEditor::storePlacement() { writeTemplateEditorPlacement(ws_, placementOf(*this)); }

void openTemplateFile(QWidget* parent, Workspace& ws, const std::string& fileName) {
    // The inner call goes to the overload that takes a callback, and the lambda is its way to show
    // the internal editor. An error thrown by TemplateEditor::open() passes up through that call
    // to guarded().
    guarded(parent, [&] {
        openTemplateFile(ws, fileName, [&](const std::string& name) {
            const std::unique_ptr<TemplateEditor> editor = TemplateEditor::open(parent, ws, name);
            // exec() blocks until the window is closed, so the editor outlives its use and is
            // destroyed right after it.
            editor->exec();
        });
    });
}

}  // namespace pm::ui
