#pragma once

#include "support/ftpserver.h"
#include "support/testsupport.h"

#include "app/fileio.h"
#include "app/workspace.h"
#include "publish/curlftpclient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pm::test {

// pyftpdlib whose listings also name what a folder's ".listed" file holds, one name a line: a
// server that lists names no file system holds ("../x.txt", "a/b"), as a hostile or broken
// server may.
class ListingFtpServer final : public ServerProcess {
public:
    ListingFtpServer() : root_(dir_.file("root")) {
        std::filesystem::create_directories(root_);
        const std::string script = dir_.write("server.py", R"(import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

class ListingFS(AbstractedFS):
    def listdir(self, path):
        names = [n for n in super().listdir(path) if n != '.listed']
        extra = os.path.join(path, '.listed')
        if os.path.isfile(extra):
            with open(extra, encoding='utf8') as f:
                names += [line.rstrip('\n') for line in f if line.strip()]
        return names

port, root, user, password = sys.argv[1:5]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm='elradfmwMT')
FTPHandler.authorizer = authorizer
FTPHandler.abstracted_fs = ListingFS
FTPServer(('127.0.0.1', int(port)), FTPHandler).serve_forever()
)");
        if (!start({"/usr/bin/python3", "-u", script, "{PORT}", root_, PyFtpServer::kUser,
                    PyFtpServer::kPassword},
                   dir_.file("server.log"))) {
            throw std::runtime_error("pyftpdlib: " + startError_);
        }
    }
    const std::string& root() const noexcept { return root_; }

private:
    TempDir dir_;
    std::string root_;
};

// A project "Blog" in a temporary home, its folders below site/, talking to a real FTP server
// whose remote folders are /www/, /www/data/, /www/conf/, /www/img/ and /comments/.
class PublishTest : public ::testing::Test {
protected:
    explicit PublishTest(bool listingServer = false) {
        if (listingServer) {
            auto server = std::make_unique<ListingFtpServer>();
            root_ = server->root();
            server_ = std::move(server);
        } else {
            auto server = std::make_unique<PyFtpServer>();
            root_ = server->root();
            server_ = std::move(server);
        }
        ws.project.name = "Blog";
        s.pathMAIN = t.dir.file("site");
        s.pathCONF = t.dir.file("site/conf");
        s.pathDATA = t.dir.file("site/data");
        s.pathIMG = t.dir.file("site/img");
        s.dirLOCALCOMMENTS = t.dir.file("site/comments");
        for (const char* f : {"site/conf", "site/data", "site/img", "site/comments"}) {
            std::filesystem::create_directories(t.dir.file(f));
        }
        projectFile = t.dir.write("conf/Blog.pmp",
                                  "[Tform1]\r\nedtUSER_Text=tester\r\nlblPASS_Caption=A1B2\r\n");

        s.edtFTPADDRESS = "127.0.0.1";
        s.edtPORT = std::to_string(server_->port());
        s.edtUSER = PyFtpServer::kUser;
        s.edtPASSWORD = PyFtpServer::kPassword;
        s.rPATHMAIN = "/www/";
        s.rDATAPATH = "/www/data/";
        s.rCONFPATH = "/www/conf/";
        s.rIMGPATH = "/www/img/";
        s.edtCOMMENTS = "/comments/";
        for (const char* f : {"www/data", "www/conf", "www/img", "comments"}) {
            std::filesystem::create_directories(serverPath(f));
        }
    }

    std::string local(const std::string& rel) const { return t.dir.file("site/" + rel); }
    std::string writeLocal(const std::string& rel, const std::string& bytes) const {
        return t.dir.write("site/" + rel, bytes);
    }
    std::string readLocal(const std::string& rel) const { return t.dir.read("site/" + rel); }
    bool hasLocal(const std::string& rel) const { return t.dir.exists("site/" + rel); }

    std::filesystem::path serverPath(const std::string& rel) const { return root_ + "/" + rel; }
    void serverWrite(const std::string& rel, const std::string& bytes) const {
        std::filesystem::create_directories(serverPath(rel).parent_path());
        std::ofstream(serverPath(rel), std::ios::binary) << bytes;
    }
    std::string serverRead(const std::string& rel) const {
        std::ifstream in(serverPath(rel), std::ios::binary);
        EXPECT_TRUE(in.good()) << rel;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool serverHas(const std::string& rel) const {
        return std::filesystem::exists(serverPath(rel));
    }
    // The names in a server folder, sorted.
    std::vector<std::string> serverNames(const std::string& rel) const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(serverPath(rel))) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every file below a folder, as relative paths, sorted.
    static std::vector<std::string> filesBelow(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (!e.is_directory())
                names.push_back(std::filesystem::relative(e.path(), folder).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> log() const { return ws.log.lines(); }
    bool logged(const std::string& line) const {
        const auto lines = log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // No log line, status text or host message holds the clear password.
    void expectPasswordNowhere() const {
        for (const auto& line : log())
            EXPECT_EQ(line.find(PyFtpServer::kPassword), std::string::npos) << line;
        for (const auto& m : t.host.messages)
            EXPECT_EQ(m.find(PyFtpServer::kPassword), std::string::npos) << m;
        EXPECT_EQ(ws.status.text().find(PyFtpServer::kPassword), std::string::npos);
    }

    // Runs f, expecting it to throw E; returns the message.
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

    // Declared first: the server outlives the client that talks to it.
    std::unique_ptr<ServerProcess> server_;
    std::string root_;
    TestWorkspace t;
    Workspace& ws = t.ws;
    ProjectSettings& s = t.ws.settings;
    CurlFtpClient client;
    std::string projectFile;
};

}  // namespace pm::test
