/*
 * Checks the words of posts against a Hunspell dictionary. checkProjectPosts settles the
 * dictionary name, has the session load it and passes each chosen post to checkPostFile, which
 * asks the session about its words. The session lets ignored words through and hands the rest to
 * Speller, which remembers its answers and reaches Hunspell through Engine. Words travel as UTF-8
 * and are converted to the dictionary's own character set only at Engine.
 */
#include "posts/spelling.h"

#include "posts/postsworkspace.h"
#include "posts/textwords.h"

#include "project/appsettings.h"
#include "project/projectsettings.h"
#include "project/projectworkspace.h"

#include "base/apphome.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"

#include <hunspell.hxx>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iconv.h>
#include <map>
#include <mutex>

namespace pm {

namespace {

// The iconv name of a dictionary's character set as its .aff names it.
std::string iconvName(std::string_view set) {
    // The prefix has 10 characters, so "microsoft-cp1251" becomes "cp1251".
    if (istartsWith(set, "microsoft-")) return std::string(set.substr(10));  // "microsoft-cp1251"
    if (iequals(set, "TIS620-2533")) return "TIS-620";
    return std::string(set);
}

// One direction of a character-set conversion; nullopt for a text the target set cannot hold.
class Converter final {
public:
    // iconv_open takes the target set first, hence the order of the parameters.
    Converter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) ::iconv_close(cd_);
    }
    // A copy would hold the same descriptor, and it would be closed twice.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const noexcept { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // A descriptor keeps its shift state between calls, so it is reset before each text; otherwise
    // a text that failed halfway could spoil the next one. Though const, the call changes that
    // state, so two threads must not use one Converter at the same time.
    std::optional<std::string> operator()(std::string_view in) const {
        // Four bytes for each input byte and 8 to spare: "abc" gets 20, and when 3 are written
        // dstLeft is 17 and the text is cut to 3. Should the room run out, iconv fails and the
        // result is nullopt.
        std::string out(in.size() * 4 + 8, '\0');
        // iconv asks for a non-const pointer but only reads the input.
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t cd_;
};

std::string nativePath(std::string_view cp1250Path) { return toFsPath(cp1250Path).string(); }

// Hunspell objects share a table of the library that the first one makes and the last one frees,
// counted without a lock; the window loads a dictionary on a worker while it may drop another.
// Making and dropping them under one lock keeps that count whole.
std::mutex& hunspellLifetimes() {
    // Made at the first call, which the language guards against two threads arriving together.
    static std::mutex m;
    return m;
}

std::unique_ptr<Hunspell> makeHunspell(const DictionaryInfo& d) {
    // Held until the constructor has returned, so the whole creation counts as one step.
    const std::lock_guard lock(hunspellLifetimes());
    return std::make_unique<Hunspell>(nativePath(d.affFile).c_str(), nativePath(d.dicFile).c_str());
}

}  // namespace

// Hunspell and the conversions to and from the dictionary's character set.
class Speller::Engine final {
public:
    // The character set is known only once Hunspell has read the .aff file, so the converters are
    // made in the body. For a UTF-8 dictionary both stay null, and the two conversion methods
    // return before touching them.
    explicit Engine(const DictionaryInfo& d)
        : hunspell_(makeHunspell(d)),
          set_(hunspell_->get_dict_encoding()),
          utf8_(iequals(set_, "UTF-8") || iequals(set_, "UTF8")) {
        if (!utf8_) {
            to_ = std::make_unique<Converter>(iconvName(set_), "UTF-8");
            from_ = std::make_unique<Converter>("UTF-8", iconvName(set_));
            if (!to_->ok() || !from_->ok()) {
                {
                    // A constructor that throws does not run its own destructor, and the member
                    // would then free Hunspell without the lock. So it is dropped here under the
                    // lock, and the block lets the lock go before the throw.
                    const std::lock_guard lock(hunspellLifetimes());
                    hunspell_.reset();
                }
                throw FileError("The character set " + set_ + " of the dictionary " + d.name + " is not supported");
            }
        }
    }

    std::optional<std::string> toDictionary(std::string_view utf8) const {
        if (utf8_) return std::string(utf8);
        return (*to_)(utf8);
    }
    // Gives an empty text for what cannot be converted; suggestions skips those.
    std::string fromDictionary(std::string_view text) const {
        if (utf8_) return std::string(text);
        return (*from_)(text).value_or(std::string());
    }
    ~Engine() {
        // Members are destroyed after this body, when the lock is already released, so Hunspell
        // has to be dropped explicitly inside it.
        const std::lock_guard lock(hunspellLifetimes());
        hunspell_.reset();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Hunspell& hunspell() noexcept { return *hunspell_; }

private:
    // Members are initialised in this order: set_ asks hunspell_ and utf8_ looks at set_, so the
    // three must stay as they are.
    std::unique_ptr<Hunspell> hunspell_;
    std::string set_;
    bool utf8_;
    std::unique_ptr<Converter> to_, from_;
};

std::vector<std::string> dictionaryFolders(const AppHome& home) {
    // The program's own folder comes first, so that its dictionary wins in findDictionaries over
    // one of the same name from the system.
    std::vector<std::string> folders{joinPath(home.home, "dictionaries")};
#if defined(__unix__) || defined(__APPLE__)
    for (const char* f :
         {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts", "/usr/local/share/hunspell"}) {
        folders.emplace_back(f);
    }
#endif
    return folders;
}

std::vector<DictionaryInfo> findDictionaries(const std::vector<std::string>& folders) {
    // The map gives the result in name order and keeps the first pair found for a name.
    std::map<std::string, DictionaryInfo> found;
    for (const auto& folder : folders) {
        for (const auto& file : listPlainFiles(folder, ".aff")) {
            const std::string name = file.substr(0, file.size() - 4);
            const std::string dic = joinPath(folder, name + ".dic");
            // A .aff without its .dic is passed over and not recorded, so a complete pair of that
            // name in a later folder is still found.
            if (name.empty() || found.count(name) != 0 || !fileExists(dic)) continue;
            found.emplace(name, DictionaryInfo{name, joinPath(folder, file), dic});
        }
    }
    std::vector<DictionaryInfo> out;
    for (auto& [name, info] : found) out.push_back(std::move(info));
    return out;
}

// The pointer leads into the given vector and is good only while that vector lives unchanged.
const DictionaryInfo* findDictionary(const std::vector<DictionaryInfo>& all, std::string_view name) {
    const auto it = std::find_if(all.begin(), all.end(), [&](const DictionaryInfo& d) { return d.name == name; });
    return it == all.end() ? nullptr : &*it;
}

std::string personalWordsFile(const AppHome& home, std::string_view dictionary) {
    return joinPath(joinPath(joinPath(home.home, "dictionaries"), "personal"), std::string(dictionary) + ".txt");
}

// Three outcomes: an empty name when checking is turned off, the project's own choice even if it
// is not installed, or else a dictionary that fits the program's language.
std::string wantedDictionary(const ProjectSettings& settings, const AppSettings& app,
                             const std::vector<DictionaryInfo>& available) {
    const std::string_view setting = trim(settings.cmbSPELLDICT);
    if (iequals(setting, kNoDictionary)) return {};
    if (!setting.empty()) return std::string(setting);
    std::string language = "en", preferred = "en_US";
    if (iequals(app.lblLANGUAGE, "czech.ini")) language = "cs", preferred = "cs_CZ";
    if (iequals(app.lblLANGUAGE, "slovak.ini")) language = "sk", preferred = "sk_SK";
    if (findDictionary(available, preferred) != nullptr) return preferred;
    for (const auto& d : available) {
        // The separator is part of the test, so "en" takes "en_GB" or "en-GB" but not "eng". The
        // first hit counts: in the name order of findDictionaries, "en_AU" comes before "en_GB".
        if (d.name == language || d.name.rfind(language + "_", 0) == 0 || d.name.rfind(language + "-", 0) == 0) {
            return d.name;
        }
    }
    // Not installed at this point, but the name lets load say which dictionary is wanted.
    return preferred;
}

// An empty choice hands the decision back to the program's language, see wantedDictionary.
void setProjectDictionary(ProjectWorkspace& ws, std::string_view choice) {
    ws.settings.cmbSPELLDICT = std::string(trim(choice));
    // Written with the project when the program closes, as every other change of a setting.
    if (ws.hasProject() && !ws.project.storageTarget.empty()) ws.project.armed = true;
}

Speller::Speller(const DictionaryInfo& dictionary, std::string personalFile)
    : name_(dictionary.name), personalFile_(std::move(personalFile)) {
    for (const auto& f : {dictionary.affFile, dictionary.dicFile}) {
        std::error_code ec;
        // Hunspell's constructor does not report a missing file and would leave a dictionary
        // without words, so both files are checked first. With the error code a failed look counts
        // as no file instead of throwing a filesystem error.
        if (!std::filesystem::is_regular_file(toFsPath(f), ec)) throw FileError("Cannot open file \"" + f + "\"");
    }
    engine_ = std::make_unique<Engine>(dictionary);
    std::string list;
    // No personal file simply means no personal words yet.
    if (tryReadFile(personalFile_, list)) {
        for (const auto& line : splitLines(list)) {
            const std::string_view word = trim(line);
            if (word.empty()) continue;
            // Kept even when the dictionary's character set cannot hold the word, because
            // addPersonal rewrites the file from this list and would otherwise lose it.
            personal_.emplace_back(word);
            if (const auto w = engine_->toDictionary(word)) engine_->hunspell().add(*w);
        }
    }
}

// Defined here, where Engine is a complete type, as deleting it requires.
Speller::~Speller() = default;

// Looks at earlier answers only and does not ask Hunspell; nullopt means the word has not been
// checked yet.
std::optional<bool> Speller::known(std::string_view word) const {
    const auto it = answers_.find(word);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

// Hunspell is asked once for a word; after that the stored answer serves here and in known.
bool Speller::isCorrect(std::string_view word) {
    if (const auto k = known(word)) return *k;
    const auto w = engine_->toDictionary(word);
    // A word the dictionary's character set cannot hold is in no word list of it.
    const bool correct = w && engine_->hunspell().spell(*w);
    answers_.emplace(std::string(word), correct);
    return correct;
}

std::vector<std::string> Speller::suggestions(std::string_view word, std::size_t max) {
    std::vector<std::string> out;
    const auto w = engine_->toDictionary(word);
    if (!w) return out;
    for (const auto& s : engine_->hunspell().suggest(*w)) {
        // Counts the suggestions kept, so one that cannot be converted back does not use up a
        // place.
        if (out.size() >= max) break;
        std::string u = engine_->fromDictionary(s);
        if (!u.empty()) out.push_back(std::move(u));
    }
    return out;
}

void Speller::addPersonal(std::string_view word) {
    const std::string_view w = trim(word);
    if (w.empty()) return;
    // A word already in the list is not added twice, and the file is then not written again.
    if (std::find(personal_.begin(), personal_.end(), w) == personal_.end()) {
        personal_.emplace_back(w);
        std::string list;
        for (const auto& p : personal_) list += p + "\n";
        const std::string folder = toFsPath(personalFile_).parent_path().string();
        // The folder for personal lists may not exist before the first word is added.
        createFolder(folder);
        writeFile(personalFile_, list, WriteOptions{.durable = true});
    }
    if (const auto d = engine_->toDictionary(w)) engine_->hunspell().add(*d);
    // The word was probably checked before and stored as wrong. Here emplace would leave that
    // answer standing, so it is overwritten.
    answers_.insert_or_assign(std::string(w), true);
}

void SpellingSession::load(const AppHome& home, std::string_view name) {
    if (name.empty()) {
        speller_.reset();
        return;
    }
    // The same name keeps the loaded Speller with its answers, and its files are not read again.
    if (speller_ && speller_->name() == name) return;
    const auto folders = dictionaryFolders(home);
    const auto all = findDictionaries(folders);
    const DictionaryInfo* d = findDictionary(all, name);
    if (d == nullptr) {
        std::string where;
        for (const auto& f : folders) where += (where.empty() ? "" : ", ") + f;
        throw UserError("The spelling dictionary '" + std::string(name) + "' is not installed (looked in " + where +
                        ")");
    }
    // The new Speller is complete before it replaces the old one, so when a file is missing or the
    // character set is unsupported, the previous dictionary stays in use. Ignored words belong to
    // the session and outlive the change.
    speller_ = std::make_unique<Speller>(*d, personalWordsFile(home, name));
}

bool SpellingSession::isCorrect(std::string_view word) {
    // Without a dictionary nothing is reported as wrong.
    if (ignored_.find(word) != ignored_.end() || !speller_) return true;
    return speller_->isCorrect(word);
}

// Ignored words and a session without a dictionary have a ready answer; nullopt is left for words
// the Speller has not checked.
std::optional<bool> SpellingSession::known(std::string_view word) const {
    if (!speller_ || ignored_.find(word) != ignored_.end()) return true;
    return speller_->known(word);
}

void SpellingSession::ignore(std::string_view word) { ignored_.emplace(trim(word)); }

std::vector<Misspelling> checkPostFile(SpellingSession& spelling, std::string_view bytes, std::size_t maxSuggestions) {
    std::vector<Misspelling> out;
    // Looking for suggestions is slow, so a word that is wrong several times in the post is looked
    // up once.
    std::unordered_map<std::string, std::vector<std::string>> suggested;
    MarkupState state;
    const auto lines = splitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // The title gets a state of its own, so that markup in it has no effect on the body, whose
        // lines share one state from line to line.
        MarkupState titleState;
        // Without a TAB, find gives npos and the whole line counts as the title.
        if (i == 0) line = line.substr(0, line.find('\t'));  // the header: the title only
        for (auto& w : findWords(utf16OfCp1250(line), i == 0 ? titleState : state)) {
            if (spelling.isCorrect(w.word)) continue;
            auto it = suggested.find(w.word);
            if (it == suggested.end()) {
                auto s = spelling.speller() ? spelling.speller()->suggestions(w.word, maxSuggestions)
                                            : std::vector<std::string>{};
                it = suggested.emplace(w.word, std::move(s)).first;
            }
            out.push_back(Misspelling{i + 1, std::move(w.word), it->second});
        }
    }
    return out;
}

// Works on the index as it stands and does not list the data folder, so the index has to be read
// beforehand.
std::vector<PostMisspellings> checkProjectPosts(PostsWorkspace& ws, const SpellCheckRequest& request) {
    ws.requireProject();
    std::string name;
    if (request.dictionary) {
        name = *request.dictionary;
    } else {
        name = wantedDictionary(ws.settings, ws.app, findDictionaries(dictionaryFolders(ws.home)));
        if (name.empty()) throw UserError("Spell checking is turned off for this project.");
    }
    ws.spelling.load(ws.home, name);

    std::vector<std::string> posts;
    for (const auto& e : ws.index.entries()) {
        // A post can be named with or without its ending: "1049328060" and "1049328060.txt" pick
        // the same one.
        if (!request.post || e.fileName == *request.post || e.fileName == *request.post + ".txt") {
            posts.push_back(e.fileName);
        }
    }
    // Only a post asked for by name has to exist; a project without posts gives an empty result.
    if (request.post && posts.empty()) throw UserError("There is no post '" + *request.post + "' in the data folder.");

    std::vector<PostMisspellings> out;
    for (const auto& post : posts) {
        const std::string bytes = readFile(addBackslash(ws.settings.pathDATA) + post);
        auto words = checkPostFile(ws.spelling, bytes, request.maxSuggestions);
        // Posts without a misspelling are left out, so an empty result means that no word was
        // found wrong.
        if (!words.empty()) out.push_back(PostMisspellings{post, std::move(words)});
    }
    return out;
}

}  // namespace pm
