#pragma once

#include "support/testsupport.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pm::test {

// A server program run as a child process on 127.0.0.1 at a free port, in its own process
// group, stopped by its process id when the object goes.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const noexcept { return port_; }
    // What the program wrote to its standard output, standard error and descriptor 0.
    std::string output() const;

    // SIGKILL now: every connection drops without a goodbye.
    void kill();
    // SIGINT to the program's process group, as Ctrl+C in its terminal sends it. Returns the exit
    // status once it ended by itself, or -1 when it did not end in time (it is killed then).
    int interrupt();
    // SIGSTOP / SIGCONT: the server stops answering but keeps its connections.
    void pause();
    void resume();

protected:
    // Starts argv (argv[0] an absolute path) with all output in logPath, then waits a bounded
    // time for the port to accept connections. {PORT} in an argument or in config (written to
    // configPath first when not empty) becomes the port. Retries with another port when the
    // program exits early. Returns false with the reason in startError_.
    // With fixedPort above 0 that port is used, once.
    bool start(std::vector<std::string> argv, const std::string& logPath, const std::string& configPath = {},
               const std::string& config = {}, int fixedPort = 0);
    // SIGTERM, then SIGKILL to the whole process group.
    void stop() noexcept;

    std::string startError_;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string logPath_;
};

// Runs a short tool to its end with its output in logPath; false with the tool's output in error
// when it fails.
bool runTool(const std::vector<std::string>& argv, const std::string& logPath, std::string& error);

// Debian's pyftpdlib with one account with write rights over a temporary root. A refused login
// is answered at once: pyftpdlib's own pause after each one is switched off.
class PyFtpServer final : public ServerProcess {
public:
    static constexpr const char* kUser = "tester";
    static constexpr const char* kPassword = "Pw-7c1e#9 x";

    enum class Listing {
        Plain,
        // Listings also name what a folder's ".listed" file holds, one name a line: a server
        // that lists names no file system holds ("../x.txt", "a/b"), as a hostile or broken
        // server may.
        WithListedNames,
    };

    // Throws std::runtime_error when the server does not start. With dataBytesPerSecond above 0,
    // data connections (listings, downloads, uploads) trickle at about that rate, as a server may
    // that keeps a command alive without ever stalling.
    explicit PyFtpServer(Listing listing = Listing::Plain, int dataBytesPerSecond = 0);

    // The served folder.
    const std::string& root() const noexcept { return root_; }

    // The server's files by their byte names, as the server sees them; rel is below the root.
    std::string file(const std::string& rel) const { return root_ + "/" + rel; }
    // Writes bytes to rel, creating its folders; returns the path.
    std::string write(const std::string& rel, const std::string& bytes) const;
    // The bytes of rel; a test failure and nothing when it cannot be read.
    std::string read(const std::string& rel) const;
    bool exists(const std::string& rel) const;
    // The names in the folder rel, sorted.
    std::vector<std::string> names(const std::string& rel) const;

    // Counted faults the server injects, one a line: "KIND NAME ARG COUNT" acts on the next COUNT files
    // whose name contains NAME. Kinds: "full NAME CODE N" answers a STOR with CODE (452, 552);
    // "drop NAME - N" closes the connection once some bytes of the file came in; "refuse-rename-
    // onto NAME - N" refuses an RNTO onto an existing file (550).
    void setFaults(const std::string& lines) const;
    // What the server did, in its order: "STOR path", "RNTO path", "DELE path" (paths below the
    // root).
    std::vector<std::string> events() const;
    void clearEvents() const;

    // Successful logins the server has logged so far.
    int loginCount() const;
    // Waits a bounded time until every session the server opened is closed again; false when
    // one is still open then. A server resumed after pause() handles what it missed first: a
    // new session may otherwise meet the old one's leftovers.
    bool waitUntilIdle(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // Faults injected until clearFaults(). DropConnection: the connection that starts an upload
    // of path (as the server names it: "/www/a.html") is closed at once, before any data arrive;
    // a new connection works. LinkDown: the same, and from then on every new connection is closed
    // as soon as it arrives, as when the network is gone. Stall: the whole server stops when that
    // upload starts and answers nothing until resume().
    enum class Fault { DropConnection, LinkDown, Stall };
    void failUploadOf(const std::string& path, Fault fault);
    void clearFaults();
    // The paths of the uploads the server completed, in the order they completed.
    std::vector<std::string> completedUploads() const;

private:
    TempDir dir_;
    std::string root_;
    std::string faults_;
};

// vsftpd with explicit TLS and a self-signed certificate for 127.0.0.1; anonymous login, the
// writable folder "pub". Needs root; when it cannot start, started() is false and skipReason()
// says why.
class VsftpdTlsServer final : public ServerProcess {
public:
    VsftpdTlsServer();

    bool started() const noexcept { return started_; }
    const std::string& skipReason() const noexcept { return startError_; }
    // The certificate the server presents, to be trusted as a CA file.
    const std::string& caFile() const noexcept { return caFile_; }
    const std::string& root() const noexcept { return root_; }

private:
    TempDir dir_;
    std::string root_;
    std::string caFile_;
    bool started_ = false;
};

}  // namespace pm::test
