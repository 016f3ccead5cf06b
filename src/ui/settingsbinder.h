#pragma once

#include "project/projectsettings.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pm::ui {

// Binds the project settings, stored and unstored, to the widgets that carry their control names:
// a line edit for a text or number, a check box for a flag, a radio group for an index, a list
// widget for a list. A user's edit goes into the settings at once; load() shows the settings
// again.
class SettingsBinder final : public QObject {
    Q_OBJECT
public:
    struct Binding {
        std::string control;
        SettingDescriptor::Member member;
        QWidget* widget = nullptr;
    };

    SettingsBinder(QWidget* root, ProjectSettings& settings, QObject* parent = nullptr);

    // Settings into the widgets, without firing the change handlers.
    void load();
    // The same for the controls named only.
    void load(const std::vector<std::string_view>& controls);
    const std::vector<Binding>& bindings() const { return bindings_; }

signals:
    // After a user's edit went into the settings; control is the control name.
    void edited(const QString& control);

private:
    void bind(const std::string& control, SettingDescriptor::Member member);
    void show(const Binding& b);
    ProjectSettings& settings_;
    QWidget* root_;
    std::vector<Binding> bindings_;
};

}  // namespace pm::ui
