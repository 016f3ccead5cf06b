#include "publish/dataarchive.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/log.h"
#include "base/paths.h"

#include <zip.h>

#include <memory>
#include <set>

namespace pm {

namespace {

std::string zipError(zip_t* z) {
    const char* e = z != nullptr ? zip_strerror(z) : nullptr;
    return e != nullptr ? e : "unknown error";
}

}  // namespace

bool isPlainName(const std::string& name) noexcept {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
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
        if (!names.insert(name).second) continue;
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
        writeFile(zipPath, std::string_view(kEmptyZip, sizeof kEmptyZip));
        return;
    }
    if (zip_close(z) != 0) {
        const std::string msg = zipError(z);
        zip_discard(z);
        throw FileError("Cannot write file \"" + zipPath + "\". " + msg);
    }
}

void extractDataArchive(const std::string& zipPath, const std::string& folder, LogPane& log) {
    int err = 0;
    zip_t* z = zip_open(toFsPath(zipPath).c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string msg = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw FileError("Cannot open file \"" + zipPath + "\". " + msg);
    }
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(z, zip_discard);
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) {
            throw FileError("Cannot read file \"" + zipPath + "\". " + zipError(z));
        }
        const std::string name = st.name;
        if (!name.empty() && name.back() == '/') continue;  // a folder entry
        if (!isPlainName(name)) {
            log.append("Skipping entry " + name + ": not a plain file name");
            continue;
        }
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f == nullptr) throw FileError("Cannot read file \"" + zipPath + "\". " + zipError(z));
        std::string data;
        data.reserve(static_cast<std::size_t>(st.size));
        char buf[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
        const bool failed = n < 0;
        zip_fclose(f);
        if (failed) throw FileError("Cannot read file \"" + zipPath + "\". " + zipError(z));
        log.append("  inflating: " + name);
        writeFile(joinPath(folder, name), data, WriteOptions{.durable = true});
    }
}

}  // namespace pm
