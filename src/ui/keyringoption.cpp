#include "keyringoption.h"

#include "guard.h"
#include "textconv.h"

#include "session/workspace.h"

#include "project/keyring.h"
#include "project/keyringpassword.h"
#include "project/settingedits.h"

#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace pm::ui {

KeyringOption::KeyringOption(QCheckBox* box, QLabel* hint, Workspace& ws, QWidget* window)
    : QObject(window), ws_(ws), window_(window), box_(box), hint_(hint) {
    // Asked once: a keyring that appears later is offered at the next start.
    const std::string why =
        ws_.keyring != nullptr ? ws_.keyring->unavailableReason() : "no system keyring is used here";
    if (!why.empty()) {
        unavailable_ = QStringLiteral("Not available: ") + toQ(why) + QStringLiteral(".");
        hint_->setText(unavailable_);
    }
    // After the settings binder, which has set chkKEYRING by then; loading the settings blocks
    // the box's signals, so only the user's clicks come here.
    connect(box_, &QCheckBox::toggled, this, &KeyringOption::toggled);
}

void KeyringOption::refresh() {
    const bool on = ws_.settings.chkKEYRING;
    {
        const QSignalBlocker block(box_);
        box_->setChecked(on);
    }
    box_->setEnabled(unavailable_.isEmpty() || on);
    hint_->setVisible(!unavailable_.isEmpty());
}

std::optional<std::string> KeyringOption::askPassword(const QString& text) {
    QInputDialog dialog(window_);
    dialog.setWindowTitle(QStringLiteral("FTP password"));
    dialog.setLabelText(text);
    dialog.setTextEchoMode(QLineEdit::Password);
    // The reason from the system can be long: the text wraps instead of widening the dialog.
    if (auto* label = dialog.findChild<QLabel*>()) label->setWordWrap(true);
    dialog.resize(520, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return fromQLine(dialog.textValue());
}

bool KeyringOption::askMissingPassword() {
    if (!ws_.hasProject() || !ws_.settings.chkKEYRING || !ws_.settings.edtPASSWORD.empty()) return false;
    const auto typed =
        askPassword(toQ(missingKeptPasswordText(ws_)) +
                    (unavailable_.isEmpty() ? QStringLiteral("\nType it; the keyring keeps it from the next save on:")
                                            : QStringLiteral("\nType it to use it in this session:")));
    if (!typed || typed->empty()) return false;
    setPassword(ws_, *typed);
    emit passwordChanged();
    return true;
}

void KeyringOption::toggled(bool on) {
    if (!on && knownKeptPassword(ws_).empty()) {
        // Moving the password back into the file needs the password.
        const auto typed = askPassword(
            QStringLiteral("The project file will keep the FTP password again, scrambled but not encrypted.\n"
                           "Type the password of ") +
            toQ(keyringEntryOf(ws_).describe()) + QStringLiteral(":"));
        if (!typed || typed->empty()) {
            ws_.settings.chkKEYRING = true;
            refresh();
            return;
        }
        ws_.settings.edtPASSWORD = *typed;
    }
    guarded(window_, [&] { setKeepPasswordInKeyring(ws_, on); });
    refresh();
    emit passwordChanged();
}

}  // namespace pm::ui
