#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QRadioButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace pm::ui {

// Controls carrying the object names that language files and tests address.
QLineEdit* lineEdit(const QString& name, const QString& text = {});
QLabel* caption(const QString& name, const QString& text, QWidget* buddy);
QCheckBox* checkBox(const QString& name, const QString& text);
QToolButton* toolButton(const QString& name, const QString& text, const QString& hint);
// The text stands beside the icon.
QToolButton* toolButton(const QString& name, const QString& text, const QString& hint, const QIcon& icon);

// Groups side by side while the width holds them all at their preferred widths, one below the
// other when it does not, so that a narrow window or long captions never squeeze the fields.
class Columns final : public QWidget {
    Q_OBJECT
public:
    explicit Columns(QWidget* parent = nullptr);
    void addWidget(QWidget* w, int stretch = 1);
    bool sideBySide() const { return layout_->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    QBoxLayout* layout_;
};

// A group of radio buttons with one chosen item, addressed by its index.
class RadioGroup final : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& name, const QString& title, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const;
    void setItemIndex(int index);
    int count() const { return static_cast<int>(buttons_.size()); }
    QString itemText(int i) const;
    void setItemText(int i, const QString& text);

signals:
    void itemIndexChanged(int index);

private:
    QList<QRadioButton*> buttons_;
};

// A one-line field with a button that browses for a file or folder. The field carries the
// control's name; the button is named after it with "_browse".
class PathEdit final : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Folder, OpenFile, SaveFile };
    PathEdit(const QString& name, Mode mode, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }

private:
    QLineEdit* edit_;
    Mode mode_;
};

// A number typed as text, with buttons stepping it between 0 and 1000; typed values are not
// limited, so a wrong value reaches the command that uses it and is reported there.
class SpinEdit final : public QWidget {
    Q_OBJECT
public:
    SpinEdit(const QString& name, QWidget* parent = nullptr);
    QLineEdit* edit() const { return edit_; }

private:
    void step(int delta);
    QLineEdit* edit_;
};

}  // namespace pm::ui
