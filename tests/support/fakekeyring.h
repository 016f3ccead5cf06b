#pragma once

#include "project/keyring.h"

#include "base/errors.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pm::test {

// A keyring in memory that can be made unreachable or made to refuse what it is given, for the
// tests where the Secret Service itself is not the point. Only for test programs that link the
// project floor.
class FakeKeyring final : public Keyring {
public:
    std::vector<std::pair<KeyringEntry, std::string>> entries;
    std::string unavailable;  // when set: the reason unavailableReason() gives
    std::string refusal;      // when set: store() and remove() throw UserError with it
    int calls = 0;            // every call, also unavailableReason()

    std::string unavailableReason() override {
        ++calls;
        return unavailable;
    }
    void store(const KeyringEntry& entry, std::string_view password) override {
        ++calls;
        check();
        remove(entry);
        --calls;
        entries.emplace_back(entry, std::string(password));
    }
    std::optional<std::string> find(const KeyringEntry& entry) override {
        ++calls;
        if (!unavailable.empty()) throw UserError(unavailable);
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == entry; });
        if (it == entries.end()) return std::nullopt;
        return it->second;
    }
    void remove(const KeyringEntry& entry) override {
        ++calls;
        check();
        std::erase_if(entries, [&](const auto& e) { return e.first == entry; });
    }

private:
    void check() const {
        if (!unavailable.empty()) throw UserError(unavailable);
        if (!refusal.empty()) throw UserError(refusal);
    }
};

}  // namespace pm::test
