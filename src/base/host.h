#pragma once

#include <string>
#include <vector>

namespace pm {

enum class Answer { Yes, No, Cancel };
enum class Buttons { YesNo, YesNoCancel };
enum class Tone { Confirmation, Warning };

// How the core asks and tells the user. The window implements it with dialogs and the desktop
// shell, the command line with its flags, the tests with a scripted fake. Texts are
// Windows-1250. Calls may come from a worker thread; an implementation must cope.
class Host {
public:
    virtual ~Host() = default;
    virtual Answer ask(const std::string& text, Buttons buttons, Tone tone = Tone::Confirmation) = 0;
    virtual void showMessage(const std::string& text) = 0;
    // Opens a document or a web address with its default program; does not wait.
    virtual void openDocument(const std::string& pathOrUrl) = 0;
    // Starts a program with arguments; does not wait.
    virtual void startProgram(const std::string& program, const std::vector<std::string>& args) = 0;
    // Opens a text file in a text editor (the program named, or the desktop's default editor
    // when that program does not exist here).
    virtual void openInTextEditor(const std::string& program, const std::string& file) = 0;
    // Whether to trust a server key that is not the one known for the server (an SSH host
    // key): question tells the user what was offered, fingerprint is the key's own text
    // ("SHA256:..."), which a command line may compare with one its user gave. The default asks
    // question as a warning, Yes accepting.
    virtual bool acceptServerKey(const std::string& question, const std::string& fingerprint) {
        (void)fingerprint;
        return ask(question, Buttons::YesNo, Tone::Warning) == Answer::Yes;
    }
};

}  // namespace pm
