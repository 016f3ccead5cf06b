// Times what the window's post list does as the user types into its filter: listing the data
// folder and building the post index from it, the first reading of every post's title and words, the later updates that
// only look at the files' sizes and times, and the filter over all posts for typical words, with the memory the catalog
// holds.
//
//   postmill-bench-postlist DATA_FOLDER [ROUNDS]
//
// DATA_FOLDER is a project's data folder, for example bench/out/corpus-10000/postmill/project/data
// made by bench/make_corpus.py. Every figure is the fastest of ROUNDS (default 20) repetitions.

#include "fastest.h"

#include "posts/postcatalog.h"
#include "posts/postindex.h"

#include "base/paths.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string folder = pm::addBackslash(argv[1]);
    const int rounds = argc == 3 ? std::max(1, std::atoi(argv[2])) : 20;

    pm::PostIndex index;
    index.rebuild(pm::listPlainFiles(folder, ".txt"));
    const std::size_t posts = index.files().size();

    pm::PostCatalog catalog;
    const auto start = std::chrono::steady_clock::now();
    catalog.update(folder, index.files());
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
    const double again = fastestMs(rounds, [&] { catalog.update(folder, index.files()); });

    std::size_t folded = 0, titles = 0;
    for (const auto& name : index.files()) {
        if (const auto* p = catalog.find(name)) {
            folded += p->folded.capacity();
            titles += p->title.capacity() + p->category.capacity();
        }
    }
    std::vector<std::string> listed;
    const double listing = fastestMs(rounds, [&] { listed = pm::listPlainFiles(folder, ".txt"); });
    const double building = fastestMs(rounds, [&] {
        pm::PostIndex built;
        built.rebuild(listed);
    });
    std::printf("%zu posts in %s\n", posts, folder.c_str());
    std::printf("  list the folder              %9.1f ms\n", listing);
    std::printf("  build the index              %9.1f ms\n", building);
    std::printf("  first read of every post     %9.1f ms\n", first.count());
    std::printf("  update, nothing changed      %9.1f ms\n", again);
    std::printf("  catalog text held            %9.1f MB (words %.1f MB, titles and categories %.1f MB)\n",
                static_cast<double>(folded + titles) / 1e6, static_cast<double>(folded) / 1e6,
                static_cast<double>(titles) / 1e6);

    // Typing a word: each prefix is one keystroke, filtered over every post.
    const char* const queries[] = {"k", "kn", "kni", "knihovna", "reka kolem", "priroda", "xyzzy"};
    for (const char* q : queries) {
        std::size_t shown = 0;
        const double ms = fastestMs(rounds, [&] {
            shown = 0;
            for (const auto& m : pm::filterTree(index, catalog, pm::PostFilter(q))) shown += m.posts.size();
        });
        std::printf("  filter %-16s %9.2f ms  %6zu posts shown\n", (std::string("\"") + q + "\"").c_str(), ms, shown);
    }
    return 0;
}
