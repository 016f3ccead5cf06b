// One page per category of the posts, in the order of the category names, its published posts
// newest first.

#include "generator/stages.h"

#include "base/text.h"

#include <algorithm>
#include <unordered_map>

namespace pm {

void writeCategoryPages(const RunInputs& in, const std::string& countText, SiteWriter& out) {
    writeGroupPages(in, countText, out, GroupKind::Categories, [&] {
        const auto& entries = in.index.entries();
        struct Member {
            const PostIndex::Entry* entry;
            const std::string* category;
            std::size_t rank = 0;  // of the category among the distinct ones
        };
        std::vector<Member> members;
        std::unordered_map<std::string_view, std::size_t> distinct;
        for (const auto& e : entries) {
            const PostRecord& r = in.entryPost(static_cast<std::size_t>(&e - entries.data())).record;
            if (r.category.empty()) continue;
            members.push_back(Member{&e, &r.category});
            distinct.emplace(r.category, 0);
        }
        // A blog has few categories: they are ordered once, and the posts by their rank.
        std::vector<std::string_view> sorted;
        sorted.reserve(distinct.size());
        for (const auto& d : distinct) sorted.push_back(d.first);
        std::sort(sorted.begin(), sorted.end(), [](std::string_view a, std::string_view b) {
            const int c = icompare(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        for (std::size_t k = 0; k < sorted.size(); ++k) distinct[sorted[k]] = k;
        for (auto& m : members) m.rank = distinct[*m.category];
        std::stable_sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            if (a.rank != b.rank) return a.rank < b.rank;
            return a.entry->unixTime > b.entry->unixTime;
        });
        std::vector<PostGroup> groups;
        for (const auto& m : members) {
            if (groups.empty() || groups.back().name != *m.category) groups.push_back(PostGroup{*m.category, {}});
            if (m.entry->published) groups.back().posts.push_back(m.entry);
        }
        return groups;
    });
}

}  // namespace pm
