#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pm {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesUnder(const test::TempDir& dir, const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir.file(folder))) {
        if (!e.is_regular_file()) continue;
        const std::string rel = e.path().string().substr(dir.path().size() + 1);
        files[rel] = dir.read(rel);
    }
    return files;
}

// Ctrl+C during "generate" stops the run between two pages: every page written is complete
// (the bytes a whole run writes), none is left half made or under a temporary name, the
// project file stays as before the run, and the command ends with status 1 and a message.
TEST(GenerateCli, ctrlCStopsTheRunLeavingEveryWrittenPageComplete) {
    test::TempDir dir;
    const std::string site = dir.file("site");
    const std::string project =
        "[Tform1]\r\npathMAIN_Text=" + site + "\r\npathCONF_Text=" + site + "/conf\r\npathDATA_Text=" + site +
        "/data\r\npathIMG_Text=" + site + "/img\r\nfileTEMPLATE_Text=" + site +
        "/conf/t.html\r\nallarchiveTEMPLATE_Text=" + site + "/conf/t.html\r\narchiveTEMPLATE_Text=" + site +
        "/conf/t.html\r\npostsTEMPLATE_Text=" + site + "/conf/p.html\r\n";
    dir.write("conf/blog.pmp", project);
    dir.write("site/conf/t.html", "<!-- %CONTENT_START% -->\r\n<!-- %TITLE% -->\r\n<!-- %CONTENT_END% -->\r\n");
    dir.write("site/conf/p.html", "<h1><!-- %TITLE% --></h1>\r\n<!-- %CONTENT% -->\r\n<!-- %CALENDAR% -->\r\n");
    // Enough post pages that the run is still writing them when the signal comes.
    const std::string body(20000, 'x');
    for (int i = 0; i < 4000; ++i) {
        dir.write("site/data/" + std::to_string(1049328060 + i * 3600) + ".txt",
                  "Post " + std::to_string(i) + "\t\t\t\t\r\n" + body);
    }

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, dir.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args = {POSTMILL_CLI, "--home", dir.path(), "generate", "blog", "--all", "--no-run"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    // The signal goes once the first post pages are written, as a user presses Ctrl+C.
    std::string log;
    char buf[4096];
    bool sent = false;
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) {
        log.append(buf, static_cast<std::size_t>(n));
        if (!sent && log.find("3 - ") != std::string::npos) {
            ASSERT_EQ(::kill(pid, SIGINT), 0);
            sent = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(sent) << log;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(dir.read("stderr.txt"), "Stopping... (Ctrl+C again ends at once)\nStopped by Ctrl+C.\n");
    EXPECT_EQ(log.find("4000 - "), std::string::npos) << "the run was not stopped";
    EXPECT_EQ(dir.read("conf/blog.pmp"), project);

    const auto stopped = filesUnder(dir, "site");
    for (const auto& [rel, bytes] : stopped) EXPECT_EQ(rel.find('~'), std::string::npos) << rel;
    const std::string cmd =
        std::string(POSTMILL_CLI) + " --home '" + dir.path() + "' generate blog --all --no-run >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto whole = filesUnder(dir, "site");
    EXPECT_LT(stopped.size(), whole.size());
    for (const auto& [rel, bytes] : stopped) {
        if (rel.rfind("site/conf/", 0) == 0) continue;  // the send list follows the queue
        const auto it = whole.find(rel);
        ASSERT_NE(it, whole.end()) << rel;
        EXPECT_EQ(bytes, it->second) << rel << " is not complete";
    }
}

}  // namespace
}  // namespace pm
