/*
 * Streams the inputs of a run into one 128-bit XXH3 state and returns its digest. Hasher turns
 * each value into bytes, addSettings walks the two setting tables with it, and hashRunInputs fixes
 * the sequence, from the format mark to the templates. The sequence is part of the result: moving
 * one add changes the digest. A missing posts hash, an include error or a template that fails to
 * read ends the work with no hash at all.
 */
#include "generator/inputshash.h"

#include "generator/runinputs.h"

#include "base/errors.h"
#include "base/fileio.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include <xxhash.h>

namespace pm {

namespace {

// Bump when what goes into the hash changes, so that no record of an older build is trusted.
constexpr std::string_view kFormat = "postmill run inputs 1";

class Hasher final {
public:
    // The reset must come before the first update, as a newly created state holds no valid start
    // values.
    Hasher() : state_(XXH3_createState(), &XXH3_freeState) { XXH3_128bits_reset(state_.get()); }
    // Every value goes in with its length, so that no two sequences of values give the same bytes.
    void add(std::string_view v) {
        number(v.size());
        XXH3_128bits_update(state_.get(), v.data(), v.size());
    }
    void number(std::uint64_t v) { XXH3_128bits_update(state_.get(), &v, sizeof v); }
    // Sign-extended to 64 bits, so -1 goes in as eight FF bytes.
    void add(int v) { number(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    // A bare string literal would land in this overload, because pointer to bool beats the
    // conversion to string_view; kFormat is a string_view for that reason to matter.
    void add(bool v) { number(v ? 1 : 0); }
    void add(const std::vector<std::string>& list) {
        // The count keeps neighbouring lists apart: {"a"}, {"b", "c"} and {"a", "b"}, {"c"} hold
        // the same items but hash differently.
        number(list.size());
        for (const auto& item : list) add(item);
    }
    void add(const FontSpec& f) {
        add(f.charset);
        number(static_cast<std::uint32_t>(f.color));
        add(f.height);
        add(f.name);
        add(static_cast<int>(f.pitch));
        add(f.size);
        number(f.style);
    }
    void add(const PageHash& h) {
        number(h.hi);
        number(h.lo);
    }
    PageHash digest() const {
        const XXH128_hash_t h = XXH3_128bits_digest(state_.get());
        return PageHash{h.high64, h.low64};
    }

private:
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state_;
};

void addSettings(Hasher& h, const ProjectSettings& s) {
    for (const auto* table : {&settingDescriptors(), &unstoredSettings()}) {
        // The member pointer's type changes with the descriptor, and comparing it with a field of
        // another type would not compile, so the exclusions sit inside if constexpr.
        forEachDescriptor(*table, [&](const SettingDescriptor& d, auto member) {
            // The change keys are the run's to change; the passwords never reach a page.
            if constexpr (std::is_same_v<decltype(member), std::vector<std::string> ProjectSettings::*>) {
                if (member == &ProjectSettings::lstCHANGED) return;
            }
            if constexpr (std::is_same_v<decltype(member), std::string ProjectSettings::*>) {
                if (member == &ProjectSettings::edtPASSWORD || member == &ProjectSettings::lblPASS) return;
            }
            h.add(d.key);
            h.add(s.*member);
        });
    }
}

}  // namespace

std::optional<PageHash> hashRunInputs(const RunInputs& in) {
    Hasher h;
    h.add(kFormat);
    h.add(in.fileVersion);
    h.add(in.fileDateTime);
    h.add(in.projectName);
    addSettings(h, in.s);
    for (const std::string* path :
         {&in.mainFolder, &in.archiveFolder, &in.imgFromMain, &in.imgFromArchive, &in.imgFromArchiveOut}) {
        h.add(*path);
    }
    h.add(in.publishedCount);

    h.add(in.index.files());  // in the order the posts were loaded
    h.number(in.index.entries().size());
    for (const auto& e : in.index.entries()) {
        h.add(e.fileName);
        h.number(e.unixTime);
        h.add(e.published);
        h.add(e.rank);
        h.add(e.digits);
        h.add(e.parsed);
    }
    h.add(in.index.months());
    h.number(in.index.tree().size());
    for (const auto& node : in.index.tree()) {
        h.add(node.monthKey);
        h.add(node.posts);
    }
    const std::optional<PageHash> posts = in.posts.filesHash();
    if (!posts) return std::nullopt;
    h.add(*posts);

    h.add(in.names.dateMask);
    h.add(in.names.archMask);
    h.add(in.names.days);
    h.add(in.names.months);
    if (!in.includes.error().empty()) return std::nullopt;
    h.add(in.includes.files());
    h.add(in.includes.texts());

    const ProjectSettings& s = in.s;
    for (const std::string* path :
         {&s.fileTEMPLATE, &s.archiveTEMPLATE, &s.categoryTEMPLATE, &s.postsTEMPLATE, &s.allarchiveTEMPLATE,
          &s.fileLIST, &s.fileCOMP, &s.edtRSSTEMPLATE, &s.edtTXTTEMPLATE, &s.edtATOMTEMPLATE}) {
        // An unset path adds 0, a set one adds 1 and then its text, so no template and an empty
        // template file give different hashes.
        if (path->empty()) {
            h.add(false);
            continue;
        }
        try {
            h.add(true);
            h.add(readTextFile(*path));
        } catch (const Error&) {
            return std::nullopt;
        }
    }
    return h.digest();
}

}  // namespace pm
