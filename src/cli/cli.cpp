/*
 * Gives the commands a host that answers without a user, an argument parser, and a way to open a
 * project by name. Args works by removal: whatever a call takes is erased, so finish can reject
 * the rest. Options with a value must therefore be taken before positionals, or the value in
 * "--post x" would be taken as the project name. Texts are held as Windows-1250 and become UTF-8
 * in printLine.
 */
#include "cli.h"

#include "session/session.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/process.h"
#include "base/text.h"

#include <iostream>
#include <unistd.h>

namespace pm::cli {

Answer CliHost::ask(const std::string& text, Buttons buttons, Tone) {
    return answer ? answer(text, buttons) : Answer::No;
}

void CliHost::showMessage(const std::string& text) { printLine(std::cerr, text); }

void CliHost::openDocument(const std::string& pathOrUrl) {
    if (!allowOpen) return;
    // A program or script runs by itself; anything else opens with the desktop's program for it.
    if (pathOrUrl.find("://") == std::string::npos && ::access(toFsPath(pathOrUrl).c_str(), X_OK) == 0 &&
        fileExists(pathOrUrl)) {
        startProgram(pathOrUrl, {});
    } else {
        startProgram("xdg-open", {pathOrUrl});
    }
}

void CliHost::startProgram(const std::string& program, const std::vector<std::string>& args) {
    if (!startDetached(program, args)) printLine(std::cerr, "Cannot start " + program);
}

void CliHost::openInTextEditor(const std::string&, const std::string& file) { printLine(std::cout, file); }

bool CliHost::acceptServerKey(const std::string& question, const std::string& fingerprint) {
    if (acceptedServerKey && *acceptedServerKey == fingerprint) return true;
    printLine(std::cerr, question);
    printLine(std::cerr, "Not accepted. After checking the fingerprint, run the command again with --accept-host-key " +
                             fingerprint);
    return false;
}

void printLine(std::ostream& os, std::string_view cp1250) { os << codepage::toUtf8(cp1250) << '\n'; }

bool Args::flag(std::string_view name) {
    // Only the first match is erased, so a flag given twice leaves a copy behind for finish to
    // report.
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            args_.erase(it);
            return true;
        }
    }
    return false;
}

std::optional<std::string> Args::option(std::string_view name) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            if (it + 1 == args_.end()) throw UsageError{std::string(name) + " needs a value"};
            // The next argument is taken whatever it looks like, even one starting with "--". The
            // "=" form below can give an empty value, which differs from nullopt, the result when
            // the option is absent.
            std::string v = *(it + 1);
            args_.erase(it, it + 2);
            return v;
        }
        const std::string prefix = std::string(name) + "=";
        if (it->rfind(prefix, 0) == 0) {
            std::string v = it->substr(prefix.size());
            args_.erase(it);
            return v;
        }
    }
    return std::nullopt;
}

std::string Args::positional(std::string_view what) {
    auto v = optionalPositional();
    if (!v) throw UsageError{"missing " + std::string(what)};
    return *v;
}

std::optional<std::string> Args::optionalPositional() {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        // Only a leading "--" is passed over, so "-" or "-x" counts as a positional.
        if (it->rfind("--", 0) != 0) {
            std::string v = *it;
            args_.erase(it);
            return v;
        }
    }
    return std::nullopt;
}

void Args::finish() const {
    if (!args_.empty()) throw UsageError{"unexpected argument '" + args_.front() + "'"};
}

void openNamedProject(Context& c, const std::string& name, bool keepChanges) {
    const std::string wanted = codepage::fromUtf8(name);
    int index = -1;
    for (std::size_t i = 0; i < c.ws.projects.size(); ++i) {
        if (c.ws.projects[i] == wanted) index = static_cast<int>(i);
    }
    // Runs only when no exact match was found, so an exact name wins over one that iequals merely
    // accepts. It stops at the first hit.
    for (std::size_t i = 0; index < 0 && i < c.ws.projects.size(); ++i) {
        if (iequals(c.ws.projects[i], wanted)) index = static_cast<int>(i);
    }
    if (index < 0) throw UserError("Project '" + wanted + "' not found in " + c.ws.home.confFolder());
    // The host's answer is swapped just for the opening, so keepChanges does not decide questions
    // that a command raises later.
    auto previous = c.host.answer;
    c.host.answer = [keepChanges](const std::string&, Buttons) { return keepChanges ? Answer::Yes : Answer::No; };
    openProject(c.ws, index);
    c.host.answer = previous;
}

}  // namespace pm::cli
