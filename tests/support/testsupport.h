#pragma once

#include "base/baseworkspace.h"
#include "base/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace pm::test {

// Waits a bounded time for the child pid to end; true when it did (and was reaped), its wait
// status in *status.
bool waitExit(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr);

// Changes the file's bytes with edit (which must keep their number) and puts its size and times
// back as they were: a change that only the bytes tell.
void editKeepingSizeAndTime(const std::string& path, const std::function<void(std::string&)>& edit);

// Neither what a program printed nor any file below folder holds secret.
void expectNowhere(std::string_view secret, std::string_view out, std::string_view err, const std::string& folder);

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const noexcept { return path_; }
    // path + "/" + relative
    std::string file(std::string_view relative) const;
    // Writes bytes to a file below the folder, creating its folders.
    std::string write(std::string_view relative, std::string_view bytes) const;
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;
    // Puts at relative a file that is there but cannot be read, even by root (the tests run as
    // root, where permissions stop no read): a link to /proc/self/mem, a regular file whose every
    // read at its start fails with an I/O error. Anything written over it by rename replaces the
    // link, which isStillUnreadable then tells.
    std::string unreadable(std::string_view relative) const;
    bool isStillUnreadable(std::string_view relative) const;
    // A file of that many zero bytes, taking no disk space.
    std::string sparse(std::string_view relative, std::uint64_t bytes) const;

private:
    std::string path_;
};

// A host that answers from a script and records what it was asked and told.
class FakeHost final : public Host {
public:
    std::deque<Answer> answers;      // consumed in order; empty answers No
    std::vector<std::string> asked;  // question texts
    std::vector<std::string> messages;
    std::vector<std::string> opened;
    std::vector<std::string> started;

    Answer ask(const std::string& text, Buttons buttons, Tone tone) override;
    void showMessage(const std::string& text) override;
    void openDocument(const std::string& pathOrUrl) override;
    void startProgram(const std::string& program, const std::vector<std::string>& args) override;
    void openInTextEditor(const std::string& program, const std::string& file) override;
};

// Points a workspace's home at a temporary folder and gives it the host and fixed version texts.
void prepareTestWorkspace(BaseWorkspace& ws, const TempDir& dir, FakeHost& host);

// A workspace of one floor whose home is a temporary folder: each test program uses the floor of
// the library it tests.
template <class W>
struct TestWorkspaceOf {
    TempDir dir;
    FakeHost host;
    W ws;
    TestWorkspaceOf() { prepareTestWorkspace(ws, dir, host); }
};

// Runs f, expecting it to throw E; returns the message. Nothing thrown is a test failure.
template <class E, class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// Whether xmllint (Debian package libxml2-utils) finds the file well-formed; a failure carries
// its report. Tests skip this check when programExists("xmllint") is false.
::testing::AssertionResult wellFormedXml(const std::string& path);

// Whether Debian's python3-feedparser is installed; tests skip the feed parser check without it.
bool feedparserInstalled();
// Whether feedparser reads every file without complaint (its "bozo" flag), in one python3 run; a
// failure carries each file's complaint.
::testing::AssertionResult feedsParse(const std::vector<std::string>& files);

// Windows-1250 bytes of a UTF-8 literal, for readable test expectations.
std::string cp(std::string_view utf8);

}  // namespace pm::test
