#include "backgroundhost.h"

#include <QtGlobal>

namespace pm::ui {

Answer BackgroundHost::ask(const std::string& text, Buttons buttons, Tone) {
    // Commands beside the window ask before and after their background part, never in it: a
    // question from there is a fault, answered with the choice that changes nothing.
    qWarning("A question from a background command was refused: %s", text.c_str());
    return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
}

bool BackgroundHost::acceptServerKey(const std::string& question, const std::string& fingerprint) {
    if (approved_.count(fingerprint) != 0) return true;
    const std::lock_guard lock(mutex_);
    if (!refused_) refused_ = KeyQuestion{question, fingerprint};
    return false;
}

std::optional<BackgroundHost::KeyQuestion> BackgroundHost::refusedKey() const {
    const std::lock_guard lock(mutex_);
    return refused_;
}

}  // namespace pm::ui
