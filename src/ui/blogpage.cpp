#include "blogpage.h"

#include "editorcommands.h"
#include "guard.h"
#include "htmlhighlighter.h"
#include "textconv.h"
#include "widgets.h"

#include "session/workspace.h"

#include "posts/editor.h"

#include "base/errors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace pm::ui {

namespace {

void setGreyed(QWidget* w, bool readOnly) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, readOnly ? w->palette().color(QPalette::Window) : QColor(Qt::white));
    p.setColor(QPalette::Text, readOnly ? w->palette().color(QPalette::WindowText) : QColor(Qt::black));
    w->setPalette(p);
}

}  // namespace

BlogPage::BlogPage(Workspace& ws, QWidget* parent) : QWidget(parent), ws_(ws) {
    setObjectName(QStringLiteral("tabBLOG"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("pnlLEVY"));
    pnlLEVY = split;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(split);

    tvPOSTS = new QTreeWidget;
    tvPOSTS->setObjectName(QStringLiteral("tvPOSTS"));
    tvPOSTS->setHeaderHidden(true);
    tvPOSTS->installEventFilter(this);
    split->addWidget(tvPOSTS);

    auto* right = new QWidget;
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    auto* head = new QGridLayout;
    DateEdit1 = lineEdit("DateEdit1");
    DateEdit1->setInputMask(QStringLiteral("99.99.9999;_"));
    DateEdit1->setMaximumWidth(110);
    timeedit1 = lineEdit("timeedit1");
    timeedit1->setInputMask(QStringLiteral("99:99:99;_"));
    timeedit1->setMaximumWidth(80);
    chkPUBLISH = checkBox("chkPUBLISH", QStringLiteral("publish"));
    chkPUBLISH->setChecked(true);
    cmbCATEGORY = new QComboBox;
    cmbCATEGORY->setObjectName(QStringLiteral("cmbCATEGORY"));
    cmbCATEGORY->setEditable(true);
    cmbCATEGORY->setInsertPolicy(QComboBox::NoInsert);
    cmbCATEGORY->setMinimumWidth(160);
    edtNADPIS = lineEdit("edtNADPIS");
    btnCLOSEPOST = toolButton("btnCLOSEPOST", QStringLiteral("x"), QStringLiteral("Close post without saving"));
    edtSEO = lineEdit("edtSEO");
    btnEDITSEO = toolButton("btnEDITSEO", QStringLiteral("Edit"), QStringLiteral("Edit SEO"));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(DateEdit1);
    dateRow->addWidget(caption("lbl_timeedit1", QStringLiteral("Ti&me:"), timeedit1));
    dateRow->addWidget(timeedit1);
    dateRow->addWidget(chkPUBLISH);
    dateRow->addWidget(caption("lbl_cmbCATEGORY", QStringLiteral("&Category:"), cmbCATEGORY));
    dateRow->addWidget(cmbCATEGORY, 1);
    head->addWidget(caption("lbl_DateEdit1", QStringLiteral("&Date:"), DateEdit1), 0, 0);
    head->addLayout(dateRow, 0, 1);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(edtNADPIS, 1);
    titleRow->addWidget(btnCLOSEPOST);
    head->addWidget(caption("lbl_edtNADPIS", QStringLiteral("&Title:"), edtNADPIS), 1, 0);
    head->addLayout(titleRow, 1, 1);
    auto* seoRow = new QHBoxLayout;
    seoRow->addWidget(edtSEO, 1);
    seoRow->addWidget(btnEDITSEO);
    head->addWidget(caption("lbl_edtSEO", QStringLiteral("SEO:"), edtSEO), 2, 0);
    head->addLayout(seoRow, 2, 1);
    rv->addLayout(head);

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
    tbEDITOR->addWidget(ProgressBar1)->setVisible(false);
    tbEDITOR->addWidget(btnNOFTP)->setVisible(false);
    rv->addWidget(tbEDITOR);

    memoOBSAH = new QPlainTextEdit;
    memoOBSAH->setObjectName(QStringLiteral("memoOBSAH"));
    memoOBSAH->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoOBSAH->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoOBSAH->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    new HtmlHighlighter(memoOBSAH->document());  // owned by the document
    rv->addWidget(memoOBSAH, 1);

    auto* foot = new QGridLayout;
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
    auto* autoRow = new QHBoxLayout;
    chkAUTOSAVE = checkBox("chkAUTOSAVE", QStringLiteral("Autosave"));
    edtAUTOSAVE = lineEdit("edtAUTOSAVE");
    edtAUTOSAVE->setMaximumWidth(40);
    lblAUTOSAVEMIN = new QLabel(QStringLiteral("min"));
    lblAUTOSAVEMIN->setObjectName(QStringLiteral("lblAUTOSAVEMIN"));
    autoRow->addWidget(chkAUTOSAVE);
    autoRow->addWidget(edtAUTOSAVE);
    autoRow->addWidget(lblAUTOSAVEMIN);
    autoRow->addStretch(1);
    foot->addLayout(autoRow, 2, 0, 1, 4);
    rv->addLayout(foot);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({161, 800});

    connect(split, &QSplitter::splitterMoved, this, [this] {
        if (!loading_) ws_.settings.pnlLEVY = pnlLEVY->sizes().value(0);
    });

    autosaveTimer = new QTimer(this);
    autosaveTimer->setObjectName(QStringLiteral("tmrAUTOSAVE"));
    connect(autosaveTimer, &QTimer::timeout, this, [this] { guarded(this, [this] { autosave(ws_); }); });

    connectFields();
    applyLook();
}

void BlogPage::connectFields() {
    auto line = [this](QLineEdit* e, std::string EditorFields::*m, void (*after)(PostsWorkspace&) = nullptr) {
        connect(e, &QLineEdit::textChanged, this, [this, e, m, after] {
            if (loading_) return;
            ws_.editor.fields.*m = fromQLine(e->text());
            if (after != nullptr) {
                after(ws_);
                const QSignalBlocker b(edtSEO);
                edtSEO->setText(toQ(ws_.editor.fields.seo));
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
    connect(cmbCATEGORY, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!loading_) ws_.editor.fields.category = fromQLine(t);
    });
    connect(chkPUBLISH, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) ws_.editor.fields.publish = on;
    });
    connect(memoOBSAH, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_) return;
        syncBodyFromEditor();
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
        if (!ok) {
            const QSignalBlocker b(chkAUTOSAVE);
            chkAUTOSAVE->setChecked(false);
            ws_.app.chkAUTOSAVE = false;
        }
        applyLook();
    });
    connect(edtAUTOSAVE, &QLineEdit::textEdited, this,
            [this](const QString& t) { ws_.app.edtAUTOSAVE = fromQLine(t); });
    connect(tvPOSTS, &QTreeWidget::currentItemChanged, this, [this] {
        if (!loading_ && !ws_.editor.editing()) showSelected();
    });
    connect(tvPOSTS, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && isPostNode(fromQ(item->text(0)))) emit editRequested();
    });
}

void BlogPage::syncBodyFromEditor() { ws_.editor.fields.body = fromEditor(memoOBSAH->toPlainText()); }

bool BlogPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvPOSTS && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && selectedNode() &&
            isPostNode(*selectedNode())) {
            emit editRequested();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BlogPage::refreshTree() {
    const auto keep = selectedNode();
    loading_ = true;
    tvPOSTS->clear();
    for (const auto& month : ws_.index.tree()) {
        auto* m = new QTreeWidgetItem(tvPOSTS, QStringList{toQ(month.monthKey)});
        for (const auto& post : month.posts) new QTreeWidgetItem(m, QStringList{toQ(post)});
    }
    loading_ = false;
    if (keep) selectNode(*keep);
}

void BlogPage::selectNode(const std::string& text) {
    const QString t = toQ(text);
    for (int i = 0; i < tvPOSTS->topLevelItemCount(); ++i) {
        QTreeWidgetItem* m = tvPOSTS->topLevelItem(i);
        for (int j = 0; j < m->childCount(); ++j) {
            if (m->child(j)->text(0) == t) {
                loading_ = true;
                tvPOSTS->setCurrentItem(m->child(j));
                loading_ = false;
                return;
            }
        }
    }
}

std::optional<std::string> BlogPage::selectedNode() const {
    const QTreeWidgetItem* item = tvPOSTS->currentItem();
    if (item == nullptr || !item->isSelected()) return std::nullopt;
    return fromQ(item->text(0));
}

void BlogPage::showSelected() {
    const auto node = selectedNode();
    if (!node) {
        ws_.editor.editEnabled = false;
        emit modeChanged();
        return;
    }
    guarded(this, [&] { showPost(ws_, *node); });
    showFields();
    emit modeChanged();
}

void BlogPage::showFields() {
    loading_ = true;
    const EditorFields& f = ws_.editor.fields;
    DateEdit1->setText(toQ(f.date));
    timeedit1->setText(toQ(f.time));
    edtNADPIS->setText(toQ(f.title));
    edtSEO->setText(toQ(f.seo));
    edtPOSTKEYWORDS->setText(toQ(f.keywords));
    edtFINDKEYWORDS->setText(toQ(f.findKeywords));
    edtAUTHORPOST->setText(toQ(f.author));
    edtEMAILPOST->setText(toQ(f.email));
    cmbCATEGORY->clear();
    if (ws_.editor.categoryListFilled) {
        for (const auto& c : ws_.settings.lstCATEGORY) cmbCATEGORY->addItem(toQ(c));
    }
    cmbCATEGORY->setEditText(toQ(f.category));
    chkPUBLISH->setChecked(f.publish);
    const QString body = toEditor(f.body);
    if (memoOBSAH->toPlainText() != body) memoOBSAH->setPlainText(body);
    QTextCursor c = memoOBSAH->textCursor();
    c.movePosition(QTextCursor::Start);
    memoOBSAH->setTextCursor(c);
    chkAUTOSAVE->setChecked(ws_.app.chkAUTOSAVE);
    if (ws_.settings.pnlLEVY > 0 && pnlLEVY->sizes().value(0) != ws_.settings.pnlLEVY) {
        const int total = std::max(pnlLEVY->width(), ws_.settings.pnlLEVY + 200);
        pnlLEVY->setSizes({ws_.settings.pnlLEVY, total - ws_.settings.pnlLEVY});
    }
    edtAUTOSAVE->setText(toQ(ws_.app.edtAUTOSAVE));
    loading_ = false;
}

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
    cmbCATEGORY->setEnabled(editing && (e.categoryListFilled || !ws_.settings.chkUSECATEGORY));
    setGreyed(cmbCATEGORY, !editing);
    chkPUBLISH->setEnabled(editing);
    edtSEO->setReadOnly(!e.seoEditable);
    edtSEO->setEnabled(e.seoEditable || !editing);
    setGreyed(edtSEO, !e.seoEditable);
    btnEDITSEO->setEnabled(e.editSeoEnabled);
    btnCLOSEPOST->setEnabled(editing);
    tvPOSTS->setEnabled(!editing);
    edtAUTOSAVE->setVisible(ws_.app.chkAUTOSAVE);
    lblAUTOSAVEMIN->setVisible(ws_.app.chkAUTOSAVE);
    for (QToolButton* b : {ToolButton12, ToolButton9, ToolButton14, btnLINK, btnIMG}) b->setEnabled(editing);
    if (e.autosaveRunning && e.autosaveIntervalMs > 0) {
        if (!autosaveTimer->isActive() || autosaveTimer->interval() != e.autosaveIntervalMs) {
            autosaveTimer->start(e.autosaveIntervalMs);
        }
    } else {
        autosaveTimer->stop();
    }
}

}  // namespace pm::ui
