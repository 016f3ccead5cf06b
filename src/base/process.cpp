/*
 * Finds programs on PATH and starts them in a session of their own, without waiting for them to
 * end. startDetached does its own lookup through posix_spawnp and does not need programExists
 * first.
 */
#include "base/process.h"

#include "base/paths.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pm {

bool programExists(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return ::access(toFsPath(program).c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string p = path;
    std::size_t start = 0;
    // The comparison includes the size so that an empty entry after a trailing colon is still
    // tried; an empty entry means the current folder.
    while (start <= p.size()) {
        const auto colon = p.find(':', start);
        const std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        const std::string full = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

bool startDetached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argvStrings;
    argvStrings.push_back(toFsPath(program).string());
    for (const auto& a : args) argvStrings.push_back(toFsPath(a).string());
    std::vector<char*> argv;
    // The pointers are taken only once argvStrings is complete, because its growth could move the
    // strings.
    for (auto& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // A double fork leaves no zombie behind: the grandchild is adopted by init.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::setsid();
        pid_t grand = 0;
        const int rc = ::posix_spawnp(&grand, argv[0], nullptr, nullptr, argv.data(), environ);
        ::_exit(rc == 0 ? 0 : 127);
    }
    // This wait is short: the child exits as soon as the spawn returns, and its exit code 0 or 127
    // tells whether the program started.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pm
