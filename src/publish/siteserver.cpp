#include "publish/siteserver.h"

#include "generator/runstamp.h"

#include "project/projectworkspace.h"

#include "base/codepage.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

namespace pm {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// How a served file is sent, by its extension: the content type, and whether the site's URL in
// it is rewritten (text) and the reload script added (HTML).
struct FileKind {
    std::string_view extension;
    const char* contentType;
    bool text = false;
    bool html = false;
};

// No charset goes with the text types: the browser then takes the one the page declares.
constexpr std::array kFileKinds{
    FileKind{"html", "text/html", true, true},
    FileKind{"htm", "text/html", true, true},
    FileKind{"shtml", "text/html", true, true},
    FileKind{"xhtml", "application/xhtml+xml", true, false},
    // Feeds as XML, which a browser shows instead of offering to save them.
    FileKind{"xml", "text/xml", true, false},
    FileKind{"rss", "text/xml", true, false},
    FileKind{"rdf", "text/xml", true, false},
    FileKind{"atom", "text/xml", true, false},
    FileKind{"css", "text/css", true, false},
    FileKind{"js", "text/javascript", true, false},
    FileKind{"json", "application/json", true, false},
    FileKind{"txt", "text/plain", true, false},
    FileKind{"svg", "image/svg+xml", true, false},
    FileKind{"jpg", "image/jpeg"},
    FileKind{"jpeg", "image/jpeg"},
    FileKind{"png", "image/png"},
    FileKind{"gif", "image/gif"},
    FileKind{"webp", "image/webp"},
    FileKind{"ico", "image/x-icon"},
    FileKind{"bmp", "image/bmp"},
    FileKind{"pdf", "application/pdf"},
    FileKind{"zip", "application/zip"},
    FileKind{"woff", "font/woff"},
    FileKind{"woff2", "font/woff2"},
    FileKind{"ttf", "font/ttf"},
    FileKind{"mp3", "audio/mpeg"},
    FileKind{"ogg", "audio/ogg"},
    FileKind{"mp4", "video/mp4"},
    FileKind{"webm", "video/webm"},
};

FileKind kindOf(const fs::path& file) {
    std::string ext = file.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    ext = lowerAscii(ext);
    for (const FileKind& k : kFileKinds) {
        if (k.extension == ext) return k;
    }
    return FileKind{{}, "application/octet-stream"};
}

// Whether `inner` is root or lies below it; both canonical.
bool within(const fs::path& root, const fs::path& inner) {
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i) {
        // A trailing separator of the root shows as an empty last element.
        if (r->empty() && std::next(r) == root.end()) break;
        if (i == inner.end() || *r != *i) return false;
    }
    return true;
}

bool readWhole(const fs::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Where the site's address starts and ends in siteUrl: the part after "http:", "https:" or
// nothing, from "//" on, without the trailing slash. Empty when siteUrl is no web address.
std::string_view siteReference(std::string_view siteUrl) {
    siteUrl = trim(siteUrl);
    if (istartsWith(siteUrl, "http:")) {
        siteUrl.remove_prefix(5);
    } else if (istartsWith(siteUrl, "https:")) {
        siteUrl.remove_prefix(6);
    }
    if (siteUrl.size() <= 2 || siteUrl.substr(0, 2) != "//") return {};
    while (siteUrl.size() > 2 && siteUrl.back() == '/') siteUrl.remove_suffix(1);
    return siteUrl;
}

// Characters that may follow the site's address where a reference to it ends.
bool endsReference(char c) { return std::string_view("/\"'<>) \t\r\n#?&\\").find(c) != std::string_view::npos; }

}  // namespace

std::string rewriteSiteUrl(std::string_view text, std::string_view siteUrl, std::string_view localOrigin) {
    const std::string_view ref = siteReference(siteUrl);
    if (ref.empty()) return std::string(text);
    std::string_view localRef = localOrigin;  // "//127.0.0.1:PORT" for protocol-relative references
    if (const auto colon = localRef.find("//"); colon != std::string_view::npos) localRef.remove_prefix(colon);
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (std::size_t pos = text.find(ref); pos != std::string_view::npos; pos = text.find(ref, pos + 1)) {
        const std::size_t end = pos + ref.size();
        if (end < text.size() && !endsReference(text[end])) continue;
        std::size_t start = pos;
        std::string_view replacement = localRef;
        const std::string_view before = text.substr(done, pos - done);
        if (iendsWith(before, "https:")) {
            start = pos - 6;
            replacement = localOrigin;
        } else if (iendsWith(before, "http:")) {
            start = pos - 5;
            replacement = localOrigin;
        } else if (pos > 0 && (isAsciiAlnum(text[pos - 1]) || text[pos - 1] == ':' || text[pos - 1] == '/')) {
            continue;  // another scheme's address, or the middle of a path
        }
        out.append(text.substr(done, start - done));
        out.append(replacement);
        done = end;
        pos = end - 1;
    }
    out.append(text.substr(done));
    return out;
}

std::string withReloadScript(std::string_view page, long count) {
    // Polls once a second; a failed poll (the server stopped) is retried more slowly, and only
    // a number that differs reloads. No "<" or "&" in it, so it reads the same in any HTML.
    const std::string script =
        "<script>/* Postmill preview: reloads after each generation run */(function(){var n=" + std::to_string(count) +
        ";function poll(d){setTimeout(function(){fetch(\"" + std::string(kRunCountPath) +
        "\",{cache:\"no-store\"}).then(function(r){if(!r.ok){throw r.status;}return r.text();}).then(function(t){"
        "if(/^[0-9]+$/.test(t)){if(Number(t)!==n){location.reload();return;}}poll(1000);},function(){poll(3000);});"
        "},d);}poll(1000);})();</script>";
    std::size_t at = std::string_view::npos;
    for (std::size_t p = ifind(page, "</body"); p != std::string_view::npos; p = ifind(page, "</body", p + 1)) at = p;
    std::string out;
    out.reserve(page.size() + script.size());
    if (at == std::string_view::npos) {
        out.append(page);
        out.append(script);
    } else {
        out.append(page.substr(0, at));
        out.append(script);
        out.append(page.substr(at));
    }
    return out;
}

SitePath resolveSitePath(const fs::path& root, std::string_view requestPath) {
    SitePath result;
    if (requestPath.empty() || requestPath.front() != '/') return result;
    fs::path p = root;
    std::size_t from = 1;
    while (from <= requestPath.size()) {
        std::size_t to = requestPath.find('/', from);
        if (to == std::string_view::npos) to = requestPath.size();
        const std::string_view segment = requestPath.substr(from, to - from);
        from = to + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == ".." || segment.find('\0') != std::string_view::npos ||
            segment.find('\\') != std::string_view::npos) {
            return result;
        }
#ifdef _WIN32
        // Drive letters, alternate streams and device names are not file names of a site.
        if (segment.find(':') != std::string_view::npos) return result;
        p /= fs::path(std::u8string(segment.begin(), segment.end()));
#else
        p /= fs::path(std::string(segment));
#endif
    }
    // Links resolved: a file reached through a link that leads out of the folder is refused, and
    // so is a missing one, which would tell what exists out there.
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(p, ec);
    if (ec || !within(root, real)) return result;
    const fs::file_status st = fs::status(real, ec);
    result.path = real;
    if (ec || !fs::exists(st)) {
        result.kind = SitePath::Kind::Missing;
    } else if (fs::is_directory(st)) {
        result.kind = SitePath::Kind::Folder;
    } else if (fs::is_regular_file(st)) {
        result.kind = SitePath::Kind::File;
    }
    return result;
}

SiteServerOptions siteServerOptions(const ProjectWorkspace& ws, int port) {
    ws.requireProject();
    SiteServerOptions o;
    o.root = ws.settings.pathMAIN;
    o.siteUrl = ws.settings.edtMAINURI;
    o.mainPage = ws.settings.edtMAINHTML;
    o.runStamp = runStampPath(ws.home, ws.settings.pathMAIN);
    o.port = port;
    return o;
}

struct SiteServer::Impl {
    SiteServerOptions options;
    fs::path root;
    std::string sitePathPrefix;  // "/blog/" of http://example.org/blog/, UTF-8; empty for "/"
    int port = 0;
    httplib::Server server;
    std::thread thread;
    std::mutex stopMutex;

    std::mutex runMutex;
    std::string lastStamp;
    long runs = 0;

    long runCount() {
        std::string stamp;
        if (!options.runStamp.empty()) tryReadFile(options.runStamp, stamp);
        const std::lock_guard lock(runMutex);
        if (stamp != lastStamp) {
            lastStamp = std::move(stamp);
            ++runs;
        }
        return runs;
    }

    bool localHost(std::string_view host) const {
        const std::string p = ":" + std::to_string(port);
        return iequals(host, kLoopback + p) || iequals(host, "localhost" + p);
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        std::string host = req.get_header_value("Host");
        if (host.empty()) host = kLoopback + (":" + std::to_string(port));
        if (!localHost(host)) {
            res.status = 403;
            res.set_content("This server answers only to " + std::string(kLoopback) + " and localhost.\n",
                            "text/plain");
            return;
        }
        const std::string origin = "http://" + host;
        if (req.path == kRunCountPath) {
            res.set_content(std::to_string(runCount()), "text/plain");
            return;
        }
        SitePath target = resolveSitePath(root, req.path);
        // Links that start with the site's own path ("/blog/...") reach the main folder too.
        if (target.kind == SitePath::Kind::Missing && !sitePathPrefix.empty() &&
            req.path.rfind(sitePathPrefix, 0) == 0) {
            target = resolveSitePath(root, req.path.substr(sitePathPrefix.size() - 1));
        }
        if (target.kind == SitePath::Kind::Folder) {
            if (req.path.empty() || req.path.back() != '/') {
                // Relative links of the folder's page need the slash. One slash in front: "//name"
                // would send the browser to another host.
                std::string_view raw = req.target;
                while (raw.size() > 1 && raw[0] == '/' && raw[1] == '/') raw.remove_prefix(1);
                std::string location(raw.substr(0, raw.find('?')));
                location += '/';
                if (const auto q = raw.find('?'); q != std::string_view::npos) location += raw.substr(q);
                res.set_redirect(location, 301);
                return;
            }
            target = folderPage(target.path);
        }
        switch (target.kind) {
            case SitePath::Kind::Refused:
                res.status = 403;
                res.set_content(errorPage("403 Forbidden", "Only files inside the site's folder are served."),
                                "text/html");
                return;
            case SitePath::Kind::Missing:
            case SitePath::Kind::Folder:
                res.status = 404;
                res.set_content(errorPage("404 Not Found", "There is no " + htmlEscape(req.path) +
                                                               " in the site's folder. Has the site been generated?"),
                                "text/html");
                return;
            case SitePath::Kind::File:
                break;
        }
        std::string bytes;
        if (!readWhole(target.path, bytes)) {
            res.status = 500;
            res.set_content(errorPage("500 Cannot Read", htmlEscape(req.path) + " cannot be read."), "text/html");
            return;
        }
        const FileKind kind = kindOf(target.path);
        if (kind.text) bytes = rewriteSiteUrl(bytes, options.siteUrl, origin);
        if (kind.html) bytes = withReloadScript(bytes, runCount());
        res.body = std::move(bytes);
        res.set_header("Content-Type", kind.contentType);
    }

    // The page a folder shows: the main page for the site's folder, else an index page.
    SitePath folderPage(const fs::path& folder) const {
        std::vector<std::string> names;
        if (folder == root && !options.mainPage.empty()) names.push_back(codepage::toUtf8(options.mainPage));
        names.insert(names.end(), {"index.html", "index.htm"});
        const std::string rel = fs::relative(folder, root).generic_string();
        const std::string prefix = "/" + (rel == "." ? std::string() : rel + "/");
        for (const std::string& name : names) {
            SitePath page = resolveSitePath(root, prefix + name);
            if (page.kind == SitePath::Kind::File || page.kind == SitePath::Kind::Refused) return page;
        }
        return SitePath{SitePath::Kind::Missing, folder};
    }

    // A small page for an error, with the reload script: a page missing before a run shows once
    // the run has made it.
    std::string errorPage(const std::string& title, const std::string& text) {
        return withReloadScript("<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body><h1>" + title +
                                    "</h1><p>" + text + "</p></body></html>\n",
                                runCount());
    }
};

SiteServer::SiteServer(SiteServerOptions options) : d_(std::make_unique<Impl>()) {
    Impl& d = *d_;
    d.options = std::move(options);
    std::error_code ec;
    d.root = fs::canonical(toFsPath(d.options.root), ec);
    if (ec || d.options.root.empty() || !fs::is_directory(d.root, ec)) {
        throw UserError("The main folder '" + d.options.root +
                        "' does not exist. Generate the site first, then preview it.");
    }
    if (const std::string_view ref = siteReference(d.options.siteUrl); !ref.empty()) {
        const std::string_view path = ref.substr(std::min(ref.size(), ref.find('/', 2)));
        if (!path.empty()) d.sitePathPrefix = codepage::toUtf8(path) + "/";
    }
#ifndef _WIN32
    // A browser that closes a connection mid-answer must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Short keep-alive waits let stop() return soon even while a browser holds a connection.
    d.server.set_keep_alive_timeout(1);
    // The library's default shares the port (SO_REUSEPORT): a second preview on a port in use
    // would then start "successfully" and the system would hand each connection to either one.
    // The port is ours alone; only a closed connection's wait may be reused.
    d.server.set_socket_options([](socket_t sock) {
        int yes = 1;
#ifdef _WIN32
        setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*>(&yes), sizeof(yes));
#else
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
    });
    d.server.set_payload_max_length(64 * 1024);
    d.server.Get(".*", [&d](const httplib::Request& req, httplib::Response& res) { d.handle(req, res); });
    d.server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr e) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            what = x.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(what + "\n", "text/plain");
    });
    if (d.options.requestLog) {
        d.server.set_logger([&d](const httplib::Request& req, const httplib::Response& res) {
            if (req.path == kRunCountPath) return;
            std::string line = req.method + " " + req.target + " " + std::to_string(res.status);
            // What a client sent never reaches a terminal as control characters.
            for (char& ch : line) {
                if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = '?';
            }
            d.options.requestLog(line);
        });
    }
    // The stamp as it is now counts as no run.
    if (!d.options.runStamp.empty()) tryReadFile(d.options.runStamp, d.lastStamp);
    if (d.options.port == 0) {
        d.port = d.server.bind_to_any_port(kLoopback);
    } else {
        d.port = d.server.bind_to_port(kLoopback, d.options.port) ? d.options.port : -1;
    }
    if (d.port <= 0) {
        throw UserError("Cannot serve the site on " + std::string(kLoopback) + ":" +
                        (d.options.port == 0 ? std::string("a free port") : std::to_string(d.options.port)) +
                        ": the port is in use or not allowed.");
    }
    d.thread = std::thread([&d] { d.server.listen_after_bind(); });
    // Connections queue from the bind on; the wait makes sure that stop() finds the loop it ends.
    for (int i = 0; i < 5000 && !d.server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

SiteServer::~SiteServer() { stop(); }

int SiteServer::port() const noexcept { return d_->port; }

std::string SiteServer::address() const {
    return "http://" + std::string(kLoopback) + ":" + std::to_string(port()) + "/";
}

const SiteServerOptions& SiteServer::options() const noexcept { return d_->options; }

bool SiteServer::running() const noexcept { return d_->thread.joinable(); }

long SiteServer::runCount() { return d_->runCount(); }

void SiteServer::stop() {
    const std::lock_guard lock(d_->stopMutex);
    if (!d_->thread.joinable()) return;
    d_->server.stop();
    d_->thread.join();
}

}  // namespace pm
