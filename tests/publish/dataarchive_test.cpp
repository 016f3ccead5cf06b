/*
 * Builds zip archives with libzip, some with size fields altered afterwards, and unpacks them
 * through unpackDataArchive into a scratch folder. One test expects a FileError with an exact
 * message and an empty target folder whenever a limit is passed. The other follows the entries
 * from archive to folder: accepted ones wait under temporary names inside the StagedFiles object,
 * commit() puts them in place, and destroying the object without a commit leaves the folder as it
 * was.
 */
#include "publish/dataarchive.h"

#include "support/testsupport.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/log.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace pm {
namespace {

using test::TempDir;

using Entries = std::vector<std::pair<std::string, std::string>>;

// A real archive of the entries, deflated, written by libzip.
std::string makeZip(const TempDir& dir, const Entries& entries) {
    // Calls with the same folder share this path. ZIP_TRUNCATE discards the archive of the call
    // before, and the bytes are returned, so overwriting the file does no harm.
    const std::string path = dir.file("made.zip");
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The final 0 tells libzip neither to copy nor to free the bytes. They are read as late as
        // zip_close, so entries must stay alive until then.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_CP437);
        EXPECT_GE(index, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    // Compression and writing happen here, not in the calls above, so the file can be read back
    // only after this.
    EXPECT_EQ(zip_close(z), 0);
    return readFile(path);
}

// Writes little-endian, as zip headers are: 1000 is 0x3E8 and becomes E8 03 00 00. It overwrites
// four existing bytes and does not grow the string.
void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The uncompressed size the first entry's headers (local and central) claim.
void claimSize(std::string& zip, std::uint32_t size) {
    // In a local header the uncompressed size is at offset 22, in a central one at offset 24. Both
    // are patched so that the two agree. Only the first entry is touched, which is enough for
    // archives of one entry.
    ASSERT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
    putU32(zip, 22, size);
    const std::size_t central = zip.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    putU32(zip, central + 24, size);
}

// Sorted because a directory iterator promises no order. '-' sorts before digits, so a draft comes
// before a post.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Regression: entries were read whole into memory, sized by what their header claimed, and
// written out however large: a small archive of zeros wrote gigabytes, a header claiming 4 GB
// allocated them before anything was read.
TEST(DataArchiveTest, archivesThatWouldExpandBeyondTheLimitsAreRefused) {
    TempDir dir;
    // 65 MiB, one more than the limit named in the message, yet a run of zeros deflates to a small
    // archive.
    const std::string zeros = makeZip(dir, {{"1049328060.txt", std::string(std::size_t{65} << 20, '\0')}});
    std::string zerosClaimingLittle = zeros;
    // The header now claims 1000 bytes for 65 MiB of data, so a check of the claim alone would let
    // the entry through.
    claimSize(zerosClaimingLittle, 1000);
    std::string claimingGigabytes = makeZip(dir, {{"1049328060.txt", "a short post"}});
    // The opposite case: 12 real bytes under a claim of 4,026,531,840.
    claimSize(claimingGigabytes, 0xF0000000u);
    // Each entry is exactly maxEntrySize in the last row, so none fails alone. Two make 2000 bytes
    // and fit into 2048; the third would make 3000.
    const std::string three = makeZip(dir, {{"1049328060.txt", std::string(1000, 'a')},
                                            {"1052352000.txt", std::string(1000, 'b')},
                                            {"1060000000.txt", std::string(1000, 'c')}});
    struct Row {
        const char* name;
        std::string archive;
        ArchiveLimits limits;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"zeros", zeros, {}, "The entry 1049328060.txt would expand beyond 64 MiB."},
        {"zeros whose header claims little",
         zerosClaimingLittle,
         {},
         "The entry 1049328060.txt would expand beyond 64 MiB."},
        {"a header claiming 4 GB", claimingGigabytes, {}, "The entry 1049328060.txt would expand beyond 64 MiB."},
        {"entries that are small one by one",
         three,
         {.maxEntrySize = 1000, .maxTotalSize = 2u << 10},
         "The archive would expand beyond 2048 bytes."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string zip = dir.write("data.zip", row.archive);
        const std::string out = dir.file("out");
        // A fresh folder for each row, so that the check for emptiness sees only what this row
        // left.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        LogPane log;
        const std::string message = test::messageOf<FileError>([&] { unpackDataArchive(zip, out, log, row.limits); });
        EXPECT_EQ(message, "Cannot unpack file \"" + zip + "\". " + row.message);
        // In the last row this covers the entries that fitted as well: a refusal later in the
        // archive leaves none of them behind.
        EXPECT_TRUE(namesIn(out).empty());
    }
}

TEST(DataArchiveTest, postsAreStagedUntilCommittedAndOtherEntriesSkipped) {
    TempDir dir;
    const std::string zip = dir.write("data.zip", makeZip(dir, {{"1049328060.txt", "post"},
                                                                {"-1052352000.txt", "draft"},
                                                                {"../1060000000.txt", "outside"},
                                                                {"ok1.txt", "no post"},
                                                                {"notes.html", "no post"}}));
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    // A local post under the name of an archive entry, to show when the replacement takes place.
    dir.write("out/1049328060.txt", "local");
    LogPane log;
    {
        StagedFiles staged = unpackDataArchive(zip, out, log);
        EXPECT_EQ(staged.names(), (std::vector<std::string>{"1049328060.txt", "-1052352000.txt"}));
        EXPECT_EQ(dir.read("out/1049328060.txt"), "local");
        EXPECT_EQ(namesIn(out).size(), 3u);  // the local post and two temporary files
        staged.commit();
    }
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"-1052352000.txt", "1049328060.txt"}));
    EXPECT_EQ(dir.read("out/1049328060.txt"), "post");
    // The folder above out, where the "../" entry would have landed.
    EXPECT_FALSE(dir.exists("1060000000.txt"));
    const std::vector<std::string> lines = log.lines();
    for (const char* line : {"Skipping entry ../1060000000.txt: not a plain file name",
                             "Skipping entry ok1.txt: not a post file", "Skipping entry notes.html: not a post file"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }

    // Not committed: nothing stays.
    { const StagedFiles dropped = unpackDataArchive(zip, out, log); }
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"-1052352000.txt", "1049328060.txt"}));
}

}  // namespace
}  // namespace pm
