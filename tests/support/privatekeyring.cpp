/*
 * Starts child programs with chosen descriptors and environment, and builds from them a private
 * D-Bus bus and, on request, a keyring daemon. The constructor starts the bus, reads its address
 * from a pipe, passes that to the daemon and then asks the bus through runProgram until the daemon
 * owns its name. A failure on the way throws within the constructor, which keeps the text for
 * skipReason() and stops whatever already runs. A pid of -1 stands for no child, so stop() may run
 * after any partial start and again in the destructor.
 */
#include "support/privatekeyring.h"

#include "support/testsupport.h"

#include "base/fileio.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pm::test {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(25);
constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kDbusSend = "/usr/bin/dbus-send";
constexpr const char* kKeyringDaemon = "/usr/bin/gnome-keyring-daemon";

// Closes a descriptor when it goes.
struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() noexcept {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

std::vector<char*> cStrings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts argv in a process group of its own with descriptors 0, 1 and 2 from in, out and err. The
// child gets SIGTERM when this process ends, so that a crashed test leaves nothing running.
pid_t startChild(std::vector<std::string> argv, const std::vector<std::string>& extraEnv, int in, int out, int err) {
    // The extra entries come first because a lookup that takes the first match, as glibc's getenv
    // does, then finds the test's HOME before the inherited one.
    std::vector<std::string> env(extraEnv);
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    // Built before the fork, since allocating memory in the child could deadlock if another thread
    // held the heap lock. The pointers refer into argv and env, which must not change from here
    // on.
    std::vector<char*> cargv = cStrings(argv);
    std::vector<char*> cenv = cStrings(env);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that ends after prctl. If it ended earlier the
        // child already has another parent, and it quits here instead of running on alone.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    return pid;
}

// Ends the child's whole group and sets pid to -1, so a second call does nothing. The guard
// matters: negating 0 would signal this process's own group, and negating -1 would address process
// 1.
void stopChild(pid_t& pid) noexcept {
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    if (!waitExit(pid, std::chrono::seconds(5))) {
        ::kill(-pid, SIGKILL);
        waitExit(pid, std::chrono::seconds(5));
    }
    pid = -1;
}

// O_CLOEXEC keeps the descriptor itself out of the children; the copies dup2 makes in startChild
// lose that flag and survive the exec.
int openLog(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600); }

std::string readOr(const std::string& path) {
    std::string text;
    tryReadFile(path, text);
    return text;
}

// The first line the descriptor gives within limit; empty when none came.
std::string readLine(int fd, std::chrono::milliseconds limit) {
    // Reads a byte at a time, so nothing after the newline is consumed. Polling in steps of 50 ms
    // keeps the deadline checked while the pipe is silent; a line cut short by end of input or by
    // the limit is dropped.
    std::string line;
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) break;
        if (c == '\n') return line;
        line.push_back(c);
    }
    return {};
}

bool installed(const char* program) { return ::access(program, X_OK) == 0; }

const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={DIR}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

ProgramResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::seconds limit) {
    ProgramResult r;
    TempDir dir;
    const std::string outPath = dir.file("out");
    const std::string errPath = dir.file("err");
    Fd in{::open("/dev/null", O_RDONLY | O_CLOEXEC)}, out{openLog(outPath)}, err{openLog(errPath)};
    const pid_t pid = startChild(argv, env, in.fd, out.fd, err.fd);
    int status = 0;
    // On a timeout the whole group is killed, status keeps its -1, and err holds a message instead
    // of the program's own output.
    if (!waitExit(pid, limit, &status)) {
        ::kill(-pid, SIGKILL);
        waitExit(pid, std::chrono::seconds(5));
        r.err = argv[0] + " did not finish";
        return r;
    }
    // A program that calls exit(3) gives 3; one ended by a signal gives -1. The outputs are read
    // now because their folder goes with dir on return.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readOr(outPath);
    r.err = readOr(errPath);
    return r;
}

// Failures do not leave as std::exception: they end in error_ with started_ still false, so a test
// can skip.
PrivateKeyring::PrivateKeyring(With with) {
    try {
        if (!installed(kDbusDaemon) || !installed(kDbusSend)) {
            throw std::runtime_error("dbus-daemon or dbus-send is missing (Debian packages dbus-daemon, dbus-bin)");
        }
        if (with == With::Daemon && !installed(kKeyringDaemon)) {
            throw std::runtime_error("gnome-keyring-daemon is missing (Debian package gnome-keyring)");
        }
        std::string config = kBusConfig;
        // 5 is the length of "{DIR}". The bus then creates its socket inside the temporary folder.
        config.replace(config.find("{DIR}"), 5, dir_.path());
        const std::string configPath = dir_.write("bus.conf", config);

        int busOut[2];
        if (::pipe2(busOut, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
        Fd readEnd{busOut[0]}, writeEnd{busOut[1]};
        Fd in{::open("/dev/null", O_RDONLY | O_CLOEXEC)}, log{openLog(dir_.file("bus.log"))};
        bus_ = startChild({kDbusDaemon, "--config-file=" + configPath, "--nofork", "--print-address=1"}, {}, in.fd,
                          writeEnd.fd, log.fd);
        // With the parent's copy closed, the bus holds the last write end. If it exits early,
        // readLine meets the end of input at once rather than waiting out its 15 seconds.
        writeEnd.reset();
        address_ = readLine(readEnd.fd, std::chrono::seconds(15));
        if (address_.empty()) throw std::runtime_error("dbus-daemon gave no address: " + readOr(dir_.file("bus.log")));

        if (with == With::Daemon) {
            // The daemon keeps its keyrings and sockets in folders of its own, never the user's.
            for (const char* sub : {"home", "data", "config", "cache", "run"}) {
                std::filesystem::create_directories(dir_.file(sub));
            }
            ::chmod(dir_.file("run").c_str(), 0700);
            const std::vector<std::string> env = {
                "DBUS_SESSION_BUS_ADDRESS=" + address_, "HOME=" + dir_.file("home"),
                "XDG_DATA_HOME=" + dir_.file("data"),   "XDG_CONFIG_HOME=" + dir_.file("config"),
                "XDG_CACHE_HOME=" + dir_.file("cache"), "XDG_RUNTIME_DIR=" + dir_.file("run"),
            };
            int daemonIn[2];
            // O_CLOEXEC matters for the write end: a daemon that inherited it would hold its own
            // input open and never see it end.
            if (::pipe2(daemonIn, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
            Fd inRead{daemonIn[0]}, inWrite{daemonIn[1]};
            Fd daemonLog{openLog(dir_.file("keyring.log"))};
            daemon_ = startChild({kKeyringDaemon, "--foreground", "--unlock", "--components=secrets"}, env, inRead.fd,
                                 daemonLog.fd, daemonLog.fd);
            inRead.reset();
            // --unlock reads the login keyring's password up to the end of its input.
            const std::string unlock = "private-test-keyring";
            if (::write(inWrite.fd, unlock.data(), unlock.size()) != static_cast<ssize_t>(unlock.size())) {
                throw std::runtime_error("cannot feed gnome-keyring-daemon its password");
            }
            // Closing the write end is what ends the password; until then the daemon would go on
            // reading.
            inWrite.reset();

            // A running process is not enough, as clients need the name on the bus. Each query may
            // take up to 10 s itself, so one begun just before the 20 s deadline can stretch the
            // wait to nearly 30 s.
            const auto until = Clock::now() + std::chrono::seconds(20);
            for (;;) {
                const ProgramResult owner = runProgram(
                    {kDbusSend, "--bus=" + address_, "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                    {}, std::chrono::seconds(10));
                if (owner.out.find("boolean true") != std::string::npos) break;
                // A limit of zero only looks and does not wait. The pid is cleared before the
                // throw so that stop() does not signal a process that has already ended.
                if (waitExit(daemon_, std::chrono::milliseconds(0))) {
                    daemon_ = -1;
                    throw std::runtime_error("gnome-keyring-daemon exited at start: " +
                                             readOr(dir_.file("keyring.log")));
                }
                if (Clock::now() >= until) {
                    throw std::runtime_error("gnome-keyring-daemon did not take the Secret Service name in 20 s: " +
                                             readOr(dir_.file("keyring.log")) + owner.err);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        started_ = true;
    } catch (const std::exception& e) {
        error_ = e.what();
        stop();
    }
}

PrivateKeyring::~PrivateKeyring() { stop(); }

// The daemon goes first, while the bus it is connected to still runs.
void PrivateKeyring::stop() noexcept {
    stopChild(daemon_);
    stopChild(bus_);
}

PrivateKeyring& PrivateKeyring::forThisProcess() {
    // Made on the first call and destroyed at normal program exit, which stops both children.
    static PrivateKeyring keyring;
    // The initializer of a static runs once, so the environment is changed a single time,
    // replacing any inherited address. When the keyring did not start, the variable is left as it
    // was.
    static const bool pointed = [] {
        if (keyring.started()) ::setenv("DBUS_SESSION_BUS_ADDRESS", keyring.address().c_str(), 1);
        return true;
    }();
    (void)pointed;
    return keyring;
}

}  // namespace pm::test
