#pragma once

#include <QObject>

#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QWidget;

namespace pm {
struct Workspace;
}

namespace pm::ui {

// "Keep the password in the system keyring" on the FTP page. It is offered only where a system
// keyring answers: elsewhere the box stays disabled with the reason in a hint below it (still
// enabled while it is ticked, so that the password can be taken back into the file). A project
// opened without the password its keyring should give asks for it.
class KeyringOption final : public QObject {
    Q_OBJECT
public:
    // Dialogs open over window.
    KeyringOption(QCheckBox* box, QLabel* hint, Workspace& ws, QWidget* window);

    // The box's state and look from the settings, after they were loaded into the widgets.
    void refresh();
    // After a project was opened: when it keeps its password in the keyring and none came from
    // there, asks for it for this session. Returns whether a password was typed.
    bool askMissingPassword();

signals:
    // The password or its stored form changed: the FTP page shows them again.
    void passwordChanged();

private:
    void toggled(bool on);
    std::optional<std::string> askPassword(const QString& text);

    Workspace& ws_;
    QWidget* window_;
    QCheckBox* box_;
    QLabel* hint_;
    QString unavailable_;  // why the keyring cannot be used here; empty when it can
};

}  // namespace pm::ui
