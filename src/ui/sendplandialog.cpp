/*
 * Shows a transfer plan as a modal list, uploads first and then deletions, with an optional note
 * above and the totals below. The constructor does all the work: it reads the plan once to fill
 * the controls, and applies the interface language at the end. Nothing is sent or deleted here.
 */
#include "sendplandialog.h"

#include "language.h"
#include "textconv.h"

#include "session/workspace.h"

#include "base/text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pm::ui {

SendPlanDialog::SendPlanDialog(Workspace& ws, const TransferPlan& plan, int maxDeletes, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmSENDPLAN"));
    setWindowTitle(QStringLiteral("What would be sent"));
    setModal(true);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    // The note and the totals are data, put into the interface language here: no object names, so
    // that no language file addresses them.
    lblNOTE = new QLabel;
    lblNOTE->setWordWrap(true);
    QString note = plan.note.empty() ? QString() : messageText(plan.note);
    // The limit warning goes on its own line below the plan's note, or stands alone if there is
    // none. With maxDeletes 20 it ends in "more than 20."
    if (plan.overDeleteLimit) {
        if (!note.isEmpty()) note += QLatin1Char('\n');
        note += messageText("A sync would ask before these deletions: they are more than " +
                            std::to_string(maxDeletes) + ".");
    }
    lblNOTE->setText(note);
    lblNOTE->setVisible(!note.isEmpty());
    layout->addWidget(lblNOTE);

    lstPLAN = new QTreeWidget;
    lstPLAN->setObjectName(QStringLiteral("lstPLAN"));
    lstPLAN->setRootIsDecorated(false);
    lstPLAN->setUniformRowHeights(true);
    lstPLAN->setAlternatingRowColors(true);
    lstPLAN->setHeaderLabels(
        {QStringLiteral("Action"), QStringLiteral("Reason"), QStringLiteral("Size"), QStringLiteral("Remote file")});
    lstPLAN->header()->setStretchLastSection(true);
    const QString upload = messageText("upload"), remove = messageText("delete");
    for (const auto& u : plan.uploads) {
        // Constructing an item with the tree as parent both appends the row and gives the tree
        // ownership, so nothing here deletes it.
        auto* item = new QTreeWidgetItem(
            lstPLAN, {upload, messageText(u.reason), QString::number(u.size), toQ(printable(u.remote))});
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(3, toQ(u.local));
    }
    for (const auto& d : plan.deletions) {
        // A deletion has no size to show; the empty string keeps the remote file in the fourth
        // column.
        new QTreeWidgetItem(lstPLAN, {remove, messageText(d.reason), QString(), toQ(printable(d.remote))});
    }
    // Done once the rows are in, since the widths come from their contents. The fourth column is
    // left out because it stretches over the remaining width.
    for (int c = 0; c < 3; ++c) lstPLAN->resizeColumnToContents(c);
    layout->addWidget(lstPLAN, 1);

    auto* bottom = new QHBoxLayout;
    lblTOTALS = new QLabel(messageText(planTotals(plan)));
    bottom->addWidget(lblTOTALS, 1);
    btnCLOSE = new QPushButton(QStringLiteral("&Close"));
    btnCLOSE->setObjectName(QStringLiteral("btnCLOSE"));
    btnCLOSE->setDefault(true);
    bottom->addWidget(btnCLOSE);
    layout->addLayout(bottom);
    connect(btnCLOSE, &QPushButton::clicked, this, &QDialog::accept);

    resize(860, 460);
    // Comes last because btnCLOSE becomes a child of the dialog only when its row is added to the
    // main layout.
    applyActiveLanguage(this, ws);
}

}  // namespace pm::ui
