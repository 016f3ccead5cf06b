/*
 * Builds named controls for the dialogs, some plain and some composed of several widgets. The
 * factory functions return widgets without a parent, so the caller has to place them in a layout
 * or give them an owner. In PathEdit and SpinEdit the inner line edit carries the control's name
 * and the outer widget a suffixed one. Their buttons set the text and then emit the edit's
 * textEdited themselves, because setText() does not, so code listening for user edits hears a
 * button press like typing.
 */
#include "widgets.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace pm::ui {

QLineEdit* lineEdit(const QString& name, const QString& text) {
    auto* e = new QLineEdit(text);
    e->setObjectName(name);
    return e;
}

QLabel* caption(const QString& name, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text);
    l->setObjectName(name);
    // A shortcut letter marked with & in the text moves the focus to the buddy.
    l->setBuddy(buddy);
    return l;
}

QCheckBox* checkBox(const QString& name, const QString& text) {
    auto* c = new QCheckBox(text);
    c->setObjectName(name);
    return c;
}

QToolButton* toolButton(const QString& name, const QString& text, const QString& hint) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

QToolButton* toolButton(const QString& name, const QString& text, const QString& hint, const QIcon& icon) {
    QToolButton* b = toolButton(name, text, hint);
    b->setIcon(icon);
    // By default a tool button with an icon hides its text.
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

Columns::Columns(QWidget* parent) : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

void Columns::addWidget(QWidget* w, int stretch) {
    layout_->addWidget(w, stretch);
    // A new widget raises the width needed, and a resize event need not follow, so the direction
    // is chosen again here.
    arrange(width());
}

void Columns::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void Columns::arrange(int width) {
    // The preferred widths do not depend on the direction, so the choice is stable.
    int needed = 0;
    for (int i = 0; i < layout_->count(); ++i) {
        // isHidden() is true only for widgets hidden explicitly; isVisible() would be false for
        // all of them before the window is shown, and the sum would come out as 0.
        if (const QWidget* w = layout_->itemAt(i)->widget(); w != nullptr && !w->isHidden()) {
            // Spacing is added once per widget, one more than there are gaps: three widgets of 200
            // with a spacing of 6 need 618.
            needed += w->sizeHint().width() + layout_->spacing();
        }
    }
    const auto direction = width >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Setting the direction triggers a new layout, so it is done only on a real change.
    if (layout_->direction() != direction) layout_->setDirection(direction);
}

RadioGroup::RadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setObjectName(name + QStringLiteral("_item%1").arg(i));
        layout->addWidget(b);
        buttons_.push_back(b);
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled comes from the button going off as well as from the one going on; passing on
            // only the latter gives one signal per choice.
            if (on) emit itemIndexChanged(i);
        });
    }
    // Nobody can be connected to the group yet, so this first choice reaches no listener. With no
    // items the index stays -1.
    if (!buttons_.isEmpty()) buttons_.front()->setChecked(true);
}

int RadioGroup::itemIndex() const {
    for (int i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isChecked()) return i;
    }
    return -1;
}

void RadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < buttons_.size()) {
        buttons_[index]->setChecked(true);
    } else {
        // An auto-exclusive button refuses to be unchecked while it is the chosen one, so
        // exclusiveness is lifted for the moment. Afterwards itemIndex() gives -1, and no
        // itemIndexChanged is sent.
        for (auto* b : buttons_) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
    }
}

QString RadioGroup::itemText(int i) const { return i >= 0 && i < buttons_.size() ? buttons_[i]->text() : QString(); }

void RadioGroup::setItemText(int i, const QString& text) {
    if (i >= 0 && i < buttons_.size()) buttons_[i]->setText(text);
}

PathEdit::PathEdit(const QString& name, Mode mode, QWidget* parent) : QWidget(parent), mode_(mode) {
    // The suffix keeps a search for the name itself from finding the box in place of the field.
    setObjectName(name + QStringLiteral("_box"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(name);
    auto* browse = new QToolButton(this);
    browse->setObjectName(name + QStringLiteral("_browse"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(mode == Mode::Folder ? tr("Choose folder") : tr("Choose file"));
    layout->addWidget(edit_, 1);
    layout->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString current = edit_->text();
        QString chosen;
        switch (mode_) {
            case Mode::Folder:
                chosen = QFileDialog::getExistingDirectory(this, QString(), current);
                break;
            case Mode::OpenFile:
                chosen = QFileDialog::getOpenFileName(this, QString(), current);
                break;
            case Mode::SaveFile:
                chosen = QFileDialog::getSaveFileName(this, QString(), current);
                break;
        }
        // Cancelling the file dialog gives an empty string; the field then keeps its text and no
        // signal is sent.
        if (chosen.isEmpty()) return;
        edit_->setText(chosen);
        emit edit_->textEdited(chosen);
    });
}

SpinEdit::SpinEdit(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name + QStringLiteral("_box"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(name);
    edit_->setMaximumWidth(80);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    // Holding the button down repeats clicked, and with it the step.
    down->setAutoRepeat(true);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setAutoRepeat(true);
    layout->addWidget(edit_);
    layout->addWidget(down);
    layout->addWidget(up);
    layout->addStretch(1);
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void SpinEdit::step(int delta) {
    bool ok = false;
    int v = edit_->text().trimmed().toInt(&ok);
    // Text that is no integer counts as 0, and the limits apply after the step: "abc" stepped up
    // gives 1, "5000" stepped down gives 1000, "0" stepped down stays 0.
    if (!ok) v = 0;
    v = std::clamp(v + delta, 0, 1000);
    const QString t = QString::number(v);
    edit_->setText(t);
    emit edit_->textEdited(t);
}

}  // namespace pm::ui
