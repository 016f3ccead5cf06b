#pragma once

#include "support/ftpserver.h"
#include "support/testsupport.h"

#include "publish/curlftpclient.h"

#include "posts/postsworkspace.h"

#include "project/wizard.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pm::test {

// Every byte value, then CR, LF and CR LF in odd places: what an image transfer must not touch.
inline std::string binaryBytes(std::size_t size) {
    std::string out(size, '\0');
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(i < 256 ? i : (x & 0xFF));
    }
    return out + "\r\n\n\r";
}

// A project "Blog" in a temporary home, its folders below site/, talking to a real FTP server
// whose remote folders are /www/, /www/data/, /www/conf/, /www/img/ and /comments/.
class PublishTest : public ::testing::Test {
protected:
    explicit PublishTest(PyFtpServer::Listing listing = PyFtpServer::Listing::Plain) : server(listing) {
        ws.project.name = "Blog";
        for (const char* f : {"site/conf", "site/data", "site/img", "site/comments"}) {
            std::filesystem::create_directories(t.dir.file(f));
        }
        projectFile = t.dir.write("conf/Blog.pmp", "[Tform1]\r\nedtUSER_Text=tester\r\nlblPASS_Caption=A1B2\r\n");
        resetSettings();
        for (const char* f : {"www/data", "www/conf", "www/img", "comments"}) {
            std::filesystem::create_directories(server.file(f));
        }
    }

    // The project's settings as a fresh test has them: its local folders below site/ and the
    // server's account and remote folders, everything else as a new project has it.
    void resetSettings() {
        s = ProjectSettings{};
        s.pathMAIN = t.dir.file("site");
        s.pathCONF = t.dir.file("site/conf");
        s.pathDATA = t.dir.file("site/data");
        s.pathIMG = t.dir.file("site/img");
        s.dirLOCALCOMMENTS = t.dir.file("site/comments");
        s.edtFTPADDRESS = "127.0.0.1";
        s.edtPORT = std::to_string(server.port());
        s.edtUSER = PyFtpServer::kUser;
        s.edtPASSWORD = PyFtpServer::kPassword;
        s.rPATHMAIN = "/www/";
        s.rDATAPATH = "/www/data/";
        s.rCONFPATH = "/www/conf/";
        s.rIMGPATH = "/www/img/";
        s.edtCOMMENTS = "/comments/";
    }

    // The starter site of a new project in blog/, laid out as the wizard lays it out (conf/, data/
    // and img/ inside the main folder, the style sheets in it), with the archive folder archive ("archiv/").
    // The server's settings stay. Not generated yet.
    void makeStarterSite(const std::string& archive = "archiv/") {
        ws.home.dataDirs = {POSTMILL_SOURCE_DATA};
        ProjectWizard wizard(ws);
        wizard.fields.edtNAMEPROJECT = "Blog";
        wizard.fields.edtURL = "https://blog.example.org/";
        wizard.fields.dirPATHPROJECT = t.dir.file("blog");
        t.host.answers.push_back(Answer::Yes);  // the project file of the fixture is replaced
        ASSERT_EQ(wizard.pageProxy2Leave(), ProjectWizard::Created::Yes);
        s.dirPATHARCHIVES = archive;
        s.dirLOCALCOMMENTS.clear();
    }
    std::string blog(const std::string& rel) const { return t.dir.file("blog/" + rel); }

    std::string local(const std::string& rel) const { return t.dir.file("site/" + rel); }
    std::string writeLocal(const std::string& rel, const std::string& bytes) const {
        return t.dir.write("site/" + rel, bytes);
    }
    std::string readLocal(const std::string& rel) const { return t.dir.read("site/" + rel); }
    bool hasLocal(const std::string& rel) const { return t.dir.exists("site/" + rel); }

    // Every file below a folder, as relative paths, sorted.
    static std::vector<std::string> filesBelow(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (!e.is_directory()) names.push_back(std::filesystem::relative(e.path(), folder).string());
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
        for (const auto& line : log()) EXPECT_EQ(line.find(PyFtpServer::kPassword), std::string::npos) << line;
        for (const auto& m : t.host.messages) EXPECT_EQ(m.find(PyFtpServer::kPassword), std::string::npos) << m;
        EXPECT_EQ(ws.status.text().find(PyFtpServer::kPassword), std::string::npos);
    }

    // Declared first: the server outlives the client that talks to it.
    PyFtpServer server;
    TestWorkspaceOf<PostsWorkspace> t;
    PostsWorkspace& ws = t.ws;
    ProjectSettings& s = t.ws.settings;
    CurlFtpClient client;
    std::string projectFile;
};

}  // namespace pm::test
