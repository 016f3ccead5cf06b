#include "base/fileio.h"

#include "support/testsupport.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pm {
namespace {

using test::messageOf;
using test::TempDir;

// Names in the folder other than the one given: a write must leave no temporary file behind.
int othersIn(const std::string& folder, const std::string& name) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().filename() != name) ++n;
    }
    return n;
}

TEST(WriteFileTest, aNewGeneratedPageIsMadeWithItsBytes) {
    TempDir dir;
    const std::string path = dir.file("page.html");
    EXPECT_TRUE(writeFile(path, "<p>one</p>\r\n", WriteOptions{.skipIfUnchanged = true}));
    EXPECT_EQ(dir.read("page.html"), "<p>one</p>\r\n");
    EXPECT_EQ(othersIn(dir.path(), "page.html"), 0);
}

TEST(WriteFileTest, anUnchangedPageIsLeftAlone) {
    TempDir dir;
    const std::string path = dir.write("page.html", "same");
    ::chmod(path.c_str(), 0600);
    EXPECT_FALSE(writeFile(path, "same", WriteOptions{.skipIfUnchanged = true}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WriteFileTest, aChangedPageIsReplacedAndKeepsItsPermissions) {
    TempDir dir;
    const std::string path = dir.write("page.html", "old bytes");
    ::chmod(path.c_str(), 0640);
    EXPECT_TRUE(writeFile(path, "new bytes", WriteOptions{.skipIfUnchanged = true}));
    EXPECT_EQ(dir.read("page.html"), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(othersIn(dir.path(), "page.html"), 0);
    // Same length, other bytes.
    EXPECT_TRUE(writeFile(path, "NEW BYTES", WriteOptions{.skipIfUnchanged = true}));
    EXPECT_EQ(dir.read("page.html"), "NEW BYTES");
}

TEST(WriteFileTest, anEmptyPageIsWrittenAndThenLeftAlone) {
    TempDir dir;
    const std::string path = dir.file("empty.html");
    EXPECT_TRUE(writeFile(path, "", WriteOptions{.skipIfUnchanged = true}));
    EXPECT_TRUE(dir.exists("empty.html"));
    EXPECT_FALSE(writeFile(path, "", WriteOptions{.skipIfUnchanged = true}));
}

TEST(WriteFileTest, aMissingFolderIsReportedWithTheFileName) {
    TempDir dir;
    const std::string path = dir.file("no/such/folder/page.html");
    const std::string message =
        messageOf<FileError>([&] { writeFile(path, "x", WriteOptions{.skipIfUnchanged = true}); });
    EXPECT_NE(message.find(path), std::string::npos) << message;
}

TEST(WriteFileTest, aFolderInTheWayIsNotReplaced) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("page.html"));
    EXPECT_THROW(writeFile(dir.file("page.html"), "x", WriteOptions{.skipIfUnchanged = true}), FileError);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("page.html")));
}

TEST(FileWriterTest, writesIntoFoldersInTurnAsWriteFileDoes) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    const std::string old = dir.write("a/old.html", "old bytes");
    FileWriter w;
    const WriteOptions pages{.skipIfUnchanged = true};
    EXPECT_TRUE(w.write(dir.file("a/one.html"), "1", pages));
    EXPECT_TRUE(w.write(dir.file("b/two.html"), "2", pages));
    EXPECT_TRUE(w.write(old, "new bytes", pages));
    EXPECT_FALSE(w.write(old, "new bytes", pages));
    EXPECT_TRUE(w.write(dir.file("top.html"), "3", WriteOptions{.durable = true}));
    EXPECT_EQ(dir.read("a/one.html"), "1");
    EXPECT_EQ(dir.read("b/two.html"), "2");
    EXPECT_EQ(dir.read("a/old.html"), "new bytes");
    EXPECT_EQ(dir.read("top.html"), "3");
    EXPECT_EQ(othersIn(dir.file("a"), "one.html"), 1);  // old.html, and no temporary file
    // A folder that is not there is reported with the file's name, and a later file still goes
    // where it belongs.
    const std::string missing = dir.file("no/such/page.html");
    const std::string message = messageOf<FileError>([&] { w.write(missing, "x", pages); });
    EXPECT_NE(message.find(missing), std::string::npos) << message;
    EXPECT_TRUE(w.write(dir.file("b/three.html"), "4", pages));
    EXPECT_EQ(dir.read("b/three.html"), "4");
}

// Runs write in a child process that the kernel kills once a file it writes passes limit bytes
// (SIGXFSZ), as a kill or a crash midway through a page would. Returns whether it was so killed.
bool killedWhileWriting(const std::function<void()>& write, rlim_t limit) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit fsize{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &fsize);
        ::signal(SIGXFSZ, SIG_DFL);
        try {
            write();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// A new page used to be created in place, so a kill midway left it short under its own name;
// a later run that did not regenerate it kept the broken page.
TEST(KilledWriteTest, aNewPageIsNeverLeftShortUnderItsName) {
    const std::string page(64 * 1024, 'p');
    const WriteOptions pages{.skipIfUnchanged = true};
    const std::pair<const char*, std::function<void(const std::string&)>> writers[] = {
        {"FileWriter", [&](const std::string& path) { FileWriter().write(path, page, pages); }},
        {"writeFile", [&](const std::string& path) { writeFile(path, page, pages); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.file("1049328060-first-snow.html");
        ASSERT_TRUE(killedWhileWriting([&] { write(path); }, 4096));
        EXPECT_FALSE(dir.exists("1049328060-first-snow.html"));
        EXPECT_EQ(othersIn(dir.path(), ""), 0);
        write(path);
        EXPECT_EQ(dir.read("1049328060-first-snow.html"), page);
    }
}

// Replacing goes through a temporary file: a kill keeps the old page whole and leaves that file,
// which the next write into the folder removes.
TEST(KilledWriteTest, aKilledReplacementKeepsTheOldPageAndItsLitterIsSweptLater) {
    TempDir dir;
    const std::string path = dir.write("index.html", "old page");
    ASSERT_TRUE(killedWhileWriting([&] { FileWriter().write(path, std::string(64 * 1024, 'n'), {true}); }, 4096));
    EXPECT_EQ(dir.read("index.html"), "old page");
    ASSERT_EQ(othersIn(dir.path(), "index.html"), 1);  // the killed write's NAME.~pmPID-N
    FileWriter w;
    EXPECT_TRUE(w.write(dir.file("other.html"), "x", {true}));
    EXPECT_EQ(othersIn(dir.path(), "index.html"), 1);  // other.html only
}

TEST(KilledWriteTest, theFirstWriteIntoAFolderRemovesOnlyTheLitterOfEndedProcesses) {
    TempDir dir;
    // Made without writeFile, whose first write into the folder would sweep it already.
    auto litter = [&](const std::string& name) {
        std::ofstream(dir.file(name)) << "half";
        return dir.file(name);
    };
    // A process id above any the kernel hands out belongs to no process.
    const std::string gone = litter("blog.pmp.~pm2147483647-1");
    const std::string stillRunning = litter("blog.pmp.~pm" + std::to_string(::getppid()) + "-2");
    const std::string mine = litter("page.html.~pm" + std::to_string(::getpid()) + "-3");
    const std::string notOurs = litter("notes.~pm12x-1");
    const std::string noCounter = litter("notes.~pm2147483647-");
    writeFile(dir.file("blog.pmp"), "[Tform1]\r\n", WriteOptions{.durable = true});
    EXPECT_FALSE(fileExists(gone));
    for (const auto& kept : {stillRunning, mine, notOurs, noCounter}) EXPECT_TRUE(fileExists(kept)) << kept;
}

TEST(FileWriterTest, filesWrittenAheadAppearOnlyWhenPlaced) {
    TempDir dir;
    FileWriter w;
    UnnamedFile a = UnnamedFile::withBytes(dir.file("a.html"), "A");
    ASSERT_TRUE(a.ready());
    { const UnnamedFile dropped = UnnamedFile::withBytes(dir.file("b.html"), "B"); }
    EXPECT_EQ(othersIn(dir.path(), ""), 0);
    EXPECT_TRUE(w.place(a, dir.file("a.html")));
    EXPECT_EQ(dir.read("a.html"), "A");
    // A name taken meanwhile is left as it is; write() is then the way.
    const std::string taken = dir.write("c.html", "old");
    UnnamedFile c = UnnamedFile::withBytes(taken, "new");
    EXPECT_FALSE(w.place(c, taken));
    EXPECT_FALSE(c.ready());
    EXPECT_EQ(dir.read("c.html"), "old");
    EXPECT_TRUE(w.write(taken, "new", {true}));
    EXPECT_EQ(dir.read("c.html"), "new");
    EXPECT_EQ(othersIn(dir.path(), "a.html"), 1);  // c.html; b.html never appeared
}

TEST(ReadFileTest, readsSmallEmptyAndLargeFilesWhole) {
    TempDir dir;
    std::string large(300000, 'x');
    for (std::size_t i = 0; i < large.size(); i += 97) large[i] = static_cast<char>('a' + i % 26);
    for (const std::string& bytes : {std::string(), std::string("one line\r\n"), large}) {
        const std::string path = dir.write("f.txt", bytes);
        std::string got;
        ASSERT_TRUE(tryReadFile(path, got));
        EXPECT_EQ(got, bytes);
        EXPECT_EQ(readFile(path), bytes);
    }
    std::string got = "stale";
    EXPECT_FALSE(tryReadFile(dir.file("missing.txt"), got));
    EXPECT_TRUE(got.empty());
}

// One buffer for many files keeps its room: what a longer file left in it must never show as
// part of a shorter one, and a larger file must come whole after a smaller one.
TEST(ReadFileTest, aReadBufferReadsOneFileAfterAnotherWithNothingOfTheLast) {
    TempDir dir;
    std::string large(300000, 'x');
    for (std::size_t i = 0; i < large.size(); i += 97) large[i] = static_cast<char>('a' + i % 26);
    std::string larger = large + large;
    larger[larger.size() - 1] = '!';
    ReadBuffer buffer;
    for (const std::string& bytes : {large, std::string("short"), std::string(), larger, std::string("x\n")}) {
        const std::string path = dir.write("f.txt", bytes);
        FileStamp stamp;
        ASSERT_TRUE(tryReadFile(path, buffer, stamp));
        EXPECT_EQ(buffer.view(), bytes);
        EXPECT_EQ(stamp, fileStamp(path));
    }
    FileStamp stamp;
    EXPECT_FALSE(tryReadFile(dir.file("missing.txt"), buffer, stamp));
    EXPECT_TRUE(buffer.view().empty());
}

// Regression: a file that was there but could not be read was read as empty, so a settings file
// read that way was written back with defaults; a device such as /dev/zero was read until the
// memory ran out, and opening a FIFO waited for a writer.
TEST(ReadFileTest, aFileThatIsThereButCannotBeReadIsReportedWithTheReason) {
    TempDir dir;
    dir.write("plain.txt", "x");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } rows[] = {
        {"I/O error", dir.unreadable("io.ini"), "Input/output error"},
        {"a folder in its place", dir.path(), "Is a directory"},
        {"a path through a file", dir.file("plain.txt/x.ini"), "Not a directory"},
        {"a device", "/dev/zero", "It is not a regular file"},
        {"a FIFO", fifo, "It is not a regular file"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string expected = "Cannot read file \"" + r.path + "\". " + r.reason;
        EXPECT_EQ(messageOf<FileError>([&] { readTextFile(r.path); }), expected);
        EXPECT_EQ(messageOf<FileError>([&] { readTextFileIfPresent(r.path); }), expected);
        EXPECT_FALSE(pathMissing(r.path));
        std::string got;
        EXPECT_FALSE(tryReadFile(r.path, got));
    }
}

TEST(ReadFileTest, onlyAFileThatIsNotThereIsMissing) {
    TempDir dir;
    const std::string missing = dir.file("no/such.ini");
    EXPECT_TRUE(pathMissing(missing));
    EXPECT_FALSE(readTextFileIfPresent(missing).has_value());
    EXPECT_EQ(messageOf<FileError>([&] { readTextFile(missing); }),
              "Cannot open file \"" + missing + "\". No such file or directory");
    EXPECT_EQ(readTextFileIfPresent(dir.write("empty.ini", "")), std::optional<std::string>(""));
}

TEST(ReadFileTest, aTextFileAboveTheLimitStopsBeforeItIsRead) {
    TempDir dir;
    const std::string atLimit = dir.sparse("at.txt", kTextFileLimit);
    EXPECT_EQ(readTextFile(atLimit).size(), kTextFileLimit);
    const std::string above = dir.sparse("above.txt", kTextFileLimit + 1);
    EXPECT_EQ(messageOf<FileError>([&] { readTextFile(above); }),
              "Cannot read file \"" + above + "\". It is larger than 64 MiB");
    // Other bounds are named in bytes.
    EXPECT_EQ(messageOf<FileError>([&] { readFile(dir.write("eleven.txt", "hello world"), 10); }),
              "Cannot read file \"" + dir.file("eleven.txt") + "\". It is larger than 10 bytes");
    EXPECT_EQ(readFile(dir.write("ten.txt", "helloworld"), 10), "helloworld");
}

}  // namespace
}  // namespace pm
