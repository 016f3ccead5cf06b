/*
 * Builds the form for a link, two captioned fields above an Insert and Cancel row, and ties the
 * buttons to the dialog's own accept and reject. The result stays in the public fields eURL and
 * eDESC for whoever opened the dialog.
 */
#include "linkdialog.h"

#include "widgets.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pm::ui {

LinkDialog::LinkDialog(const QString& description, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLINK"));
    setWindowTitle(QStringLiteral("Insert link"));
    eURL = lineEdit("eURL", QStringLiteral("http://"));
    eDESC = lineEdit("eDESC", description);
    btnINSERT = new QPushButton(QStringLiteral("&Insert"));
    btnINSERT->setObjectName(QStringLiteral("btnINSERT"));
    btnINSERT->setDefault(true);
    btnCANCEL = new QPushButton(QStringLiteral("Cancel"));
    btnCANCEL->setObjectName(QStringLiteral("btnCANCEL"));

    auto* form = new QFormLayout;
    form->addRow(caption("Label1", QStringLiteral("URi:"), eURL), eURL);
    form->addRow(caption("Label2", QStringLiteral("Description:"), eDESC), eDESC);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnINSERT);
    buttons->addWidget(btnCANCEL);
    // Given this, the layout is installed on the dialog, which becomes the parent of the
    // parentless widgets above and deletes them with itself.
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    setMinimumWidth(420);
    connect(btnINSERT, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    eURL->setFocus();
}

}  // namespace pm::ui
