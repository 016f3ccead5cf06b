#include "posts/postindex.h"

#include "posts/postrecord.h"
#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/paths.h"

#include <algorithm>
#include <chrono>

namespace pm {

void PostIndex::clear() {
    listing_.reset();
    files_.clear();
    entries_.clear();
    months_.clear();
    tree_.clear();
}

void PostIndex::rebuild(std::vector<std::string> fileNames) {
    listing_.reset();
    tree_.clear();
    months_.clear();
    entries_.clear();
    files_ = std::move(fileNames);

    entries_.reserve(files_.size());
    for (const auto& name : files_) {
        Entry e;
        e.fileName = name;
        e.digits = postNameDigits(name);
        e.rank = static_cast<int>(e.digits.size()) + (!name.empty() && name.front() == '-' ? 1 : 0);
        entries_.push_back(std::move(e));
    }
    // Keys are sorted, not the entries, which are large to move: the rank and the first eight
    // bytes of the digits as one number, which orders as the bytes do (a shorter text first), so
    // that most comparisons need no look at the text. The comparisons give what comparing the
    // entries gave, so the order is the same, ties included.
    struct Key {
        int rank;
        std::uint64_t head;
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& d = entries_[i].digits;
        std::uint64_t head = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            head = head << 8 | (k < d.size() ? static_cast<unsigned char>(d[k]) : 0u);
        }
        keys.push_back(Key{entries_[i].rank, head, i});
    }
    std::sort(keys.begin(), keys.end(), [this](const Key& a, const Key& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.head != b.head) return a.head < b.head;
        return entries_[a.at].digits < entries_[b.at].digits;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    for (const Key& k : keys) sorted.push_back(std::move(entries_[k.at]));
    entries_.swap(sorted);

    std::string previousMonth;
    bool first = true;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const PostName n = parsePostName(it->fileName);
        it->unixTime = n.unixTime;
        it->published = n.published;
        it->parsed = true;
        std::string month = monthKey(n.unixTime);
        if (first || month != previousMonth) {
            tree_.push_back(MonthNode{month, {}});
            if (std::find(months_.begin(), months_.end(), month) == months_.end()) months_.push_back(month);
            previousMonth = std::move(month);
            first = false;
        }
        tree_.back().posts.push_back(it->fileName);
    }
}

int PostIndex::publishedCount() const noexcept {
    int n = 0;
    for (const auto& f : files_) {
        if (f.empty() || f.front() != '-') ++n;
    }
    return n;
}

std::optional<std::string> PostIndex::newestPublished() const {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->fileName.empty() || it->fileName.front() != '-') return it->fileName;
    }
    return std::nullopt;
}

void PostIndex::renameNode(std::string_view from, std::string_view to) {
    listing_.reset();
    for (auto& m : tree_) {
        for (auto& p : m.posts) {
            if (p == from) {
                p = std::string(to);
                return;
            }
        }
    }
}

void PostIndex::removeNode(std::string_view name) {
    listing_.reset();
    for (auto& m : tree_) {
        const auto it = std::find(m.posts.begin(), m.posts.end(), name);
        if (it != m.posts.end()) {
            m.posts.erase(it);
            return;
        }
    }
}

std::optional<std::string> PostIndex::neighbourOf(std::string_view name) const {
    for (const auto& m : tree_) {
        const auto it = std::find(m.posts.begin(), m.posts.end(), name);
        if (it == m.posts.end()) continue;
        if (it + 1 != m.posts.end()) return *(it + 1);
        if (it != m.posts.begin()) return *(it - 1);
        return std::nullopt;
    }
    return std::nullopt;
}

void readPostIndex(PostsWorkspace& ws, DataFolder need) {
    ws.requireProject();
    ws.log.append("Read from list...");
    const std::string folder = addBackslash(ws.settings.pathDATA);
    // A run reads the index up to three times, and listing a large folder costs more than all
    // else the run does when nothing changed: a folder that looks as it did before the last
    // listing gives the same names. It is looked at before it is listed, so that a change while
    // the listing runs shows next time.
    const auto startedAt = std::chrono::system_clock::now();
    const std::optional<FileIdentity> before = folderIdentity(folder);
    const auto& last = ws.index.listing();
    const bool unchanged = before && last && last->folder == folder && last->identity == *before;
    std::vector<std::string> names;
    if (!unchanged) {
        names = need == DataFolder::MustExist ? listPlainFilesOrThrow(folder, ".txt") : listPlainFiles(folder, ".txt");
    }
    ws.log.append("Completed.");
    ws.status.set("Count of notes: " + std::to_string(unchanged ? ws.index.files().size() : names.size()));
    if (unchanged) return;
    ws.index.rebuild(std::move(names));
    // A folder changed within the file system's clock step of the listing could change again and
    // keep its times (as git's racily clean files): only a folder still for a while stands.
    const std::int64_t settledBefore =
        std::chrono::duration_cast<std::chrono::nanoseconds>((startedAt - std::chrono::seconds(2)).time_since_epoch())
            .count();
    if (before && before->modifiedNs < settledBefore && before->changedNs < settledBefore) {
        ws.index.setListing({folder, *before});
    }
}

}  // namespace pm
