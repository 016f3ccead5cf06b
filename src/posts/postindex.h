#pragma once

#include "base/fileio.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct PostsWorkspace;

// The open project's posts: the file names of the data folder, their keys in order, the months
// and the post tree. It holds names only; post files are read when a post is shown or generated.
class PostIndex final {
public:
    struct Entry {
        std::string fileName;
        std::uint32_t unixTime = 0;
        bool published = true;
        int rank = 0;         // digits of the time stamp, plus one when unpublished
        std::string digits;   // the name without ".txt" and "-"
        bool parsed = false;  // unixTime and published are valid
    };
    struct MonthNode {
        std::string monthKey;
        std::vector<std::string> posts;  // file names, in walk order
    };

    void clear();
    // Rebuilds the index from a folder listing. Keys are ordered by rank, then by their digits;
    // the tree is built walking them from the last. A name that is no number stops the walk
    // with ConversionError; the nodes made before it stay.
    void rebuild(std::vector<std::string> fileNames);

    const std::vector<std::string>& files() const noexcept { return files_; }
    // In key order: published oldest to newest, then unpublished oldest to newest.
    const std::vector<Entry>& entries() const noexcept { return entries_; }
    const std::vector<std::string>& months() const noexcept { return months_; }
    const std::vector<MonthNode>& tree() const noexcept { return tree_; }
    bool treeEmpty() const noexcept { return tree_.empty(); }

    // Names of the file list that do not begin with "-".
    int publishedCount() const noexcept;
    // Walking from the end, the first published entry.
    std::optional<std::string> newestPublished() const;

    // The tree is changed directly by Save (a node gains its "-") and Delete.
    void renameNode(std::string_view from, std::string_view to);
    void removeNode(std::string_view name);
    // The post node after this one in its month node, else the one before it; nothing when it is
    // alone there or not in the tree.
    std::optional<std::string> neighbourOf(std::string_view name) const;

    // The folder the index was built from and how it looked just before it was listed, when that
    // listing can stand for any later one while the folder keeps that look. Gone with a rebuild
    // and with any change to the tree.
    struct Listing {
        std::string folder;
        FileIdentity identity;
    };
    const std::optional<Listing>& listing() const noexcept { return listing_; }
    void setListing(Listing listing) { listing_ = std::move(listing); }

private:
    std::vector<std::string> files_;
    std::vector<Entry> entries_;
    std::vector<std::string> months_;
    std::vector<MonthNode> tree_;
    std::optional<Listing> listing_;
};

// Whether a data folder that is missing or cannot be listed reads as an empty one (the post tree
// of the window) or stops the command (a generation run, which would otherwise replace the site
// with an empty blog).
enum class DataFolder { MayBeMissing, MustExist };

// Read: rebuilds the open project's index from its data folder, with its log and status lines.
// Without an open project it throws UserError with the "Project was not selected." message; with
// MustExist, a data folder that cannot be listed throws FileError naming it, and the index stays
// as it was.
void readPostIndex(PostsWorkspace& ws, DataFolder need = DataFolder::MayBeMissing);

}  // namespace pm
