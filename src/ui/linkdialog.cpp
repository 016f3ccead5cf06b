#include "linkdialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pm::ui {

frmLINK::frmLINK(const QString& description, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLINK"));
    setWindowTitle(QStringLiteral("Insert link"));
    eURL = new QLineEdit(QStringLiteral("http://"));
    eURL->setObjectName(QStringLiteral("eURL"));
    eDESC = new QLineEdit(description);
    eDESC->setObjectName(QStringLiteral("eDESC"));
    btnINSERT = new QPushButton(QStringLiteral("&Insert"));
    btnINSERT->setObjectName(QStringLiteral("btnINSERT"));
    btnINSERT->setDefault(true);
    btnCANCEL = new QPushButton(QStringLiteral("Cancel"));
    btnCANCEL->setObjectName(QStringLiteral("btnCANCEL"));

    auto* form = new QFormLayout;
    auto row = [&](const char* name, const QString& text, QLineEdit* field) {
        auto* l = new QLabel(text);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(field);
        form->addRow(l, field);
    };
    row("Label1", QStringLiteral("URi:"), eURL);
    row("Label2", QStringLiteral("Description:"), eDESC);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnINSERT);
    buttons->addWidget(btnCANCEL);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    setMinimumWidth(420);
    connect(btnINSERT, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    eURL->setFocus();
}

}  // namespace pm::ui
