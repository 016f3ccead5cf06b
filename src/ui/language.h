#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class QWidget;

namespace pm {
class IniFile;
struct Workspace;
}  // namespace pm

namespace pm::ui {

class MainWindow;

// Applies a language file to a window whose object name is W, reading section W:
//   W.Caption          the window title, when not empty
//   W.C.Caption        the text of component C: label, button, group box, radio group, action,
//                      menu, tool bar, or the tab of a tab page; when not empty
//   W.C.Hint           the tool tip of C (and the status tip of an action); when not empty
//   W.C.lines[i]       line i of a plain multi-line text control; "fsdef" (also the value of a
//                      missing key) leaves the line, an empty value clears it
//   W.C.items[i]       item i of a radio group or combo box; when not empty
// The components are the named objects below the window, in the order of the object tree;
// other windows (dialogs) below it are not its components. Only lines and items that exist are
// touched; a key that addresses nothing is ignored. An action keeps the shortcut it shows after
// a tab when the new caption has none.
void ApplyLanguage(QWidget* window, const IniFile& file);

// One text of a window that a language file can replace, with its key (section = the window's
// object name) and the text shown now.
struct LanguageText {
    std::string key;
    QString text;
};
// Every window title, caption, hint and item of the window that ApplyLanguage would address,
// in its order; texts that are empty are left out. Lines of text controls are content and are
// not listed.
std::vector<LanguageText> languageTexts(QWidget* window);

enum class Language { English, Czech, Slovak };

// The language file of a language: empty for English.
std::string languageFileName(Language language);
// The language whose file name lblLANGUAGE holds exactly; English for anything else.
Language languageOf(std::string_view lblLANGUAGE);

// The window's own (English) texts, each kept before a language file first changes it, so that
// any later choice starts again from them: English shows them all, another language replaces
// what its file names and leaves the rest English.
class BuiltInTexts final {
public:
    // Keeps the present text of every caption, hint and item that the file would change and that
    // is not kept yet.
    void keep(QWidget* window, const IniFile& file);
    // Puts every kept text back.
    void restore(QWidget* window) const;

private:
    std::unordered_map<std::string, QString> texts_;  // lower-case key -> built-in text
};

// The texts that belong to no window (message boxes, questions, the status line) in another
// language. Section "Messages" of a language file holds one key per line of a message as the
// program writes it, the value being that line in the file's language; a "%s" in a key stands for
// any text, which the value repeats at its own "%s". Lines without a key stay as they are.
class MessageCatalog final {
public:
    MessageCatalog() = default;
    static MessageCatalog fromFile(const IniFile& file);
    // English for the few messages the program writes in Czech.
    static MessageCatalog english();
    // A Windows-1250 message, line by line.
    QString translate(std::string_view text) const;

private:
    void add(const std::string& key, std::string value);
    std::unordered_map<std::string, std::string> exact_;         // lower-case key -> value
    std::vector<std::pair<std::string, std::string>> patterns_;  // lower-case key with %s -> value
};

// The interface language of the program as a whole, for message boxes and the status line.
void setMessageLanguage(Language language, std::optional<IniFile> file);
// A message of the core (Windows-1250) in the interface language.
QString messageText(std::string_view text);
// A message box, its text already in the interface language ("frmMESSAGE"; its buttons btnYES,
// btnNO, btnCANCEL and btnOK take their captions from the language file like any other caption).
std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                            QMessageBox::StandardButtons buttons);
// The same box shown modally; returns the button pressed, escapeButton when it was closed.
QMessageBox::StandardButton showMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton,
                                           QMessageBox::StandardButton escapeButton);

// The command of the Language menu: ticks the chosen item and unticks the others, makes the
// language active (lblLANGUAGE), puts the window's built-in texts back and applies the chosen
// file over them when it exists, and sets the built-in column titles of the links grid. The
// change shows at once, in every direction. A file that is there but cannot be read is reported
// and translates nothing; the choice is remembered all the same.
void applyLanguageChoice(MainWindow& window, Workspace& ws, Language language);

// Connects the three items of the Language menu to their command.
void connectLanguageCommands(MainWindow& window, Workspace& ws);

// After the settings are restored at start-up: the command of the language whose file name
// lblLANGUAGE holds exactly, English otherwise, so that the ticked item is always the language
// shown.
void restoreLanguage(MainWindow& window, Workspace& ws);

// What every dialog does when it opens: applies the active language file, read anew each time.
// Nothing happens for English or when the file does not exist; a file that cannot be read is
// reported and the dialog keeps its built-in texts.
void applyActiveLanguage(QWidget* dialog, const Workspace& ws);

}  // namespace pm::ui
