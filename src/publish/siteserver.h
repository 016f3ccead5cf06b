#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pm {

struct ProjectWorkspace;

// What a preview of the site serves.
struct SiteServerOptions {
    std::string root;      // the main folder, a Windows-1250 path as the settings hold it
    std::string siteUrl;   // edtMAINURI: in served pages it becomes the local address
    std::string mainPage;  // edtMAINHTML: what "/" shows
    std::string runStamp;  // the file generation runs renew (runstamp.h); empty: no reloads
    int port = 0;          // 0: a free port chosen by the system
    // Told "METHOD /path STATUS" for every request but the reload polls, on the server's threads.
    std::function<void(const std::string&)> requestLog;
};

// The options for the open project's site, with the stamp its generation runs renew. Throws
// UserError when no project is open.
SiteServerOptions siteServerOptions(const ProjectWorkspace& ws, int port = 0);

// The path every served page polls for the count of generation runs.
inline constexpr std::string_view kRunCountPath = "/__postmill/runs";

// A web server on 127.0.0.1 for the files of one folder, to browse a generated site with working
// links before it is sent. Only files inside the folder are served: ".." and links that lead out
// are refused. In served pages the site's own URL becomes the local address, and HTML pages get a
// small script that reloads them after the next generation run; the files on disk stay as they
// are. Requests naming another host than the local address are refused, so that no web page can
// reach the folder through a name of its own that points here.
class SiteServer final {
public:
    // Binds the port and starts serving on threads of its own. UserError when the folder does not
    // exist or the port cannot be had.
    explicit SiteServer(SiteServerOptions options);
    ~SiteServer();
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    int port() const noexcept;
    // "http://127.0.0.1:PORT/"
    std::string address() const;
    const SiteServerOptions& options() const noexcept;
    bool running() const noexcept;
    // Generation runs seen since the server started.
    long runCount();
    // Stops serving and waits for the server's threads; later calls do nothing.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The pieces of the server.

// The text with every reference to the site (siteUrl, given as http://, https:// or
// protocol-relative //host/path/) turned into localOrigin ("http://127.0.0.1:PORT", no trailing
// slash). A reference counts only where the site's path ends: "http://example.org/blogger" is
// not a page of "http://example.org/blog/". A siteUrl that is no web address changes nothing.
std::string rewriteSiteUrl(std::string_view text, std::string_view siteUrl, std::string_view localOrigin);

// The page with the reload script in front of its last "</body>", or at its end without one. The
// script reloads the page as soon as kRunCountPath answers another number than count.
std::string withReloadScript(std::string_view page, long count);

// Where a request path (decoded, "/" separated, UTF-8) leads inside root, which must be canonical.
struct SitePath {
    enum class Kind { Refused, Missing, File, Folder };
    Kind kind = Kind::Refused;
    std::filesystem::path path;
};
SitePath resolveSitePath(const std::filesystem::path& root, std::string_view requestPath);

}  // namespace pm
