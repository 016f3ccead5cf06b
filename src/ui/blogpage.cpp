/*
 * Shows the posts as a tree of months beside the fields and the text editor of one post, and keeps
 * these widgets in step with the session in Workspace. User input goes from a widget's signal into
 * the session; the way back is showFields for the contents, applyLook for what may be edited and
 * fillTree for the tree. While loading_ is set, the handlers that check it ignore the signals a
 * refill causes. It is a plain flag and not a count, so fillTree, selectNode and showFields must
 * not be nested: the inner one would clear it too early. The post's text is the exception to the
 * copying: the session fetches it from the editor through an attached source.
 */
#include "blogpage.h"

#include "editorcommands.h"
#include "editorspelling.h"
#include "guard.h"
#include "textconv.h"
#include "widgets.h"

#include "session/workspace.h"

#include "posts/editor.h"
#include "posts/postcatalog.h"
#include "posts/postrecord.h"

#include "base/datetime.h"
#include "base/errors.h"
#include "base/paths.h"

#include <QDate>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pm::ui {

namespace {

// Read-only fields take the window's colours, editable ones black on white. Only Base and Text are
// replaced, so the Window colours read here stay as they were and the call can be repeated in
// either direction.
void setGreyed(QWidget* w, bool readOnly) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, readOnly ? w->palette().color(QPalette::Window) : QColor(Qt::white));
    p.setColor(QPalette::Text, readOnly ? w->palette().color(QPalette::WindowText) : QColor(Qt::black));
    w->setPalette(p);
}

}  // namespace

// Creates the widgets first, then connects them, then applies the session's state. The contents
// are not filled in here: that is left to showFields and refreshTree.
BlogPage::BlogPage(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("tabBLOG"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("pnlLEVY"));
    // Neither pane can be dragged shut, which fits showFields, where a stored width of 0 means
    // that there is none to restore.
    split->setChildrenCollapsible(false);
    pnlLEVY = split;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(split);

    // The post list: the filter above the tree.
    auto* left = new QWidget;
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    edtFILTER = lineEdit("edtFILTER");
    edtFILTER->setClearButtonEnabled(true);
    edtFILTER->setToolTip(QStringLiteral("Show only the posts whose title, category or text holds these words"));
    // The key handling for this field and for the tree is in eventFilter, which sees their events
    // before they do.
    edtFILTER->installEventFilter(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(caption("lbl_edtFILTER", QStringLiteral("Fi&lter:"), edtFILTER));
    filterRow->addWidget(edtFILTER, 1);
    lv->addLayout(filterRow);
    tvPOSTS = new QTreeWidget;
    tvPOSTS->setObjectName(QStringLiteral("tvPOSTS"));
    tvPOSTS->setHeaderHidden(true);
    tvPOSTS->setUniformRowHeights(true);
    tvPOSTS->setMinimumWidth(120);
    tvPOSTS->installEventFilter(this);
    lv->addWidget(tvPOSTS, 1);
    split->addWidget(left);

    auto* right = new QWidget;
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);

    // The header fields: dates keep the width their digits need, texts share what is left.
    DateEdit1 = lineEdit("DateEdit1");
    // Digits only, with the points fixed. A date not filled in completely still reaches the
    // session as text, so whoever reads it must expect one that does not parse.
    DateEdit1->setInputMask(QStringLiteral("99.99.9999;_"));
    timeedit1 = lineEdit("timeedit1");
    timeedit1->setInputMask(QStringLiteral("99:99:99;_"));
    const QFontMetrics fm(DateEdit1->font());
    const int padding = 2 * fm.averageCharWidth() + 12;  // frame, margins and the caret
    // Measured with eights, as a wide digit, in the field's own font. With an average character of
    // 7 pixels the padding is 2 * 7 + 12 = 26.
    DateEdit1->setFixedWidth(fm.horizontalAdvance(QStringLiteral("88.88.8888")) + padding);
    timeedit1->setFixedWidth(fm.horizontalAdvance(QStringLiteral("88:88:88")) + padding);
    btnDATE = toolButton("btnDATE", QString(), QStringLiteral("Choose the date in a calendar"));
    btnDATE->setArrowType(Qt::DownArrow);
    chkPUBLISH = checkBox("chkPUBLISH", QStringLiteral("publish"));
    chkPUBLISH->setChecked(true);
    cmbCATEGORY = new QComboBox;
    cmbCATEGORY->setObjectName(QStringLiteral("cmbCATEGORY"));
    cmbCATEGORY->setEditable(true);
    // A category typed by hand stays in the edit line and is not added to the list. The width
    // follows the minimum of 8 characters and not the longest category, so a long name cannot push
    // the other fields aside.
    cmbCATEGORY->setInsertPolicy(QComboBox::NoInsert);
    cmbCATEGORY->setMinimumContentsLength(8);
    cmbCATEGORY->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    edtNADPIS = lineEdit("edtNADPIS");
    btnCLOSEPOST = toolButton("btnCLOSEPOST", QStringLiteral("x"), QStringLiteral("Close post without saving"));
    edtSEO = lineEdit("edtSEO");
    btnEDITSEO = toolButton("btnEDITSEO", QStringLiteral("Edit"), QStringLiteral("Edit SEO"));

    auto* head = new QGridLayout;
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(2);
    dateRow->addWidget(DateEdit1);
    dateRow->addWidget(btnDATE);
    dateRow->addSpacing(12);
    dateRow->addWidget(caption("lbl_timeedit1", QStringLiteral("Ti&me:"), timeedit1));
    dateRow->addSpacing(4);
    dateRow->addWidget(timeedit1);
    dateRow->addSpacing(12);
    dateRow->addWidget(chkPUBLISH);
    dateRow->addStretch(1);
    chkAUTOSAVE = checkBox("chkAUTOSAVE", QStringLiteral("Autosave"));
    edtAUTOSAVE = lineEdit("edtAUTOSAVE");
    edtAUTOSAVE->setFixedWidth(fm.horizontalAdvance(QStringLiteral("8888")) + padding);
    lblAUTOSAVEMIN = new QLabel(QStringLiteral("min"));
    lblAUTOSAVEMIN->setObjectName(QStringLiteral("lblAUTOSAVEMIN"));
    dateRow->addWidget(chkAUTOSAVE);
    dateRow->addSpacing(4);
    dateRow->addWidget(edtAUTOSAVE);
    dateRow->addWidget(lblAUTOSAVEMIN);
    head->addWidget(caption("lbl_DateEdit1", QStringLiteral("&Date:"), DateEdit1), 0, 0);
    head->addLayout(dateRow, 0, 1, 1, 4);
    head->addWidget(caption("lbl_edtNADPIS", QStringLiteral("&Title:"), edtNADPIS), 1, 0);
    head->addWidget(edtNADPIS, 1, 1, 1, 3);
    head->addWidget(btnCLOSEPOST, 1, 4);
    head->addWidget(caption("lbl_cmbCATEGORY", QStringLiteral("&Category:"), cmbCATEGORY), 2, 0);
    head->addWidget(cmbCATEGORY, 2, 1);
    head->addWidget(caption("lbl_edtSEO", QStringLiteral("SEO:"), edtSEO), 2, 2);
    head->addWidget(edtSEO, 2, 3);
    head->addWidget(btnEDITSEO, 2, 4);
    rv->addLayout(head);

    // The date picker: a calendar that drops from the date field and writes the same text.
    calendarPopup = new QWidget(this, Qt::Popup);
    calendarPopup->setObjectName(QStringLiteral("popCALENDAR"));
    calDATE = new QCalendarWidget(calendarPopup);
    calDATE->setObjectName(QStringLiteral("calDATE"));
    calDATE->setGridVisible(true);
    auto* cv = new QVBoxLayout(calendarPopup);
    cv->setContentsMargins(1, 1, 1, 1);
    cv->addWidget(calDATE);

    tbEDITOR = new QToolBar;
    tbEDITOR->setObjectName(QStringLiteral("tbEDITOR"));
    tbEDITOR->setIconSize(QSize(16, 16));
    ToolButton12 = toolButton("ToolButton12", QStringLiteral("<p>"), QStringLiteral("Paragraph"));
    ToolButton9 = toolButton("ToolButton9", QStringLiteral("<br />"), QStringLiteral("Line break"));
    ToolButton14 = toolButton("ToolButton14", QStringLiteral("<div>"), QStringLiteral("Division"));
    btnLINK = toolButton("btnLINK", QStringLiteral("Link"), QStringLiteral("Create link from URL and description"));
    btnIMG = toolButton("btnIMG", QStringLiteral("Image"), QStringLiteral("Insert image"));
    btnPREVIEW = toolButton("btnPREVIEW", QStringLiteral("Preview"), QStringLiteral("Preview in template"));
    btnVIEWCOMMENTS = toolButton("btnVIEWCOMMENTS", QStringLiteral("Comments"), QStringLiteral("View comments"));
    btnNOFTP = toolButton("btnNOFTP", QStringLiteral("Disconnect"), QStringLiteral("Disconnect"));
    btnNOFTP->setVisible(false);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(160);
    for (QToolButton* b : {ToolButton12, ToolButton9, ToolButton14, btnLINK, btnIMG, btnPREVIEW, btnVIEWCOMMENTS}) {
        tbEDITOR->addWidget(b);
    }
    // Inside a toolbar a widget is shown or hidden through the action that addWidget returns;
    // setVisible on the widget alone is not enough.
    tbEDITOR->addWidget(ProgressBar1)->setVisible(false);
    tbEDITOR->addWidget(btnNOFTP)->setVisible(false);
    actWORDWRAP = new QAction(QStringLiteral("&Word wrap"), this);
    actWORDWRAP->setObjectName(QStringLiteral("actWORDWRAP"));
    actWORDWRAP->setCheckable(true);
    actWORDWRAP->setChecked(ws_.app.actWORDWRAP);
    actWORDWRAP->setToolTip(QStringLiteral("Wrap long lines in the editor"));
    actWORDWRAP->setStatusTip(actWORDWRAP->toolTip());
    tbEDITOR->addSeparator();
    tbEDITOR->addAction(actWORDWRAP);
    rv->addWidget(tbEDITOR);

    memoOBSAH = new QPlainTextEdit;
    memoOBSAH->setObjectName(QStringLiteral("memoOBSAH"));
    memoOBSAH->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Says only where a wrapped line may break: between words, or inside a word too long for the
    // line. Whether lines wrap is decided by the line wrap mode in applyWordWrap.
    memoOBSAH->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    spelling = new EditorSpelling(ws_, memoOBSAH);
    rv->addWidget(memoOBSAH, 1);
    // Needs both the action and the editor, so it comes after the two are created.
    applyWordWrap();

    auto* foot = new QGridLayout;
    foot->setColumnStretch(1, 1);
    foot->setColumnStretch(3, 1);
    edtPOSTKEYWORDS = lineEdit("edtPOSTKEYWORDS");
    edtFINDKEYWORDS = lineEdit("edtFINDKEYWORDS");
    edtAUTHORPOST = lineEdit("edtAUTHORPOST");
    edtEMAILPOST = lineEdit("edtEMAILPOST");
    foot->addWidget(caption("lbl_edtPOSTKEYWORDS", QStringLiteral("Keywords:"), edtPOSTKEYWORDS), 0, 0);
    foot->addWidget(edtPOSTKEYWORDS, 0, 1);
    foot->addWidget(caption("lbl_edtFINDKEYWORDS", QStringLiteral("Findkeywords:"), edtFINDKEYWORDS), 0, 2);
    foot->addWidget(edtFINDKEYWORDS, 0, 3);
    foot->addWidget(caption("lbl_edtAUTHORPOST", QStringLiteral("&Author:"), edtAUTHORPOST), 1, 0);
    foot->addWidget(edtAUTHORPOST, 1, 1);
    foot->addWidget(caption("lbl_edtEMAILPOST", QStringLiteral("&E-mail:"), edtEMAILPOST), 1, 2);
    foot->addWidget(edtEMAILPOST, 1, 3);
    rv->addLayout(foot);
    split->addWidget(right);
    // Extra width goes to the post's side when the window grows, and the list keeps its size.
    split->setStretchFactor(1, 1);
    split->setSizes({161, 800});

    // Stores the width of the list, the first of the splitter's two sizes; showFields puts it
    // back.
    connect(split, &QSplitter::splitterMoved, this, [this] {
        if (!loading_) ws_.settings.pnlLEVY = pnlLEVY->sizes().value(0);
    });

    // Created stopped. applyLook starts and stops it from the session's autosave state.
    autosaveTimer = new QTimer(this);
    autosaveTimer->setObjectName(QStringLiteral("tmrAUTOSAVE"));
    connect(autosaveTimer, &QTimer::timeout, this, [this] { guarded(this, [this] { autosave(ws_); }); });

    // Connected only after the starting values above were set, so building the page writes none of
    // them back to the session.
    connectFields();
    applyLook();
    // The post's text stays in the editor while it is typed; the session copies it when it is read.
    ws_.editor.attachBody(BodySource{[this] { return fromEditor(memoOBSAH->toPlainText()); },
                                     [this] { return memoOBSAH->document()->isEmpty(); }});
}

// The attached functions hold this page and its editor, while the workspace is only referenced and
// lives on. They are taken away here, while the editor still exists: child widgets are deleted
// later, by the base class.
BlogPage::~BlogPage() { ws_.editor.attachBody({}); }

void BlogPage::connectFields() {
    // Ties a line edit to one string of the session's fields. The new text is stored before the
    // optional after function runs, so that function works with the current value. The SEO text is
    // then read back from the session, with signals blocked so that its own handler does not store
    // it again.
    auto line = [this](QLineEdit* e, std::string EditorFields::*m, void (*after)(PostsWorkspace&) = nullptr) {
        connect(e, &QLineEdit::textChanged, this, [this, e, m, after] {
            if (loading_) return;
            ws_.editor.fields.*m = fromQLine(e->text());
            if (after != nullptr) {
                after(ws_);
                const QSignalBlocker b(edtSEO);
                edtSEO->setText(toQPost(ws_.editor.fields.seo));
            }
        });
    };
    line(DateEdit1, &EditorFields::date);
    line(timeedit1, &EditorFields::time);
    line(edtNADPIS, &EditorFields::title, &titleChanged);
    line(edtSEO, &EditorFields::seo);
    line(edtPOSTKEYWORDS, &EditorFields::keywords, &keywordsChanged);
    line(edtFINDKEYWORDS, &EditorFields::findKeywords, &keywordsChanged);
    line(edtAUTHORPOST, &EditorFields::author);
    line(edtEMAILPOST, &EditorFields::email);
    // This signal covers both a category picked from the list and one being typed.
    connect(cmbCATEGORY, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!loading_) ws_.editor.fields.category = fromQLine(t);
    });
    connect(chkPUBLISH, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) ws_.editor.fields.publish = on;
    });
    connect(memoOBSAH, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_) return;
        // The session is told of the edit before bodyChanged looks at it. modeChanged goes out
        // only when bodyChanged flips saveEnabled, so ordinary typing does not make the listeners
        // update on each key.
        ws_.editor.bodyEdited();
        const bool before = ws_.editor.saveEnabled;
        bodyChanged(ws_);
        if (before != ws_.editor.saveEnabled) emit modeChanged();
    });
    connect(btnEDITSEO, &QToolButton::clicked, this, [this] {
        toggleSeoLock(ws_);
        applyLook();
    });
    connect(chkAUTOSAVE, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        const bool ok = guarded(this, [&] { setAutosave(ws_, on); });
        // Autosave could not be switched: the tick and the stored setting are both put back to
        // off. Signals are blocked because clearing the tick would otherwise run this handler
        // again.
        if (!ok) {
            const QSignalBlocker b(chkAUTOSAVE);
            chkAUTOSAVE->setChecked(false);
            ws_.app.chkAUTOSAVE = false;
        }
        applyLook();
    });
    // textEdited reports typing only, not setText, so showFields can fill the field without a
    // check of loading_ here.
    connect(edtAUTOSAVE, &QLineEdit::textEdited, this,
            [this](const QString& t) { ws_.app.edtAUTOSAVE = fromQLine(t); });
    // The selection, not the current item: a mouse press makes an item current before it
    // selects it, and the post shown must be the one that ends up selected.
    connect(tvPOSTS, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!loading_ && !ws_.editor.editing()) showSelected();
    });
    connect(tvPOSTS, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && isPostNode(fromQ(item->data(0, kKeyRole).toString()))) emit editRequested();
    });
    connect(edtFILTER, &QLineEdit::textChanged, this, [this] {
        // The order matters: the field already holds the new filter, while filterText_ still names
        // the one the tree was built with. Typing "a" into an empty filter records the open
        // months; going on to "ab" records nothing, so emptying the field brings back the months
        // open at the start.
        rememberExpanded();
        fillTree();
        const std::string& shown = ws_.editor.shownPost;
        if (ws_.editor.editing()) return;
        if (!shown.empty() && itemOf(toQ(shown)) == nullptr) {
            // The filter hid the post: the fields show nothing rather than a post not in the list.
            showNothing(ws_);
            showFields();
            emit modeChanged();
        } else if (!shown.empty()) {
            // The refill dropped the selection. The fields already show this post, so only its row
            // is selected again.
            selectNode(shown);
        }
    });
    connect(btnDATE, &QToolButton::clicked, this, &BlogPage::openCalendar);
    auto pick = [this](QDate date) {
        calendarPopup->hide();
        // The same form as the input mask. setText raises textChanged, which carries the date into
        // the session as if it had been typed.
        DateEdit1->setText(date.toString(QStringLiteral("dd.MM.yyyy")));
        DateEdit1->setFocus();
    };
    // clicked comes from the mouse, activated from Enter or a double click. Both may arrive for
    // one choice, which only writes the same date twice.
    connect(calDATE, &QCalendarWidget::clicked, this, pick);
    connect(calDATE, &QCalendarWidget::activated, this, pick);
    // This handler does not look at loading_, so code that sets the action from the session must
    // block its signals, as showFields does.
    connect(actWORDWRAP, &QAction::toggled, this, [this](bool on) {
        ws_.app.actWORDWRAP = on;
        applyWordWrap();
    });
}

// Adds two shortcuts: Enter on a post in the tree asks to edit it, and Down in the filter goes to
// the first post found. The tree's keys are passed on afterwards, so its own navigation still
// works.
bool BlogPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvPOSTS && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Holding Enter down sends repeated presses and releases; they are skipped, so one long
        // press asks for one edit.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            // Only an Enter pressed in the tree: the Enter that answers a question box comes
            // back to the tree as a release alone, and must not open the post shown then.
            if (event->type() == QEvent::KeyPress) {
                // Remembered until the matching release. std::exchange clears the mark there even
                // when the selected node is not a post, so it cannot serve a later release.
                enterPressed_ = true;
            } else if (std::exchange(enterPressed_, false) && selectedNode() && isPostNode(*selectedNode())) {
                emit editRequested();
            }
        }
    }
    if (watched == edtFILTER && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
        // From the filter down into what it found: the first post is shown.
        QTreeWidgetItem* first = nullptr;
        // Takes the first post of the first month that has one, passing over months without posts.
        for (int i = 0; i < tvPOSTS->topLevelItemCount() && first == nullptr; ++i) {
            if (tvPOSTS->topLevelItem(i)->childCount() > 0) first = tvPOSTS->topLevelItem(i)->child(0);
        }
        tvPOSTS->setFocus();
        if (first != nullptr) {
            first->parent()->setExpanded(true);
            // Selecting the item raises itemSelectionChanged, and that handler loads the post;
            // nothing more is needed here.
            tvPOSTS->setCurrentItem(first);
        }
        // Consumed, so the line edit does not handle the key as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// A month can have two nodes (its drafts and its published posts are apart in the walk): each
// node's place among the nodes of its month tells them apart.
QString expansionKey(const QString& month, QHash<QString, int>& seen) {
    // A month not yet seen counts as 0, so two nodes of month M become "M#0" and "M#1". Keys match
    // between two walks only if each starts with an empty seen and goes through the nodes from the
    // top.
    return month + QLatin1Char('#') + QString::number(seen[month]++);
}

}  // namespace

// Records which months are open, so that fillTree can open them again. It must run before
// fillTree, which replaces both the items and filterText_.
void BlogPage::rememberExpanded() {
    if (!filterText_.trimmed().isEmpty()) return;  // the filter opens every month it shows
    expanded_.clear();
    QHash<QString, int> seen;
    for (int i = 0; i < tvPOSTS->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* m = tvPOSTS->topLevelItem(i);
        const QString key = expansionKey(m->data(0, kKeyRole).toString(), seen);
        if (m->isExpanded()) expanded_.insert(key);
    }
}

// Rebuilds the tree from the index, the catalogue and the filter field. The items are completed
// before the widget is touched. The selection is lost, so callers choose a node again with
// selectNode.
void BlogPage::fillTree() {
    const QString filter = edtFILTER->text();
    const bool filtering = !filter.trimmed().isEmpty();
    const std::vector<PostIndex::MonthNode> tree = filterTree(ws_.index, ws_.catalog, PostFilter(fromQLine(filter)));
    QFont draft = tvPOSTS->font();
    draft.setItalic(true);
    QList<QTreeWidgetItem*> months;
    months.reserve(static_cast<qsizetype>(tree.size()));
    for (const auto& month : tree) {
        const QString key = toQ(month.monthKey);
        auto* m = new QTreeWidgetItem(QStringList{key});
        m->setData(0, kKeyRole, key);
        for (const auto& post : month.posts) {
            const QString name = toQ(post);
            const PostCatalog::Post* record = ws_.catalog.find(post);
            // Stays empty when the post's name cannot be turned into a time, and the row then
            // shows the title alone. Otherwise its first six characters go before the title:
            // "05.03.2024" gives "05.03.".
            QString date;
            try {
                date = toQ(formatDateField(dateTimeFromUnix(parsePostName(post).unixTime)));
            } catch (const ConversionError&) {
            }
            // A post that the catalogue does not have, or has without a title, is listed under its
            // name.
            const bool titled = record != nullptr && !record->title.empty();
            const QString title = titled ? toQPost(record->title) : name;
            // Day and month: the month node above gives the year.
            auto* p =
                new QTreeWidgetItem(m, QStringList{date.isEmpty() ? title : date.left(6) + QLatin1Char(' ') + title});
            p->setData(0, kKeyRole, name);
            p->setToolTip(0, titled ? name + QLatin1Char('\n') + date + QLatin1Char(' ') + title : name);
            if (!post.empty() && post.front() == '-') p->setFont(0, draft);  // not published
        }
        months << m;
    }
    // Clearing the tree changes the selection, and without the flag the handler would load or
    // empty the fields in the middle of the refill.
    loading_ = true;
    tvPOSTS->clear();
    tvPOSTS->addTopLevelItems(months);
    // Only now, since an item can be expanded only once it belongs to a tree. With a filter each
    // month is open, otherwise those recorded by rememberExpanded.
    QHash<QString, int> seen;
    for (QTreeWidgetItem* m : months) {
        const QString key = expansionKey(m->data(0, kKeyRole).toString(), seen);
        m->setExpanded(filtering || expanded_.contains(key));
    }
    loading_ = false;
    filterText_ = filter;
}

// Brings the catalogue and the tree up to date with the index, keeping the open months and the
// selection where they still apply. Without a project the folder is empty and the catalogue is
// cleared.
void BlogPage::refreshTree() {
    const std::string folder = ws_.hasProject() ? addBackslash(ws_.settings.pathDATA) : std::string();
    // The tree's names, not the folder listing: Save may have renamed a node without a Read.
    std::vector<std::string> posts;
    for (const auto& month : ws_.index.tree()) posts.insert(posts.end(), month.posts.begin(), month.posts.end());
    if (folder.empty()) {
        ws_.catalog.clear();
    } else {
        ws_.catalog.update(folder, posts);
    }
    // The folder serves as the project's identity. Open months of another project mean nothing
    // here and are forgotten; for the same one they are recorded before the refill.
    const bool otherProject = folder != treeFolder_;
    if (otherProject) {
        expanded_.clear();
        treeFolder_ = folder;
    } else {
        rememberExpanded();
    }
    // Read before fillTree, which deletes the item it comes from.
    const auto keep = selectedNode();
    fillTree();
    if (otherProject && tvPOSTS->topLevelItemCount() > 0 && filterText_.trimmed().isEmpty()) {
        tvPOSTS->topLevelItem(0)->setExpanded(true);  // the newest posts, open from the start
    }
    const std::string shown = ws_.editor.shownPost;
    if (!ws_.editor.editing() && !shown.empty()) {
        // Searched in the full list and not in the tree: a post that the filter merely hides keeps
        // its fields, while one gone from the index has them emptied.
        if (std::find(posts.begin(), posts.end(), shown) == posts.end()) {
            showNothing(ws_);
            showFields();
        }
    }
    // Read again, because showNothing may have run since. With no post shown, a selected month is
    // chosen again, but only within the same project, where the same key still means the same
    // month.
    if (!ws_.editor.shownPost.empty()) {
        selectNode(ws_.editor.shownPost);
    } else if (keep && !isPostNode(*keep) && !otherProject) {
        selectNode(*keep);
    }
}

// Searches months and posts in the order shown and returns the first match, so of two nodes for
// one month it finds the upper one. The result is null for a post that the filter hides.
QTreeWidgetItem* BlogPage::itemOf(const QString& key) const {
    for (int i = 0; i < tvPOSTS->topLevelItemCount(); ++i) {
        QTreeWidgetItem* m = tvPOSTS->topLevelItem(i);
        if (m->data(0, kKeyRole).toString() == key) return m;
        for (int j = 0; j < m->childCount(); ++j) {
            if (m->child(j)->data(0, kKeyRole).toString() == key) return m->child(j);
        }
    }
    return nullptr;
}

// Moves the selection without loading anything, because loading_ silences the handler. The caller
// sees to it that the fields already fit the node. A key not in the tree clears the selection.
void BlogPage::selectNode(const std::string& key) {
    QTreeWidgetItem* item = itemOf(toQ(key));
    loading_ = true;
    if (item == nullptr) {
        tvPOSTS->clearSelection();
    } else {
        if (QTreeWidgetItem* month = item->parent()) {
            month->setExpanded(true);
        }
        tvPOSTS->setCurrentItem(item);
        tvPOSTS->scrollToItem(item);
    }
    loading_ = false;
}

std::optional<std::string> BlogPage::selectedNode() const {
    const QTreeWidgetItem* item = tvPOSTS->currentItem();
    // clearSelection leaves the current item in place, so the current item counts only while it is
    // also selected.
    if (item == nullptr || !item->isSelected()) return std::nullopt;
    return fromQ(item->data(0, kKeyRole).toString());
}

// Loads the selected post into the session and then shows what the session holds. showFields also
// runs after a failure, so the fields follow the session and not the attempt.
void BlogPage::showSelected() {
    const auto node = selectedNode();
    guarded(this, [&] {
        if (node) {
            showPost(ws_, *node);
        } else {
            showNothing(ws_);
        }
    });
    showFields();
    emit modeChanged();
}

// Copies the session's fields and options into the widgets. loading_ keeps their handlers from
// writing values back while only some of the widgets have been filled.
void BlogPage::showFields() {
    loading_ = true;
    const EditorFields& f = ws_.editor.fields;
    DateEdit1->setText(toQ(f.date));
    timeedit1->setText(toQ(f.time));
    edtNADPIS->setText(toQPost(f.title));
    edtSEO->setText(toQPost(f.seo));
    edtPOSTKEYWORDS->setText(toQPost(f.keywords));
    edtFINDKEYWORDS->setText(toQPost(f.findKeywords));
    edtAUTHORPOST->setText(toQPost(f.author));
    edtEMAILPOST->setText(toQPost(f.email));
    cmbCATEGORY->clear();
    if (ws_.editor.categoryListFilled) {
        for (const auto& c : ws_.settings.lstCATEGORY) cmbCATEGORY->addItem(toQPost(c));
    }
    // Set after the list: the first item added to an empty combo box becomes the current one and
    // would replace the text.
    cmbCATEGORY->setEditText(toQPost(f.category));
    chkPUBLISH->setChecked(f.publish);
    const QString body = toEditor(ws_.editor.body());
    // Setting the text again would discard the undo history, so an unchanged text is left alone.
    // The caret goes to the start in either case.
    if (memoOBSAH->toPlainText() != body) memoOBSAH->setPlainText(body);
    QTextCursor c = memoOBSAH->textCursor();
    c.movePosition(QTextCursor::Start);
    memoOBSAH->setTextCursor(c);
    chkAUTOSAVE->setChecked(ws_.app.chkAUTOSAVE);
    if (ws_.settings.pnlLEVY > 0 && pnlLEVY->sizes().value(0) != ws_.settings.pnlLEVY) {
        // Leaves at least 200 for the right side in the sizes asked for. With a stored width of
        // 300 and a splitter 400 wide, the total becomes 500 and the sizes 300 and 200.
        const int total = std::max(pnlLEVY->width(), ws_.settings.pnlLEVY + 200);
        pnlLEVY->setSizes({ws_.settings.pnlLEVY, total - ws_.settings.pnlLEVY});
    }
    edtAUTOSAVE->setText(toQ(ws_.app.edtAUTOSAVE));
    if (actWORDWRAP->isChecked() != ws_.app.actWORDWRAP) {
        // The toggled handler would write the value back to the session, so it is kept out and the
        // wrapping is applied directly.
        const QSignalBlocker b(actWORDWRAP);
        actWORDWRAP->setChecked(ws_.app.actWORDWRAP);
        applyWordWrap();
    }
    loading_ = false;
}

// Follows the action's tick and not the stored option, so the action must be set first.
void BlogPage::applyWordWrap() {
    const bool wrap = actWORDWRAP->isChecked();
    memoOBSAH->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // A wrapped text never needs the horizontal bar.
    memoOBSAH->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn);
}

void BlogPage::openCalendar() {
    if (!ws_.editor.editing()) return;
    QDate date = QDate::fromString(DateEdit1->text(), QStringLiteral("dd.MM.yyyy"));
    // An empty or unfinished date does not parse; the calendar then opens on today.
    if (!date.isValid()) date = QDate::currentDate();
    calDATE->setSelectedDate(date);
    // The popup needs its final size here, since the placement below uses its width and height.
    calendarPopup->adjustSize();
    QPoint at = DateEdit1->mapToGlobal(QPoint(0, DateEdit1->height()));
    if (const QScreen* screen = DateEdit1->screen()) {
        // Kept on the screen: above the field when there is no room below it.
        const QRect room = screen->availableGeometry();
        if (at.y() + calendarPopup->height() > room.bottom())
            at.setY(DateEdit1->mapToGlobal(QPoint(0, 0)).y() - calendarPopup->height());
        // On a screen from 0 to 1919, a popup 300 wide asked for at 1800 moves to 1619. The inner
        // max keeps the upper limit from falling below the lower one, which std::clamp does not
        // allow; a popup wider than the screen starts at its left edge.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - calendarPopup->width())));
    }
    calendarPopup->move(at);
    calendarPopup->show();
    calDATE->setFocus();
}

// Sets what can be edited or pressed from the session's state, without changing the contents. It
// has to run again after a change of mode, since the widgets do not follow the session by
// themselves.
void BlogPage::applyLook() {
    const EditorSession& e = ws_.editor;
    const bool editing = e.editing();
    for (QLineEdit* w :
         {DateEdit1, timeedit1, edtNADPIS, edtPOSTKEYWORDS, edtFINDKEYWORDS, edtAUTHORPOST, edtEMAILPOST}) {
        w->setReadOnly(!editing);
        setGreyed(w, !editing);
    }
    memoOBSAH->setReadOnly(!editing);
    setGreyed(memoOBSAH, !editing);
    // While editing, the category is open if its list was filled or if the project does not use
    // categories; otherwise it stays locked.
    cmbCATEGORY->setEnabled(editing && (e.categoryListFilled || !ws_.settings.chkUSECATEGORY));
    setGreyed(cmbCATEGORY, !editing);
    chkPUBLISH->setEnabled(editing);
    edtSEO->setReadOnly(!e.seoEditable);
    // The SEO field has its own lock, apart from the editing mode. Locked during an edit it is
    // disabled; outside an edit it is enabled but read-only, so its text can still be selected.
    edtSEO->setEnabled(e.seoEditable || !editing);
    setGreyed(edtSEO, !e.seoEditable);
    btnEDITSEO->setEnabled(e.editSeoEnabled);
    btnCLOSEPOST->setEnabled(editing);
    btnDATE->setEnabled(editing);
    if (!editing) calendarPopup->hide();
    // The list is locked during an edit, so the post in the fields cannot be exchanged for another
    // before the edit ends.
    tvPOSTS->setEnabled(!editing);
    edtFILTER->setEnabled(!editing);
    edtAUTOSAVE->setVisible(ws_.app.chkAUTOSAVE);
    lblAUTOSAVEMIN->setVisible(ws_.app.chkAUTOSAVE);
    for (QToolButton* b : {ToolButton12, ToolButton9, ToolButton14, btnLINK, btnIMG}) b->setEnabled(editing);
    if (e.autosaveRunning && e.autosaveIntervalMs > 0) {
        // start() begins the interval anew, so a timer already running at the right interval is
        // left alone. Otherwise, with an interval of five minutes and a call here each minute, it
        // would never fire.
        if (!autosaveTimer->isActive() || autosaveTimer->interval() != e.autosaveIntervalMs) {
            autosaveTimer->start(e.autosaveIntervalMs);
        }
    } else {
        autosaveTimer->stop();
    }
}

}  // namespace pm::ui
