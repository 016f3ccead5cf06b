// The floors a generation run is measured against: what reading the posts costs, and what
// reading them and writing a site of the same files costs, with nothing made in between.
//
//   postmill-bench-floor read DATA_FOLDER
//   postmill-bench-floor write DATA_FOLDER LIST OUT_FOLDER
//
// read: every regular file of DATA_FOLDER read whole into memory, on one thread per core.
// write: the same, then every file of LIST (lines "RELATIVE_PATH<TAB>SIZE", as
// `find SITE -type f -printf '%P\t%s\n'` gives them) created under the empty OUT_FOLDER with that
// many bytes, on one thread per core. bench/run.sh times both with /usr/bin/time.

#include "base/parallel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "postmill-bench-floor: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Runs fn(i) for every i below n on one thread per core, each taking the next index.
template <class Fn>
void onEveryCore(std::size_t n, Fn fn) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    const unsigned workers = std::max(1u, pm::workerCount());
    for (unsigned t = 0; t < workers; ++t) {
        pool.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < n;) fn(i);
        });
    }
    for (auto& th : pool) th.join();
}

// Returns the bytes read, so that the reading cannot be left out.
std::size_t readPosts(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file()) files.push_back(e.path().string());
    }
    std::vector<std::string> bytes(files.size());
    onEveryCore(files.size(), [&](std::size_t i) {
        const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) fail(files[i]);
        struct stat st {};
        if (::fstat(fd, &st) != 0) fail(files[i]);
        bytes[i].resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes[i].size()) {
            const ssize_t n = ::read(fd, bytes[i].data() + got, bytes[i].size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes[i].resize(got);
        ::close(fd);
    });
    std::size_t total = 0;
    for (const auto& b : bytes) total += b.size();
    return total;
}

void writeSite(const std::string& list, const std::string& out) {
    struct File {
        std::string path;
        std::size_t size;
    };
    std::vector<File> files;
    std::set<std::string> folders;
    std::ifstream in(list);
    std::size_t largest = 0;
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.rfind('\t');
        if (tab == std::string::npos) continue;
        File f{line.substr(0, tab), std::stoul(line.substr(tab + 1))};
        largest = std::max(largest, f.size);
        const auto slash = f.path.rfind('/');
        if (slash != std::string::npos) folders.insert(f.path.substr(0, slash));
        files.push_back(std::move(f));
    }
    for (const auto& folder : folders) fs::create_directories(out + "/" + folder);
    const int dir = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) fail(out);
    const std::string fill(largest, 'x');
    onEveryCore(files.size(), [&](std::size_t i) {
        const int fd = ::openat(dir, files[i].path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) fail(files[i].path);
        std::size_t done = 0;
        while (done < files[i].size) {
            const ssize_t n = ::write(fd, fill.data() + done, files[i].size - done);
            if (n <= 0) fail(files[i].path);
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0) fail(files[i].path);
    });
    ::close(dir);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "read" && argc == 3) {
        std::printf("%zu bytes read\n", readPosts(argv[2]));
        return 0;
    }
    if (mode == "write" && argc == 5) {
        std::printf("%zu bytes read\n", readPosts(argv[2]));
        writeSite(argv[3], argv[4]);
        return 0;
    }
    std::fprintf(stderr,
                 "usage: postmill-bench-floor read DATA_FOLDER\n"
                 "       postmill-bench-floor write DATA_FOLDER LIST OUT_FOLDER\n");
    return 2;
}
