/*
 * Builds a zip archive from a list of files, and unpacks the post files of such an archive under
 * limits on their size. Writing hands libzip one memory buffer per distinct base name, and the
 * archive reaches the disk when it is closed. Unpacking makes two passes: the first picks entries
 * by name and claimed size, the second streams the picked ones into temporary files. Those files
 * belong to the returned StagedFiles, so the caller decides when they take their final names.
 */
#include "publish/dataarchive.h"

#include "posts/postrecord.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/log.h"
#include "base/paths.h"
#include "base/text.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

namespace pm {

namespace {

// Reads the text out of the archive handle, so callers must copy it before zip_discard frees that
// handle.
std::string zipError(zip_t* z) {
    const char* e = z != nullptr ? zip_strerror(z) : nullptr;
    return e != nullptr ? e : "unknown error";
}

}  // namespace

// Uses parsePostName purely as a test: its result is dropped and a throw means no. The catch also
// keeps the noexcept promise.
bool isPostFileName(const std::string& name) noexcept {
    if (!isPlainName(name) || !iendsWith(name, ".txt")) return false;
    try {
        parsePostName(name);
    } catch (...) {
        return false;
    }
    return true;
}

bool isPlainName(const std::string& name) noexcept {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        // Where char is signed, a byte such as 0xE9 would compare as -23 and be refused as a
        // control character; the cast makes it 233.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

void writeDataArchive(const std::vector<std::string>& files, const std::string& zipPath, LogPane& log) {
    int err = 0;
    zip_t* z = zip_open(toFsPath(zipPath).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw FileError("Cannot create file \"" + zipPath + "\". " + msg);
    }
    // The buffers must live until zip_close, which is when libzip reads them.
    std::vector<std::unique_ptr<std::string>> buffers;
    std::set<std::string> names;
    for (const auto& file : files) {
        const std::string name(baseName(file));
        // Names are compared without their folders: given "a/1.txt" and "b/1.txt", the first goes
        // in and the second is not even read.
        if (!names.insert(name).second) continue;
        // Held by pointer because libzip keeps the address of the bytes: when the vector grows,
        // the strings themselves stay where they are.
        auto data = std::make_unique<std::string>(readFile(file));
        zip_source_t* src = zip_source_buffer(z, data->data(), data->size(), 0);
        if (src == nullptr) {
            const std::string msg = zipError(z);
            zip_discard(z);
            throw FileError("Cannot write file \"" + zipPath + "\". " + msg);
        }
        const zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437);
        if (idx < 0) {
            const std::string msg = zipError(z);
            // The archive takes over the source only when the add succeeds; after a failure it is
            // still ours to free.
            zip_source_free(src);
            zip_discard(z);
            throw FileError("Cannot write file \"" + zipPath + "\". " + msg);
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 9);
        buffers.push_back(std::move(data));
        log.append("  adding: " + name);
    }
    if (names.empty()) {
        // libzip writes no file for an empty archive; an empty archive is still an archive.
        zip_discard(z);
        static const char kEmptyZip[22] = {'P', 'K', 5, 6};
        // The length is given explicitly because the array holds zero bytes, at the first of which
        // a plain C string would end.
        writeFile(zipPath, std::string_view(kEmptyZip, sizeof kEmptyZip));
        return;
    }
    if (zip_close(z) != 0) {
        const std::string msg = zipError(z);
        // A failed zip_close leaves the handle open, so it must still be discarded.
        zip_discard(z);
        throw FileError("Cannot write file \"" + zipPath + "\". " + msg);
    }
}

namespace {

// Whole multiples of 1 MiB are shortened: 67108864 gives "64 MiB", while 1000 gives "1000 bytes".
std::string sizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

[[noreturn]] void tooLarge(const std::string& zipPath, const std::string& what, std::uint64_t limit) {
    throw FileError("Cannot unpack file \"" + zipPath + "\". " + what + " would expand beyond " + sizeText(limit) +
                    ".");
}

}  // namespace

StagedFiles unpackDataArchive(const std::string& zipPath, const std::string& folder, LogPane& log,
                              const ArchiveLimits& limits) {
    int err = 0;
    zip_t* z = zip_open(toFsPath(zipPath).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (z == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw FileError("Cannot open file \"" + zipPath + "\". " + msg);
    }
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(z, zip_discard);
    const auto readError = [&] { return FileError("Cannot read file \"" + zipPath + "\". " + zipError(z)); };

    // The entries to unpack. What the headers claim only serves to refuse an archive early; the
    // bytes are counted again as they are unpacked.
    struct Item {
        zip_uint64_t index;
        std::string name;
    };
    std::vector<Item> items;
    std::uint64_t claimed = 0;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) {
            throw readError();
        }
        const std::string name = st.name;
        // Tested before isPlainName, which would refuse the slash and log a line for each folder.
        if (!name.empty() && name.back() == '/') continue;  // a folder entry
        if (!isPlainName(name)) {
            // This name may hold control characters, hence printable; names that get past this
            // check can be logged as they are.
            log.append("Skipping entry " + printable(name) + ": not a plain file name");
            continue;
        }
        if (!isPostFileName(name)) {
            log.append("Skipping entry " + name + ": not a post file");
            continue;
        }
        // An entry that states no size passes here and is held to the limits only while it is
        // unpacked.
        if ((st.valid & ZIP_STAT_SIZE) != 0) {
            if (st.size > limits.maxEntrySize) tooLarge(zipPath, "The entry " + name, limits.maxEntrySize);
            claimed += st.size;
            // Reaching the limit is allowed: with the defaults, 16 entries of 64 MiB make exactly
            // 1 GiB and pass, and one more byte is refused.
            if (claimed > limits.maxTotalSize) tooLarge(zipPath, "The archive", limits.maxTotalSize);
        }
        items.push_back({static_cast<zip_uint64_t>(i), name});
    }

    // Created only after the first pass, so an archive refused on its headers has staged nothing.
    StagedFiles staged(folder);
    std::uint64_t total = 0;
    std::vector<char> buffer(std::size_t{1} << 16);
    for (const Item& item : items) {
        const std::string temp = staged.add(item.name);
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(z, item.index, 0), zip_fclose);
        if (!f) throw readError();
        // Streams give no reason for a failure, so the messages below use errno; clearing it keeps
        // an older error out of them.
        errno = 0;
        std::ofstream out(toFsPath(temp), std::ios::binary | std::ios::trunc);
        if (!out)
            throw FileError("Cannot create file \"" + joinPath(folder, item.name) + "\". " + std::strerror(errno));
        std::uint64_t size = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(f.get(), buffer.data(), buffer.size());
            if (n < 0) throw FileError("Cannot read file \"" + zipPath + "\". " + zip_file_strerror(f.get()));
            if (n == 0) break;
            const auto got = static_cast<std::uint64_t>(n);
            size += got;
            total += got;
            // Checked before the write, so the piece that crosses a limit, at most 65536 bytes,
            // never reaches the disk.
            if (size > limits.maxEntrySize) tooLarge(zipPath, "The entry " + item.name, limits.maxEntrySize);
            if (total > limits.maxTotalSize) tooLarge(zipPath, "The archive", limits.maxTotalSize);
            if (!out.write(buffer.data(), static_cast<std::streamsize>(n))) {
                throw FileError("Cannot write file \"" + joinPath(folder, item.name) + "\". " + std::strerror(errno));
            }
        }
        // Closing flushes what the stream still buffers, so a full disk may show only here; the
        // check has to follow it.
        out.close();
        if (!out) throw FileError("Cannot write file \"" + joinPath(folder, item.name) + "\". " + std::strerror(errno));
        log.append("  inflating: " + item.name);
    }
    return staged;
}

}  // namespace pm
