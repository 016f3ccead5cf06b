// One page per month of the index, its published posts newest first, with the month's calendar.

#include "generator/stages.h"

#include "base/datetime.h"

#include <unordered_map>

namespace pm {

void writeMonthPages(const RunInputs& in, const std::string& countText, SiteWriter& out) {
    writeGroupPages(in, countText, out, GroupKind::Months, [&] {
        std::vector<PostGroup> groups;
        std::unordered_map<std::string, std::size_t> at;
        for (const auto& m : in.index.months()) {
            at.emplace(m, groups.size());
            groups.push_back(PostGroup{m, {}});
        }
        const auto& entries = in.index.entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!it->published) continue;
            const auto g = at.find(monthKey(it->unixTime));
            if (g != at.end()) groups[g->second].posts.push_back(&*it);
        }
        return groups;
    });
}

}  // namespace pm
