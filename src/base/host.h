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
};

}  // namespace pm
