/*
 * Runs real FTP servers as child processes for the tests. ServerProcess starts a program in its
 * own process group with its output in a log file, waits until its port accepts a connection, and
 * signals the whole group to pause or end it. PyFtpServer runs a pyftpdlib script and exchanges
 * small files with it while it runs: the test writes the faults it wants, the script appends
 * events, and transfers and logins are read from the log. VsftpdTlsServer prepares a certificate,
 * an upload folder and a configuration, and then starts vsftpd with TLS required.
 */
#include "support/ftpserver.h"

#include "support/testsupport.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the servers
// inherit the test's environment.
extern char** environ;

namespace pm::test {

namespace {

using Clock = std::chrono::steady_clock;
// The limit for one start attempt. A server that is still running but silent after it is given up,
// not tried again.
constexpr auto kStartWait = std::chrono::seconds(15);
constexpr auto kStopWait = std::chrono::seconds(5);
constexpr auto kPoll = std::chrono::milliseconds(25);

// Port and address are stored in network byte order. Port 0 makes bind() choose a free port, which
// freePort() relies on.
sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// A port the system just handed out, free again once the socket is closed.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in addr = loopback(0);
    socklen_t len = sizeof addr;
    // getsockname() overwrites addr with the real address, so after it sin_port holds the port the
    // system chose instead of 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // Saved before close(), which may set errno itself.
        const int err = errno;
        ::close(fd);
        throw std::runtime_error(std::string("bind: ") + std::strerror(err));
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Makes a real connection and drops it at once, so the server sees a short session without a
// login. A failure to get a socket counts as "not yet", and the caller asks again.
bool portAccepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const sockaddr_in addr = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
        text.replace(pos, from.size(), to);
    }
    return text;
}

// Starts argv with descriptors 0, 1 and 2 on logPath, in a process group of its own.
pid_t spawn(const std::vector<std::string>& argv, const std::string& logPath) {
    // The pointers lead into the strings of argv, which therefore must stay unchanged until
    // posix_spawn() has returned. The list has to end with a null pointer.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: the log is opened as descriptor 0 and then
    // copied to 1 and 2. O_APPEND keeps the output of an earlier attempt in the same log.
    posix_spawn_file_actions_addopen(&actions, 0, logPath.c_str(), O_RDWR | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 means a new group whose number is the child's own pid. That is why the methods below
    // can signal -pid and also reach processes the server has forked.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    pid_t pid = -1;
    // The program is given by path; posix_spawn() does not search PATH. It returns the error
    // number instead of setting errno, so rc is what strerror() gets below.
    const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

}  // namespace

// Runs a program to its end, for at most 60 seconds. On failure error names the program and, if it
// ended by itself, carries its log; on success error is left as it was.
bool runTool(const std::vector<std::string>& argv, const std::string& logPath, std::string& error) {
    const pid_t pid = spawn(argv, logPath);
    int status = 0;
    if (!waitExit(pid, std::chrono::seconds(60), &status)) {
        ::kill(pid, SIGKILL);
        // A killed child still has to be waited for, or it would remain as a zombie.
        waitExit(pid, kStopWait);
        error = argv[0] + " did not finish";
        return false;
    }
    // An end by a signal is a failure too, and WEXITSTATUS is meaningful only after WIFEXITED.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string out;
        tryReadFile(logPath, out);
        error = argv[0] + " failed: " + out;
        return false;
    }
    return true;
}

// Ends a server that is still running when a test leaves early. After stop(), kill() or
// interrupt() pid_ is -1, and this does nothing.
ServerProcess::~ServerProcess() { stop(); }

// Gives an empty text before the first start and when the log cannot be read.
std::string ServerProcess::output() const {
    std::string out;
    if (!logPath_.empty()) tryReadFile(logPath_, out);
    return out;
}

// Replaces {PORT} in the arguments and in the configuration, starts the program and returns true
// once the port accepts a connection. On false, startError_ tells why and no process is left
// running.
bool ServerProcess::start(std::vector<std::string> argv, const std::string& logPath, const std::string& configPath,
                          const std::string& config, int fixedPort) {
    logPath_ = logPath;
    // Between freePort() closing its socket and the server binding the port, another process can
    // take it. The server then exits, and the next attempt picks another number. A fixed port gets
    // one attempt, since a repeat would use the same number.
    for (int attempt = 0; attempt < (fixedPort > 0 ? 1 : 3); ++attempt) {
        port_ = fixedPort > 0 ? fixedPort : freePort();
        const std::string port = std::to_string(port_);
        std::vector<std::string> args;
        for (const auto& a : argv) args.push_back(replaceAll(a, "{PORT}", port));
        // Written again for each attempt, because the port in it changes.
        if (!configPath.empty()) writeFile(configPath, replaceAll(config, "{PORT}", port));
        pid_ = spawn(args, logPath);

        const auto until = Clock::now() + kStartWait;
        bool exited = false;
        while (Clock::now() < until) {
            if (portAccepts(port_)) return true;
            // Besides telling that the server has exited, this collects the child. Its number may
            // then be given to another process, so pid_ is reset below before anything can signal
            // it.
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                exited = true;
                break;
            }
            std::this_thread::sleep_for(kPoll);
        }
        // The process runs but does not answer, which a different port would not cure, so it is
        // ended and no further attempt is made.
        if (!exited) {
            stop();
            startError_ = argv[0] + " did not accept connections on port " + port;
            return false;
        }
        pid_ = -1;
        // The log is appended to, so after several attempts this text holds the output of all of
        // them.
        startError_ = argv[0] + " exited at start: " + output();
    }
    return false;
}

void ServerProcess::stop() noexcept {
    // The guard matters for the negated number: with pid_ at -1 the signals would go to process 1,
    // and with 0 to the test's own group. SIGCONT comes first because a stopped process acts on
    // SIGTERM only once it continues.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGCONT);
    ::kill(-pid_, SIGTERM);
    if (!waitExit(pid_, kStopWait)) {
        ::kill(-pid_, SIGKILL);
        waitExit(pid_, kStopWait);
    }
    // Session processes of the group (vsftpd forks one per connection).
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
}

// Ends the server without a chance to finish or say goodbye, as a crash would. SIGKILL also works
// on a paused server, so no SIGCONT is needed.
void ServerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    waitExit(pid_, kStopWait);
    pid_ = -1;
}

// Sends what Ctrl+C would and returns the exit code. The result is -1 when no server runs, when it
// does not end in time, or when a signal ended it. A paused server must be resumed first, since
// SIGINT waits until it continues.
int ServerProcess::interrupt() {
    if (pid_ <= 0) return -1;
    ::kill(-pid_, SIGINT);
    int status = 0;
    if (!waitExit(pid_, kStopWait, &status)) {
        stop();
        return -1;
    }
    ::kill(-pid_, SIGKILL);  // anything the program left in its group
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SIGSTOP cannot be caught, so the server falls silent at once. Its connections stay open, and the
// client sees no error, just no answer.
void ServerProcess::pause() {
    if (pid_ > 0) ::kill(-pid_, SIGSTOP);
}

// Also wakes a server that stopped itself at a "stall" fault.
void ServerProcess::resume() {
    if (pid_ > 0) ::kill(-pid_, SIGCONT);
}

// The served folder and the account as arguments; "listed" for Listing::WithListedNames, then the
// bytes a second that data connections may carry (0: no limit), the faults file
// (PyFtpServer::failUploadOf), the counted faults file (setFaults) and the events file (events).
constexpr const char* kPyFtpScript = R"(import os, signal, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

class ListingFS(AbstractedFS):
    def listdir(self, path):
        names = [n for n in super().listdir(path) if n != '.listed']
        extra = os.path.join(path, '.listed')
        if os.path.isfile(extra):
            with open(extra, encoding='utf8') as f:
                names += [line.rstrip('\n') for line in f if line.strip()]
        return names

port, root, user, password, listing, rate, faults, counted, events = sys.argv[1:10]

def read_faults():
    try:
        with open(faults, encoding='utf8') as f:
            return [line.rstrip('\n').split(' ', 1) for line in f if line.strip()]
    except OSError:
        return []

def take(kind, path):
    """The argument of the first counted fault of this kind whose name is in the file's name, counted down."""
    if not os.path.isfile(counted):
        return None
    with open(counted, encoding='utf8') as f:
        lines = [l.split() for l in f if l.strip()]
    found = None
    for l in lines:
        if found is None and l[0] == kind and l[1] in os.path.basename(path) and int(l[3]) > 0:
            l[3] = str(int(l[3]) - 1)
            found = l[2]
    with open(counted, 'w', encoding='utf8') as f:
        f.writelines(' '.join(l) + '\n' for l in lines)
    return found

def event(what, path):
    with open(events, 'a', encoding='utf8') as f:
        f.write(what + ' ' + os.path.relpath(path, root) + '\n')

# Faults the test asks for in its faults file, one a line: "drop PATH" closes the connection that
# starts an upload of PATH; "cut PATH" does that and then closes every new connection at once
# ("down"), as a network that is gone would; "stall PATH" stops the whole server when an upload of
# PATH starts, as a server that falls silent, until the test resumes it. The counted faults are
# described at setFaults.
class Handler(FTPHandler):
    drop_after_data = False
    def handle(self):
        if any(f[0] == 'down' for f in read_faults()):
            self.close()
            return
        super().handle()
    def ftp_STOR(self, file, mode='w'):
        path = self.fs.fs2ftp(file)
        for f in read_faults():
            if len(f) == 2 and f[0] == 'stall' and f[1] == path:
                self.log('fault: the server falls silent at the upload of %s' % path)
                os.kill(os.getpid(), signal.SIGSTOP)
            if len(f) == 2 and f[0] in ('drop', 'cut') and f[1] == path:
                if f[0] == 'cut':
                    with open(faults, 'a', encoding='utf8') as out:
                        out.write('down\n')
                self.log('fault: dropped the upload of %s' % path)
                self.close()
                return
        code = take('full', file)
        if code:
            self.respond(code + ' Insufficient storage space.')
            return
        self.drop_after_data = take('drop', file) is not None
        return super().ftp_STOR(file, mode)
    def on_file_received(self, file):
        event('STOR', file)
    def ftp_RNTO(self, path):
        if take('refuse-rename-onto', path) is not None and os.path.exists(path):
            self._rnfr = None
            self.respond('550 Cannot rename onto an existing file.')
            return
        result = super().ftp_RNTO(path)
        event('RNTO', path)
        return result
    def ftp_DELE(self, path):
        result = super().ftp_DELE(path)
        event('DELE', path)
        return result

# The connection drops once some bytes of a file came in: the file stays as far as it got.
class DroppingDTP(DTPHandler):
    def handle_read(self):
        super().handle_read()
        if self.cmd_channel.drop_after_data:
            self.cmd_channel.drop_after_data = False
            self.cmd_channel.close()
    handle_read_event = handle_read

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm='elradfmwMT')
Handler.authorizer = authorizer
# A refused login is answered at once, not after three seconds.
Handler.auth_failed_timeout = 0
Handler.dtp_handler = DroppingDTP
if listing == 'listed':
    Handler.abstracted_fs = ListingFS
if int(rate) > 0:
    # Sends and receives in pieces of at most rate bytes, a second or so apart.
    class Trickle(ThrottledDTPHandler, DroppingDTP):
        write_limit = int(rate)
        read_limit = int(rate)
    Handler.dtp_handler = Trickle
FTPServer(('127.0.0.1', int(port)), Handler).serve_forever()
)";

// The arguments after the script must keep the order in which it unpacks sys.argv[1:10]. -u keeps
// Python from buffering its output, so the log that other methods read is current. The faults file
// need not exist: the script takes a missing one as no faults. A server that does not start
// throws, so a constructed object has a running one.
PyFtpServer::PyFtpServer(Listing listing, int dataBytesPerSecond)
    : root_(dir_.file("root")), faults_(dir_.file("faults")) {
    std::filesystem::create_directories(root_);
    const std::string script = dir_.write("server.py", kPyFtpScript);
    if (!start({"/usr/bin/python3", "-u", script, "{PORT}", root_, kUser, kPassword,
                listing == Listing::WithListedNames ? "listed" : "plain", std::to_string(dataBytesPerSecond), faults_,
                dir_.file("counted-faults"), dir_.file("events")},
               dir_.file("server.log"))) {
        throw std::runtime_error("pyftpdlib: " + startError_);
    }
}

// Raw byte names, unlike the program's files, whose names go through the code page.
std::string PyFtpServer::write(const std::string& rel, const std::string& bytes) const {
    const std::string path = file(rel);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Checked after flush() because a full disk may show only then; a file that could not be
    // opened is caught here as well, as its stream has already failed.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
    return path;
}

// A missing file fails the test but does not end it; the caller goes on with an empty text.
std::string PyFtpServer::read(const std::string& rel) const {
    std::ifstream in(file(rel), std::ios::binary);
    if (!in.good()) {
        ADD_FAILURE() << "cannot read " << rel << " on the server";
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool PyFtpServer::exists(const std::string& rel) const { return std::filesystem::exists(file(rel)); }

// Names what lies on disk directly in the folder, subfolders included, and not what a LIST reply
// would show. Sorted, because a directory is read in no fixed order.
std::vector<std::string> PyFtpServer::names(const std::string& rel) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(file(rel))) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Adds a line to the faults already there; they hold for every matching upload until
// clearFaults(). The script compares path with the full FTP path, such as /www/a.html, not with
// the path on disk. It reads the file at each upload, so a fault can be set while the server runs.
void PyFtpServer::failUploadOf(const std::string& path, Fault fault) {
    std::string faults;
    tryReadFile(faults_, faults);
    const char* kind = fault == Fault::DropConnection ? "drop " : fault == Fault::LinkDown ? "cut " : "stall ";
    writeFile(faults_, faults + kind + path + "\n");
}

// Removes the "down" line too, which the script adds itself after a "cut", so new connections are
// served again.
void PyFtpServer::clearFaults() { deleteFile(faults_); }

std::vector<std::string> PyFtpServer::completedUploads() const {
    // pyftpdlib logs each transfer as "... STOR ROOT/www/a.html completed=1 bytes=6 seconds=0.001",
    // with the path in its file system.
    std::vector<std::string> paths;
    const std::string log = output();
    const std::string start = " STOR ", done = " completed=1 ";
    // For the log line quoted above, line becomes "ROOT/www/a.html completed=1 bytes=6
    // seconds=0.001". Cutting it at the mark and taking off the root gives "/www/a.html".
    for (std::size_t at = log.find(start); at != std::string::npos; at = log.find(start, at + 1)) {
        const std::size_t end = log.find('\n', at);
        const std::string line =
            log.substr(at + start.size(), end == std::string::npos ? end : end - at - start.size());
        // Searched from the end, so a file name that contains the same words stays whole. An
        // upload that broke off is logged without this mark and is skipped.
        const std::size_t mark = line.rfind(done);
        if (mark == std::string::npos) continue;
        std::string path = line.substr(0, mark);
        if (path.rfind(root_, 0) == 0) path.erase(0, root_.size());
        paths.push_back(path);
    }
    return paths;
}

// Counts all logins since the server was started, since the log is not emptied in between.
int PyFtpServer::loginCount() const {
    const std::string log = output();
    int count = 0;
    for (std::size_t pos = 0; (pos = log.find(" logged in.", pos)) != std::string::npos; ++pos) {
        ++count;
    }
    return count;
}

// Replaces all counted faults, while failUploadOf() adds to its own file. Each line needs four
// words without blanks inside: kind, part of a file name, argument, count. With "full a.html 552
// 1" the first upload of a file whose name contains a.html is answered with 552; the count is then
// 0 and the next upload passes. A "drop" line needs the third word as well, though its value is
// not used.
void PyFtpServer::setFaults(const std::string& lines) const { writeFile(dir_.file("counted-faults"), lines); }

// Returns lines such as "STOR www/a.html" in the order they happened, with the path relative to
// the root and so without the leading slash that completedUploads() gives. A last line without its
// line break is still being written and is left out. No file means no events.
std::vector<std::string> PyFtpServer::events() const {
    std::string text;
    tryReadFile(dir_.file("events"), text);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        lines.push_back(text.substr(start, lf - start));
    }
    return lines;
}

// A missing file is no error here. The script opens the file for each event, so the next one
// creates it again.
void PyFtpServer::clearEvents() const { std::filesystem::remove(dir_.file("events")); }

// A client can be done before the server has closed its side, so a test that looks at the results
// waits here. The server is idle when as many sessions were closed as opened. The log is checked
// before the time, so even a limit of zero gets one look.
bool PyFtpServer::waitUntilIdle(std::chrono::milliseconds limit) const {
    const auto count = [](const std::string& log, const std::string& what) {
        int n = 0;
        for (std::size_t pos = 0; (pos = log.find(what, pos)) != std::string::npos; ++pos) ++n;
        return n;
    };
    const auto until = Clock::now() + limit;
    for (;;) {
        const std::string log = output();
        if (count(log, "FTP session opened") == count(log, "FTP session closed")) return true;
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(kPoll);
    }
}

// Does not throw when the machine lacks something the server needs: it returns early with the
// reason in startError_, and the test can decide what to do. started_ is set only by the last
// step.
VsftpdTlsServer::VsftpdTlsServer() : root_(dir_.file("root")), caFile_(dir_.file("cert.pem")) {
    if (::geteuid() != 0) {
        startError_ = "vsftpd runs as a test server only as root";
        return;
    }
    if (::access("/usr/sbin/vsftpd", X_OK) != 0 || ::access("/usr/bin/openssl", X_OK) != 0) {
        startError_ = "vsftpd or openssl is not installed";
        return;
    }
    std::filesystem::create_directories(root_ + "/pub");
    // Anonymous sessions run as the user "ftp", who may write only below the root.
    const passwd* ftp = ::getpwnam("ftp");
    if (ftp == nullptr) {
        startError_ = "the user \"ftp\" that vsftpd's anonymous sessions run as does not exist";
        return;
    }
    // Only pub is handed over. The root itself stays with the superuser, because vsftpd refuses a
    // session whose chroot folder its user can write to.
    if (::chown((root_ + "/pub").c_str(), ftp->pw_uid, ftp->pw_gid) != 0) {
        startError_ = std::string("cannot hand the upload folder to \"ftp\": ") + std::strerror(errno);
        return;
    }
    // Makes a self-signed certificate, which is why the same file serves the server as its
    // certificate and the client as its CA. The address is in subjectAltName because clients check
    // the host they connect to against it. -nodes leaves the key without a passphrase, which
    // vsftpd would otherwise need at start.
    if (!runTool({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                  dir_.file("key.pem"), "-out", caFile_},
                 dir_.file("openssl.log"), startError_)) {
        return;
    }
    // background=NO keeps vsftpd the direct child, so pid_ stays its number; start() fills in
    // {PORT}. Both the login and the data connections must use TLS, but require_ssl_reuse=NO also
    // accepts a client whose data connection does not resume the session of the control
    // connection.
    const std::string config =
        "listen=YES\n"
        "listen_ipv6=NO\n"
        "background=NO\n"
        "seccomp_sandbox=NO\n"
        "listen_address=127.0.0.1\n"
        "listen_port={PORT}\n"
        "pasv_enable=YES\n"
        "pasv_address=127.0.0.1\n"
        "anonymous_enable=YES\n"
        "local_enable=NO\n"
        "no_anon_password=YES\n"
        "anon_root=" +
        root_ +
        "\n"
        "write_enable=YES\n"
        "anon_upload_enable=YES\n"
        "anon_other_write_enable=YES\n"
        "anon_umask=022\n"
        "anon_world_readable_only=NO\n"
        "secure_chroot_dir=/var/run/vsftpd/empty\n"
        "xferlog_enable=NO\n"
        "ssl_enable=YES\n"
        "allow_anon_ssl=YES\n"
        "force_anon_logins_ssl=YES\n"
        "force_anon_data_ssl=YES\n"
        "require_ssl_reuse=NO\n"
        "rsa_cert_file=" +
        caFile_ +
        "\n"
        "rsa_private_key_file=" +
        dir_.file("key.pem") + "\n";
    const std::string configPath = dir_.file("vsftpd.conf");
    // The path is passed twice: once as vsftpd's argument, and once for start(), which writes the
    // file before each attempt.
    started_ = start({"/usr/sbin/vsftpd", configPath}, dir_.file("server.log"), configPath, config);
}

}  // namespace pm::test
