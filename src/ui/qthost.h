#pragma once

#include "base/host.h"

#include <QPointer>
#include <QWidget>

namespace pm::ui {

// The window's host: message boxes and the desktop shell. Messages and openings from a thread
// beside the window are carried to the window's thread without waiting; a question from there is
// refused (No, or Cancel where offered), since no background command may wait for the user.
class QtHost final : public Host {
public:
    explicit QtHost(QWidget* parent) : parent_(parent) {}
    // The window the message boxes belong to.
    void setParent(QWidget* parent) { parent_ = parent; }

    Answer ask(const std::string& text, Buttons buttons, Tone tone = Tone::Confirmation) override;
    void showMessage(const std::string& text) override;
    void openDocument(const std::string& pathOrUrl) override;
    void startProgram(const std::string& program, const std::vector<std::string>& args) override;
    void openInTextEditor(const std::string& program, const std::string& file) override;
    // A warning whose safe answer, No, is the default; the fingerprint can be selected and copied.
    bool acceptServerKey(const std::string& question, const std::string& fingerprint) override;

    // Tests replace the dialogs: when set, ask() and showMessage() go here instead.
    std::function<Answer(const std::string&, Buttons)> scriptedAnswer;
    std::function<void(const std::string&)> scriptedMessage;

private:
    template <class F>
    void tell(F&& f);
    QPointer<QWidget> parent_;
};

}  // namespace pm::ui
