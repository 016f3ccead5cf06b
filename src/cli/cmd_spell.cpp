#include "cli.h"

#include "posts/spelling.h"

#include "base/codepage.h"

#include <ostream>

namespace pm::cli {

// One line per misspelt word, "FILE:LINE: WORD -> SUGGESTIONS", then a summary; exit status 1
// when a word was found, so that a script can stop before a send.
int cmdSpell(Context& c) {
    SpellCheckRequest request;
    if (const auto post = c.args.option("--post")) request.post = w1250(*post);
    request.dictionary = c.args.option("--dictionary");
    const std::string name = c.args.positional("PROJECT");
    c.args.finish();
    c.ws.log.setListener({});  // the words are the output
    openNamedProject(c, name, true);

    std::size_t words = 0;
    const auto found = checkProjectPosts(c.ws, request);
    for (const auto& post : found) {
        const std::string file = codepage::toUtf8(post.fileName);
        for (const auto& m : post.words) {
            c.out << file << ':' << m.line << ": " << m.word;
            for (std::size_t i = 0; i < m.suggestions.size(); ++i)
                c.out << (i == 0 ? " -> " : ", ") << m.suggestions[i];
            c.out << '\n';
            ++words;
        }
    }
    const std::string dictionary = c.ws.spelling.speller() ? c.ws.spelling.speller()->name() : std::string();
    if (words == 0) {
        c.out << "No misspelt words (" << dictionary << ").\n";
        return 0;
    }
    c.out << words << (words == 1 ? " misspelt word in " : " misspelt words in ") << found.size()
          << (found.size() == 1 ? " post" : " posts") << " (" << dictionary << ").\n";
    return 1;
}

// The dictionaries the spell check can use, with their files.
int cmdDictionaries(Context& c) {
    c.args.finish();
    for (const auto& d : findDictionaries(dictionaryFolders(c.ws.home))) printLine(c.out, d.name + "  " + d.dicFile);
    return 0;
}

}  // namespace pm::cli
