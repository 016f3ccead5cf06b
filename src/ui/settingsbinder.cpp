/*
 * Ties settings members to widgets found by name and keeps the two in step. The constructor walks
 * both descriptor tables and records a binding for each setting but the font; a user's edit then
 * writes the member first and emits edited() second, so a listener reads the new value. load()
 * goes the other way, with the widgets' signals blocked. The settings are held by reference and
 * the widgets by plain pointer, so both must outlive the binder's last use.
 */
#include "settingsbinder.h"

#include "textconv.h"
#include "widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>

namespace pm::ui {

SettingsBinder::SettingsBinder(QWidget* root, ProjectSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), root_(root) {
    for (const auto* table : {&settingDescriptors(), &unstoredSettings()}) {
        forEachDescriptor(*table, [this](const SettingDescriptor& d, auto member) {
            // The font is chosen in a dialog, not in a control of its own.
            if constexpr (!std::is_same_v<decltype(member), FontSpec ProjectSettings::*>) {
                bind(std::string(d.control()), member);
            }
        });
    }
}

// The binding is recorded before the widget is checked, so bindings() lists a setting even when
// its control was not found. A handler is connected only where widget class and member type agree;
// a label or a list is shown but never written back.
void SettingsBinder::bind(const std::string& control, SettingDescriptor::Member member) {
    QWidget* w = root_->findChild<QWidget*>(QString::fromStdString(control));
    bindings_.push_back(Binding{control, member, w});
    if (w == nullptr) return;
    const QString name = QString::fromStdString(control);
    if (auto* edit = qobject_cast<QLineEdit*>(w);
        edit && std::holds_alternative<std::string ProjectSettings::*>(member)) {
        auto m = std::get<std::string ProjectSettings::*>(member);
        // textEdited fires for the user's typing but not for setText, so code that fills the field
        // does not come through here.
        connect(edit, &QLineEdit::textEdited, this, [this, m, name](const QString& t) {
            settings_.*m = fromQLine(t);
            emit edited(name);
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(w);
               check && std::holds_alternative<bool ProjectSettings::*>(member)) {
        auto m = std::get<bool ProjectSettings::*>(member);
        connect(check, &QCheckBox::toggled, this, [this, m, name](bool on) {
            settings_.*m = on;
            emit edited(name);
        });
    } else if (auto* radio = qobject_cast<RadioGroup*>(w);
               radio && std::holds_alternative<int ProjectSettings::*>(member)) {
        auto m = std::get<int ProjectSettings::*>(member);
        connect(radio, &RadioGroup::itemIndexChanged, this, [this, m, name](int i) {
            settings_.*m = i;
            emit edited(name);
        });
    }
}

void SettingsBinder::load() {
    for (const auto& b : bindings_) show(b);
}

// A name that matches no binding is ignored.
void SettingsBinder::load(const std::vector<std::string_view>& controls) {
    for (const auto& b : bindings_) {
        if (std::find(controls.begin(), controls.end(), b.control) != controls.end()) show(b);
    }
}

void SettingsBinder::show(const Binding& b) {
    if (b.widget == nullptr) return;
    // toggled fires for setChecked as well; unblocked, a load would emit edited() as if the user
    // had acted.
    const QSignalBlocker block(b.widget);
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, std::string ProjectSettings::*>) {
                if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
                    edit->setText(toQ(settings_.*m));
                    // setText leaves the cursor at the end, which would scroll a long text out of
                    // view at its start.
                    edit->setCursorPosition(0);
                } else if (auto* label = qobject_cast<QLabel*>(b.widget)) {
                    label->setText(toQ(settings_.*m));
                }
            } else if constexpr (std::is_same_v<M, bool ProjectSettings::*>) {
                if (auto* check = qobject_cast<QCheckBox*>(b.widget)) check->setChecked(settings_.*m);
            } else if constexpr (std::is_same_v<M, int ProjectSettings::*>) {
                if (auto* radio = qobject_cast<RadioGroup*>(b.widget)) radio->setItemIndex(settings_.*m);
            } else if constexpr (std::is_same_v<M, std::vector<std::string> ProjectSettings::*>) {
                if (auto* list = qobject_cast<QListWidget*>(b.widget)) {
                    // clear() loses the current row, so it is read first and put back only if it
                    // still exists: row 4 of a list now 3 long leaves nothing selected.
                    const int row = list->currentRow();
                    list->clear();
                    for (const auto& item : settings_.*m) list->addItem(toQ(item));
                    if (row >= 0 && row < list->count()) list->setCurrentRow(row);
                }
            }
        },
        b.member);
}

}  // namespace pm::ui
