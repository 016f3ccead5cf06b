#pragma once

#include "posts/postindex.h"

#include "base/fileio.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pm {

// What the post list shows and searches of each post of the open project: its title and
// category, and its words folded for matching. A post file is read once and kept while it keeps
// its size and modification time, so that the list shows titles and follows a filter as the user
// types without reading the data folder again. The post index itself stays names only.
class PostCatalog final {
public:
    struct Post {
        std::string title, category;
        // Title, category, keywords, find-keywords and the text without its tags, in lower case
        // and without diacritics.
        std::string folded;
        FileStamp stamp;
        bool readable = false;
    };

    // Brings the catalog in step with these files of the data folder: reads the new and changed
    // ones (on several threads) and drops those no longer listed. Another folder starts afresh. A
    // file that cannot be read gets an entry without title, which a later update tries again.
    void update(const std::string& dataFolder, const std::vector<std::string>& fileNames);
    // Nothing when the file was not in the last update.
    const Post* find(std::string_view fileName) const;
    std::size_t size() const noexcept { return posts_.size(); }
    void clear();

private:
    struct Slot {
        Post post;
        unsigned seen = 0;  // the update that last listed it
    };
    std::string folder_;
    std::unordered_map<std::string, Slot> posts_;
    unsigned generation_ = 0;
};

// Windows-1250 text folded for matching: lower case, letters without their diacritics.
std::string foldForSearch(std::string_view cp1250);

// The words typed into the filter above the post list. A post matches when every word occurs in
// its title, category, keywords or text, whatever the case and the diacritics; with no words
// every post matches, also one the catalog does not know.
class PostFilter final {
public:
    explicit PostFilter(std::string_view cp1250 = {});
    bool empty() const noexcept { return words_.empty(); }
    bool matches(const PostCatalog::Post* post) const;

private:
    std::vector<std::string> words_;
};

// The post tree with only the posts that match; month nodes left without a post are dropped.
std::vector<PostIndex::MonthNode> filterTree(const PostIndex& index, const PostCatalog& catalog,
                                             const PostFilter& filter);

}  // namespace pm
