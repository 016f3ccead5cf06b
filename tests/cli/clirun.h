#pragma once

#include "support/testsupport.h"

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace pm::test {

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs postmill-cli as a user would, with its own home; shell commands in front (such as a
// ulimit) apply to it. A program that was killed gives status -1.
inline CliResult runCli(const TempDir& dir, const std::string& args, const std::string& shellFirst = "") {
    const std::string errFile = dir.file("stderr.txt");
    const std::string cmd = shellFirst + "exec " + std::string(POSTMILL_CLI) + " --home '" + dir.path() + "' " + args +
                            " 2>'" + errFile + "'";
    CliResult r;
    FILE* p = ::popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    std::size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = dir.read("stderr.txt");
    return r;
}

}  // namespace pm::test
