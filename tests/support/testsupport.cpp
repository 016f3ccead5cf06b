/*
 * Gives tests scratch folders, a scripted host, file checks and bounded waits for child processes.
 * A TempDir makes its folder when constructed, resolves relative names through file() and deletes
 * the tree when destroyed. FakeHost answers from a queue and logs its calls, and
 * prepareTestWorkspace ties both to a workspace. The XML and feed checks run outside programs
 * through the shell, with their output caught in a TempDir of their own.
 */
#include "support/testsupport.h"

#include "base/codepage.h"
#include "base/fileio.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace pm::test {

void expectNowhere(std::string_view secret, std::string_view out, std::string_view err, const std::string& folder) {
    EXPECT_EQ(out.find(secret), std::string_view::npos) << out;
    EXPECT_EQ(err.find(secret), std::string_view::npos) << err;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::string bytes;
        tryReadFile(e.path().string(), bytes);
        EXPECT_EQ(bytes.find(secret), std::string::npos) << e.path();
    }
}

void editKeepingSizeAndTime(const std::string& path, const std::function<void(std::string&)>& edit) {
    // Taken before the read below, since reading may itself move the access time that is to be put
    // back.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    std::string bytes;
    ASSERT_TRUE(tryReadFile(path, bytes)) << path;
    const std::size_t size = bytes.size();
    edit(bytes);
    // An edit that changed the length ends here, before the file is opened for writing, so the
    // file stays untouched.
    ASSERT_EQ(bytes.size(), size) << path;
    // r+b overwrites in place without truncating; as the length is the same, no old bytes are left
    // behind.
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // Set only after fclose has flushed the bytes, as a later write would give a new modification
    // time. The inode's change time is not put back.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

bool waitExit(pid_t pid, std::chrono::milliseconds limit, int* status) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int st = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &st, WNOHANG);
        // waitpid gives 0 while the child still runs. ECHILD means there is no such child to wait
        // for, which counts as ended, with st still 0.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (status != nullptr) *status = st;
            return true;
        }
        // Checked after the poll, so even a limit of 0 looks once. With 60 ms the polls come at
        // about 0, 25, 50 and 75 ms, and the last one gives up.
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

namespace {
// Shared by every TempDir of the process; atomic, so that threads draw different numbers.
std::atomic<int> counter{0};
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path root = base != nullptr && *base != '\0' ? base : "/tmp";
    for (;;) {
        auto p = root / ("postmill-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::error_code ec;
        // False for a name already taken: a folder left by an earlier process with the same pid is
        // passed over for the next number.
        if (std::filesystem::create_directory(p, ec)) {
            path_ = p.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view relative) const { return path_ + "/" + std::string(relative); }

std::string TempDir::write(std::string_view relative, std::string_view bytes) const {
    const std::string p = file(relative);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    writeFile(p, bytes);
    return p;
}

std::string TempDir::read(std::string_view relative) const { return readFile(file(relative)); }

bool TempDir::exists(std::string_view relative) const { return std::filesystem::exists(file(relative)); }

std::string TempDir::unreadable(std::string_view relative) const {
    const std::string p = file(relative);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    // create_symlink fails on an existing name, while remove accepts a missing one.
    std::filesystem::remove(p);
    std::filesystem::create_symlink("/proc/self/mem", p);
    return p;
}

bool TempDir::isStillUnreadable(std::string_view relative) const {
    std::error_code ec;
    // is_symlink looks at the link itself, not at its target, so a regular file renamed over it
    // gives false.
    return std::filesystem::is_symlink(file(relative), ec) &&
           std::filesystem::read_symlink(file(relative), ec) == "/proc/self/mem";
}

std::string TempDir::sparse(std::string_view relative, std::uint64_t bytes) const {
    const std::string p = write(relative, "");
    std::filesystem::resize_file(p, bytes);
    return p;
}

Answer FakeHost::ask(const std::string& text, Buttons, Tone) {
    asked.push_back(text);
    if (answers.empty()) return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

void FakeHost::showMessage(const std::string& text) { messages.push_back(text); }
void FakeHost::openDocument(const std::string& pathOrUrl) { opened.push_back(pathOrUrl); }
void FakeHost::startProgram(const std::string& program, const std::vector<std::string>& args) {
    std::string line = program;
    for (const auto& a : args) line += " " + a;
    started.push_back(line);
}
void FakeHost::openInTextEditor(const std::string& program, const std::string& file) {
    started.push_back(program + " " + file);
}

void prepareTestWorkspace(BaseWorkspace& ws, const TempDir& dir, FakeHost& host) {
    // Only the address is kept, so host must outlive ws; TestWorkspaceOf declares it first and
    // thus destroys it last.
    ws.host = &host;
    ws.home.home = dir.path();
    ws.home.exePath = dir.file("postmill");
    ws.version = VersionInfo{"1.0.0.1", "1.0.0", "21.12.2026 10:00:00"};
}

::testing::AssertionResult wellFormedXml(const std::string& path) {
    const TempDir dir;
    const std::string log = dir.file("xmllint.log");
    const int status = std::system(("xmllint --noout '" + path + "' >'" + log + "' 2>&1").c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    std::string report;
    tryReadFile(log, report);
    return ::testing::AssertionFailure() << path << " is not well-formed XML:\n" << report;
}

namespace {

// Runs a shell command with its output in a file; its exit status, and the output in *output.
int runLogged(const std::string& command, std::string* output) {
    const TempDir dir;
    const std::string log = dir.file("command.log");
    const int status = std::system((command + " >'" + log + "' 2>&1").c_str());
    if (output != nullptr) tryReadFile(log, *output);
    // -1 stands for a shell ended by a signal, so that it cannot pass for exit status 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool feedparserInstalled() { return runLogged("/usr/bin/python3 -c 'import feedparser'", nullptr) == 0; }

::testing::AssertionResult feedsParse(const std::vector<std::string>& files) {
    // A line "<file>: ok" for each file feedparser reads without complaint, "<file>: <complaint>"
    // for the others.
    std::string command =
        "/usr/bin/python3 -c \"import feedparser, sys\n"
        "for f in sys.argv[1:]:\n"
        "    d = feedparser.parse(f)\n"
        "    print(f + ': ' + (str(d.get('bozo_exception')) if d.bozo else 'ok'))\"";
    for (const auto& f : files) command += " '" + f + "'";
    std::string report;
    const int status = runLogged(command, &report);
    bool ok = status == 0;
    // The exit status alone is not enough: the script prints a complaint and still exits with 0,
    // so each file needs its own ok line.
    for (const auto& f : files) ok = ok && report.find(f + ": ok\n") != std::string::npos;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "feedparser complains:\n" << report;
}

std::string cp(std::string_view utf8) { return codepage::fromUtf8(utf8); }

}  // namespace pm::test
