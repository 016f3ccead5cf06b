#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Spell checking of posts with Hunspell dictionaries. Words go in and out as UTF-8; each
// dictionary is spoken to in its own character set (the SET line of its .aff file).
namespace pm {

struct AppHome;
struct AppSettings;
struct PostsWorkspace;
struct ProjectSettings;
struct ProjectWorkspace;

// A dictionary: the .aff and .dic files of one name ("cs_CZ").
struct DictionaryInfo {
    std::string name;
    std::string affFile;
    std::string dicFile;
};

// Where dictionaries are looked for: "dictionaries" in the application home first (the user's
// own), then the folders where the system installs them.
std::vector<std::string> dictionaryFolders(const AppHome& home);
// Every .aff/.dic pair in the folders, sorted by name; for a name found twice the first folder's.
std::vector<DictionaryInfo> findDictionaries(const std::vector<std::string>& folders);
const DictionaryInfo* findDictionary(const std::vector<DictionaryInfo>& all, std::string_view name);
// The user's own words for a dictionary: "dictionaries/personal/<name>.txt" in the home, UTF-8,
// one word a line.
std::string personalWordsFile(const AppHome& home, std::string_view dictionary);

// The project setting's value that turns spell checking off.
inline constexpr std::string_view kNoDictionary = "none";
// The dictionary the project asks for: its setting cmbSPELLDICT, or with an empty setting the one
// of the interface language (Czech cs, Slovak sk, else English): the installed dictionary of that
// language, cs_CZ, sk_SK and en_US first, or that name when none is installed. Empty when the
// setting turns checking off.
std::string wantedDictionary(const ProjectSettings& settings, const AppSettings& app,
                             const std::vector<DictionaryInfo>& available);
// A choice of the Edit menu: a dictionary name, kNoDictionary, or empty for the interface
// language. It becomes the project's setting and is written with the project.
void setProjectDictionary(ProjectWorkspace& ws, std::string_view choice);

// One loaded dictionary with the personal word list. Answers are remembered, so a word is asked
// of Hunspell once. Not for use by two threads at once.
class Speller final {
public:
    // FileError when the dictionary cannot be read; a missing personal list is an empty one.
    Speller(const DictionaryInfo& dictionary, std::string personalFile);
    ~Speller();
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;

    const std::string& name() const noexcept { return name_; }
    bool isCorrect(std::string_view word);
    // The answer already known, without asking the dictionary.
    std::optional<bool> known(std::string_view word) const;
    // At most max suggestions, best first.
    std::vector<std::string> suggestions(std::string_view word, std::size_t max);
    // Into the personal list: accepted from now on, and written to the list's file at once.
    void addPersonal(std::string_view word);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    class Engine;
    std::unique_ptr<Engine> engine_;
    std::string name_;
    std::string personalFile_;
    std::vector<std::string> personal_;
    std::unordered_map<std::string, bool, Hash, std::equal_to<>> answers_;
};

// The spelling of a session: the dictionary in use and the words ignored until the program ends
// (in every dictionary).
class SpellingSession final {
public:
    Speller* speller() const noexcept { return speller_.get(); }
    void use(std::unique_ptr<Speller> speller) { speller_ = std::move(speller); }
    // Loads the dictionary unless it is the one in use; an empty name leaves none in use.
    void load(const AppHome& home, std::string_view name);

    // Correct, ignored, or no dictionary in use.
    bool isCorrect(std::string_view word);
    std::optional<bool> known(std::string_view word) const;
    void ignore(std::string_view word);

private:
    std::unique_ptr<Speller> speller_;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> ignored_;
};

// One misspelt word of a post file: its line (1 is the header with the title, the body follows
// from line 2), the word and the first suggestions.
struct Misspelling {
    std::size_t line = 0;
    std::string word;  // UTF-8
    std::vector<std::string> suggestions;
};
// The misspelt words of a post file's bytes: the title and the body's text.
std::vector<Misspelling> checkPostFile(SpellingSession& spelling, std::string_view bytes, std::size_t maxSuggestions);

struct PostMisspellings {
    std::string fileName;
    std::vector<Misspelling> words;
};
struct SpellCheckRequest {
    std::optional<std::string> post;        // one post file ("1049328060.txt"); all when empty
    std::optional<std::string> dictionary;  // in place of the project's choice
    std::size_t maxSuggestions = 3;
};
// Checks the open project's posts (in index order) with the project's dictionary and returns
// those with misspelt words. UserError without an open project, without a usable dictionary, or
// for a post that is not in the data folder.
std::vector<PostMisspellings> checkProjectPosts(PostsWorkspace& ws, const SpellCheckRequest& request);

}  // namespace pm
