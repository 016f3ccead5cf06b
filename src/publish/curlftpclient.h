#pragma once

#include "publish/ftpclient.h"

#include <memory>
#include <string>

namespace pm {

// FtpClient on libcurl, for FTP, FTP with explicit TLS and SFTP (libcurl's libssh2 support). One
// easy handle serves a whole connection, kept in the client's own multi handle between
// operations, so a session logs in once; libcurl may log in again on its own when the server has
// closed an idle connection. Each operation runs on the client's own loop with short waits, which
// abort() wakes at once.
class CurlFtpClient final : public FtpClient {
public:
    // Receives the conversation for diagnostics: "> " + each command sent, "< " + each reply
    // line, without line ends. The password is shown as "PASS ****".
    using Trace = std::function<void(const std::string&)>;

    CurlFtpClient();
    ~CurlFtpClient() override;
    CurlFtpClient(const CurlFtpClient&) = delete;
    CurlFtpClient& operator=(const CurlFtpClient&) = delete;

    void setTrace(Trace trace);

    void setEvents(Event onConnected, Event onDisconnected) override;
    void connect(const FtpAccount& account, const FtpOptions& options = {}) override;
    bool isConnected() const noexcept override;
    void changeDir(const std::string& folder) override;
    std::string currentDir() const override;
    void changeToLoginDir() override;
    void makeDir(const std::string& folder) override;
    using FtpClient::listNames;
    void listNames(const NameSink& onName) override;
    std::optional<std::uint64_t> fileSize(const std::string& name) override;
    void deleteFile(const std::string& name) override;
    void rename(const std::string& from, const std::string& to) override;
    void upload(const std::string& localPath, const std::string& remotePath, const Progress& progress = {}) override;
    void uploadBytes(std::string_view bytes, const std::string& remotePath) override;
    void download(const std::string& remotePath, const std::string& localPath, const Progress& progress = {}) override;
    void runUploads(const std::vector<UploadJob>& jobs, int connections, const UploadEvents& events) override;
    void setTransferType(TransferType type) override;
    TransferType transferType() const noexcept override;
    std::string command(const std::string& line) override;
    void disconnect() override;
    void abort() noexcept override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pm
