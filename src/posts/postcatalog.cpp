/*
 * Keeps the folded words of the posts in memory and narrows the post tree to those that hold the
 * words of a filter. update takes the stamps of the listed files, reads again those whose stamp
 * differs, and drops entries the listing no longer names. Post text and filter text go through the
 * same folding, so matching is a plain byte search. filterTree takes its names and order from the
 * index and looks them up here, so under a filter with words a post that update was not given
 * stays hidden.
 */
#include "posts/postcatalog.h"

#include "posts/postrecord.h"

#include "base/codepage.h"
#include "base/fileio.h"
#include "base/parallel.h"

namespace pm {

namespace {

// Folds byte by byte, first to ASCII and then to lower case, so the A to Z test also catches
// capitals that had a diacritic. 'A' is 65 and becomes 97, 'a'.
void appendFolded(std::string& out, std::string_view cp1250) {
    for (const char c : cp1250) {
        const char a = static_cast<char>(codepage::asciiOf(static_cast<unsigned char>(c)));
        out.push_back(a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a);
    }
}

// The text without its tags, which would make every post match "div" or "href".
void appendFoldedText(std::string& out, std::string_view html) {
    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        appendFolded(out, html.substr(i, lt == std::string_view::npos ? std::string_view::npos : lt - i));
        if (lt == std::string_view::npos) break;
        const std::size_t gt = html.find('>', lt);
        // A "<" with no ">" after it ends the searchable text there.
        if (gt == std::string_view::npos) break;
        // The space keeps words on both sides of a tag apart: "one<br>two" folds to "one two", not
        // "onetwo".
        out.push_back(' ');
        i = gt + 1;
    }
}

PostCatalog::Post readPost(const std::string& path) {
    PostCatalog::Post p;
    std::string bytes;
    if (!tryReadFile(path, bytes)) return p;
    p.readable = true;
    // With an empty file name parsePost skips the name, so a file whose name is no number can
    // still be read here.
    PostRecord r = parsePost({}, bytes, PostDefaults{}, false);
    p.folded.reserve(bytes.size());
    for (const std::string* field : {&r.title, &r.category, &r.keywords, &r.findKeywords}) {
        appendFolded(p.folded, *field);
        // The line break stops a match from running across two fields: title "ab" and category
        // "cd" do not match "bc".
        p.folded.push_back('\n');
    }
    appendFoldedText(p.folded, r.body);
    p.title = std::move(r.title);
    p.category = std::move(r.category);
    return p;
}

}  // namespace

std::string foldForSearch(std::string_view cp1250) {
    std::string out;
    out.reserve(cp1250.size());
    appendFolded(out, cp1250);
    return out;
}

void PostCatalog::update(const std::string& dataFolder, const std::vector<std::string>& fileNames) {
    if (dataFolder != folder_) {
        posts_.clear();
        folder_ = dataFolder;
    }
    ++generation_;
    // Looking at ten thousand files costs more than comparing what they tell: spread it too.
    std::vector<std::optional<FileStamp>> stamps(fileNames.size());
    // Names are appended as they are, so dataFolder must end with its separator. Each task writes
    // its own element of stamps, which needs no lock.
    parallelFor(fileNames.size(), [&](std::size_t i) { stamps[i] = fileStamp(dataFolder + fileNames[i]); });
    posts_.reserve(fileNames.size());
    std::vector<std::pair<Post*, std::string>> toRead;
    for (std::size_t i = 0; i < fileNames.size(); ++i) {
        const std::string& name = fileNames[i];
        const std::optional<FileStamp>& stamp = stamps[i];
        Slot& slot = posts_[name];
        slot.seen = generation_;
        // An entry that could not be read fails this test even when its stamp is the same, which
        // is how it gets tried again.
        if (stamp && slot.post.readable && slot.post.stamp == *stamp) continue;
        // Emptied first, so that a file without a stamp does not keep its old title and words.
        slot.post = Post{};
        if (stamp) {
            slot.post.stamp = *stamp;
            toRead.emplace_back(&slot.post, dataFolder + name);
        }
    }
    // Only the first update of a large project reads much; the slots stay where they are meanwhile.
    parallelFor(toRead.size(), [&](std::size_t i) {
        // readPost returns a Post with a default stamp, so the one taken before reading is put
        // back. A file that changes during the read then differs from it at the next update.
        const FileStamp stamp = toRead[i].first->stamp;
        *toRead[i].first = readPost(toRead[i].second);
        toRead[i].first->stamp = stamp;
    });
    std::erase_if(posts_, [this](const auto& entry) { return entry.second.seen != generation_; });
}

const PostCatalog::Post* PostCatalog::find(std::string_view fileName) const {
    const auto it = posts_.find(std::string(fileName));
    return it == posts_.end() ? nullptr : &it->second.post;
}

void PostCatalog::clear() {
    posts_.clear();
    folder_.clear();
}

PostFilter::PostFilter(std::string_view cp1250) {
    const std::string folded = foldForSearch(cp1250);
    std::size_t i = 0;
    // Cuts at runs of spaces and tabs: "  Foo bar" is folded, then gives "foo" from 2 to 5 and
    // "bar" from 6 to 9.
    while (i < folded.size()) {
        const std::size_t start = folded.find_first_not_of(" \t", i);
        if (start == std::string::npos) break;
        std::size_t end = folded.find_first_of(" \t", start);
        if (end == std::string::npos) end = folded.size();
        words_.push_back(folded.substr(start, end - start));
        i = end;
    }
}

bool PostFilter::matches(const PostCatalog::Post* post) const {
    // Tested before the null check, so that without words an unknown post matches too.
    if (words_.empty()) return true;
    if (post == nullptr) return false;
    for (const std::string& w : words_) {
        if (post->folded.find(w) == std::string::npos) return false;
    }
    return true;
}

std::vector<PostIndex::MonthNode> filterTree(const PostIndex& index, const PostCatalog& catalog,
                                             const PostFilter& filter) {
    if (filter.empty()) return index.tree();
    std::vector<PostIndex::MonthNode> out;
    for (const auto& month : index.tree()) {
        PostIndex::MonthNode kept{month.monthKey, {}};
        for (const auto& post : month.posts) {
            if (filter.matches(catalog.find(post))) kept.posts.push_back(post);
        }
        if (!kept.posts.empty()) out.push_back(std::move(kept));
    }
    return out;
}

}  // namespace pm
