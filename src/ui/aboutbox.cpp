/*
 * Puts the dialog together once, in the constructor, from the strings of a VersionInfo: a picture
 * beside the product name and a form with three caption and value rows, above an OK button. The
 * strings go straight into labels, so a VersionInfo changed later does not reach a dialog already
 * built.
 */
#include "aboutbox.h"

#include "textconv.h"

#include "base/version.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pm::ui {

AboutBox::AboutBox(const VersionInfo& version, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    // windowIcon() falls back to the application's icon, so it is null only when neither has been
    // set; the style's computer icon then fills the space.
    picture->setPixmap(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64)
                                             : windowIcon().pixmap(64, 64));
    h->addWidget(picture, 0, Qt::AlignTop);
    auto* info = new QVBoxLayout;
    auto* name = new QLabel(QStringLiteral("<b>Postmill</b>"));
    name->setObjectName(QStringLiteral("ProductName"));
    info->addWidget(name);
    auto* form = new QFormLayout;
    // Adds one row and gives both labels object names, so that they can be found by name. The
    // value can be selected with the mouse, to be copied.
    auto add = [&](const char* labelName, const QString& caption, const char* valueName, const QString& value) {
        auto* l = new QLabel(caption);
        l->setObjectName(QString::fromLatin1(labelName));
        auto* val = new QLabel(value);
        val->setObjectName(QString::fromLatin1(valueName));
        val->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(l, val);
    };
    add("lblVERSION", QStringLiteral("Version:"), "Version", toQ(version.productVersion));
    add("lblBUILD", QStringLiteral("Build:"), "Build", toQ(version.fileVersion));
    add("lblCOMPILED", QStringLiteral("Compiled:"), "Compiled", toQ(version.fileDateTime));
    info->addLayout(form);
    h->addLayout(info, 1);
    // The labels were created without a parent; joining the nested layouts to the dialog's own
    // layout makes the dialog their owner.
    v->addLayout(h);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    v->addWidget(buttons);
}

}  // namespace pm::ui
