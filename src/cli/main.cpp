/*
 * Reads the global options, finds the command, prepares the workspace and session, and runs the
 * command with the remaining arguments. Commands report trouble by throwing, and the handlers here
 * turn that into a message and an exit status: 2 for a wrong command line, 1 for a failure.
 */
#include "cli.h"
#include "interrupt.h"

#include "session/lifecycle.h"
#include "session/workspace.h"

#include "base/apphome.h"
#include "base/errors.h"
#include "base/version.h"

#include <iostream>

using namespace pm;

namespace {

void printUsage(std::ostream& os) {
    os << "usage: postmill-cli [--home DIR] COMMAND [ARGS]\n\ncommands:\n";
    for (const auto& c : cli::commands()) os << "  " << c.usage << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> all(argv + 1, argv + argc);
    std::optional<std::string> home;
    std::size_t i = 0;
    // Stops at the first word that is no global option. With "--home /x serve blog" it ends at i =
    // 2, so "serve" is the command and "blog" its only argument.
    for (; i < all.size(); ++i) {
        // A "--home" with nothing after it falls through and is reported as an unknown command.
        if (all[i] == "--home" && i + 1 < all.size()) {
            home = all[++i];
        } else if (all[i].rfind("--home=", 0) == 0) {
            home = all[i].substr(7);
        } else if (all[i] == "--help" || all[i] == "-h") {
            printUsage(std::cout);
            return 0;
        } else if (all[i] == "--version") {
            std::cout << "postmill-cli " << fileVersionText(currentExecutablePath(argv[0])) << "\n";
            return 0;
        } else {
            break;
        }
    }
    if (i >= all.size()) {
        printUsage(std::cerr);
        return 2;
    }
    const std::string name = all[i];
    const cli::CommandEntry* entry = nullptr;
    for (const auto& c : cli::commands()) {
        if (c.name == name) entry = &c;
    }
    if (entry == nullptr) {
        std::cerr << "postmill-cli: unknown command '" << name << "'\n";
        printUsage(std::cerr);
        return 2;
    }

    cli::CliHost host;
    Workspace ws;
    ws.host = &host;
    cli::Args args(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.end()));
    cli::Context ctx{ws, host, args, std::cout, std::cerr};
    // Declared after the workspace, so its watcher thread is joined before the workspace is
    // destroyed.
    const cli::InterruptStop interrupt;
    ws.stop = interrupt.token();
    // A command ended by Ctrl+C failed on purpose: that is what the user is told.
    const auto stopped = [&interrupt] {
        if (!interrupt.requested()) return false;
        std::cout.flush();
        std::cerr << "Stopped by Ctrl+C.\n";
        return true;
    };
    try {
        const std::string exe = currentExecutablePath(argv[0]);
        ws.home = resolveAppHome(home, exe);
        ws.version = VersionInfo::ofExecutable(exe);
        // Set before the session starts, so that its log lines are shown too; a command whose
        // output is a listing replaces this listener.
        ws.log.setListener([](const std::string& line) { cli::printLine(std::cout, line); });
        startSession(ws, {});
        // The password key and the editor font come from the application settings.
        restoreAppSettings(ws);
        return entry->run(ctx);
    } catch (const cli::UsageError& e) {
        std::cerr << "postmill-cli: " << e.text << "\nusage: postmill-cli [--home DIR] " << entry->usage << "\n";
        return 2;
    } catch (const Error& e) {
        if (stopped()) return 1;
        // Flushed first, so that the output so far comes before the error on a shared terminal.
        std::cout.flush();
        cli::printLine(std::cerr, e.what());
        return 1;
    } catch (const std::exception& e) {
        if (stopped()) return 1;
        std::cout.flush();
        std::cerr << e.what() << "\n";
        return 1;
    }
}
