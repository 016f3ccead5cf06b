#pragma once

#include "base/host.h"

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pm::ui {

// The host of a command running beside the window, which must never wait for the user: messages
// and openings go on to the window's host (which carries them to its thread without waiting), a
// question is refused, and a server's key is accepted only when the user approved its
// fingerprint before. A key not approved is kept, so that the window can ask about it on its own
// thread once the command has ended, and run the command again if the user accepts it.
class BackgroundHost final : public Host {
public:
    BackgroundHost(Host& window, std::set<std::string> approvedKeys)
        : window_(window), approved_(std::move(approvedKeys)) {}

    Answer ask(const std::string& text, Buttons buttons, Tone tone) override;
    void showMessage(const std::string& text) override { window_.showMessage(text); }
    void openDocument(const std::string& pathOrUrl) override { window_.openDocument(pathOrUrl); }
    void startProgram(const std::string& program, const std::vector<std::string>& args) override {
        window_.startProgram(program, args);
    }
    void openInTextEditor(const std::string& program, const std::string& file) override {
        window_.openInTextEditor(program, file);
    }
    bool acceptServerKey(const std::string& question, const std::string& fingerprint) override;

    struct KeyQuestion {
        std::string question;
        std::string fingerprint;
    };
    // The first server key the command met that the user had not approved.
    std::optional<KeyQuestion> refusedKey() const;

private:
    Host& window_;
    const std::set<std::string> approved_;
    mutable std::mutex mutex_;
    std::optional<KeyQuestion> refused_;
};

}  // namespace pm::ui
