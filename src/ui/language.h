#pragma once

#include <QString>

#include <string>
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

// The command of the Language menu: ticks the chosen item and unticks the others, makes the
// language active (lblLANGUAGE), applies its file to the window when the file exists, and sets
// the built-in column titles of the links grid. A file that is there but cannot be read is
// reported and translates nothing; the choice is remembered all the same. Choosing English
// translates nothing back: the window keeps its texts until the program starts again.
void applyLanguageChoice(MainWindow& window, Workspace& ws, Language language);

// Connects the three items of the Language menu to their command.
void connectLanguageCommands(MainWindow& window, Workspace& ws);

// After the settings are restored at start-up: the stored check marks shown, then the Czech or
// Slovak command run when the active language file is exactly that language's.
void restoreLanguage(MainWindow& window, Workspace& ws);

// What every dialog does when it opens: applies the active language file, read anew each time.
// Nothing happens for English or when the file does not exist; a file that cannot be read is
// reported and the dialog keeps its built-in texts.
void applyActiveLanguage(QWidget* dialog, const Workspace& ws);

}  // namespace pm::ui
