#pragma once

#include "session/workspace.h"

#include "base/host.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm::cli {

// Wrong usage: exit status 2 with the text on standard error.
struct UsageError {
    std::string text;
};

// The command line's host: questions are answered by the command's flags, messages go to
// standard error, nothing is opened unless a flag asks for it.
class CliHost final : public Host {
public:
    // Decides the answer to a question; the default answers No (Cancel where offered... never).
    std::function<Answer(const std::string& text, Buttons buttons)> answer;
    bool allowOpen = false;
    // --accept-host-key: the one server key fingerprint ("SHA256:...") to trust besides the
    // known-hosts files; without it no unknown or changed key is trusted.
    std::optional<std::string> acceptedServerKey;

    Answer ask(const std::string& text, Buttons buttons, Tone tone) override;
    void showMessage(const std::string& text) override;
    void openDocument(const std::string& pathOrUrl) override;
    void startProgram(const std::string& program, const std::vector<std::string>& args) override;
    void openInTextEditor(const std::string& program, const std::string& file) override;
    bool acceptServerKey(const std::string& question, const std::string& fingerprint) override;
};

// The arguments after the command name, with simple flag parsing.
class Args {
public:
    explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}
    // Removes "--name" and reports whether it was there.
    bool flag(std::string_view name);
    // Removes "--name VALUE" (or "--name=VALUE") and returns the value.
    std::optional<std::string> option(std::string_view name);
    // The next positional argument, removed; UsageError naming what is missing when none.
    std::string positional(std::string_view what);
    std::optional<std::string> optionalPositional();
    // UsageError when anything is left.
    void finish() const;

private:
    std::vector<std::string> args_;
};

struct Context {
    Workspace& ws;
    CliHost& host;
    Args& args;
    std::ostream& out;
    std::ostream& err;
};

// Prints Windows-1250 text as UTF-8, one line.
void printLine(std::ostream& os, std::string_view cp1250);

// Opens the named project as the window does when it is clicked in the list. The question about
// change keys left from the last run is answered by keepChanges.
void openNamedProject(Context& c, const std::string& name, bool keepChanges);
// openNamedProject for a command that talks to the server; with passwordEnv (--password-env VAR)
// the clear password comes from that environment variable. Otherwise, when needsPassword, a
// project that keeps its password in the system keyring finds it there.
void openProjectForFtp(Context& c, const std::string& name, const std::optional<std::string>& passwordEnv,
                       bool needsPassword = true);
// Takes --accept-host-key FINGERPRINT, which every command that talks to the server has: that SFTP
// host key is trusted (and remembered in the project's known-hosts file).
void takeHostKeyOption(Context& c);
// Stops a command that talks to the server when the open project has no password, saying how to
// give it (and, for a project that keeps it in the system keyring, why the keyring did not).
void requireFtpPassword(Context& c);

using Command = int (*)(Context&);
struct CommandEntry {
    std::string_view name;
    Command run;
    std::string_view usage;
};
const std::vector<CommandEntry>& commands();

}  // namespace pm::cli
