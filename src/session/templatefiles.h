#pragma once

#include "base/placement.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pm {

struct Workspace;

// openTemplateFile, shared by every "Edit file" button. With the internal editor chosen
// (chkUSEINT) openInternal gets the file name as the setting holds it; otherwise an existing
// file goes to the external editor edtEXTEDITOR (the desktop's editor where that program does
// not exist here) and the call returns at once; a missing file, or an empty name, shows
// "File not found.".
void openTemplateFile(Workspace& ws, const std::string& fileName,
                      const std::function<void(const std::string&)>& openInternal);

// A template's bytes as the internal editor holds them, and back. The editor works with lines
// joined by LF; each line of the file keeps its own break (CR LF, LF or a lone CR), so a save
// changes only what was edited: the lines an edit did not touch go back byte for byte with their
// breaks, whatever mix of breaks the file has and whether or not it ends with one.
class TemplateText final {
public:
    explicit TemplateText(std::string bytes);

    const std::string& bytes() const noexcept { return bytes_; }
    // The lines joined by LF, Windows-1250, as the editor shows them: one line per line break
    // of the file, whichever break it is.
    std::string editorText() const;
    // The file after an edit: editedText is the editor's text (lines joined by LF). Lines equal
    // to a line of the file keep its bytes and break; a changed line keeps the break of the line
    // it took the place of, and a line added beyond those gets the break of the line above it (the
    // file's first break at the top, CR LF in a file that has none). shown maps a line of the file
    // to the text the editor gives back for it, so that a line the editor cannot show exactly
    // still counts as untouched; without it the lines are compared as they are.
    std::string afterEdit(std::string_view editedText,
                          const std::function<std::string(std::string_view)>& shown = {}) const;

private:
    struct Line {
        std::size_t start = 0;
        std::size_t length = 0;       // without the break
        std::size_t breakLength = 0;  // 2 for CR LF, 1 for LF or CR; 0 only for the last line
    };
    std::string_view text(const Line& l) const { return std::string_view(bytes_).substr(l.start, l.length); }
    std::string_view lineBreak(const Line& l) const {
        return std::string_view(bytes_).substr(l.start + l.length, l.breakLength);
    }

    std::string bytes_;
    std::vector<Line> lines_;  // the last one is what follows the last break (empty after a final break)
};

// The internal template editor's placement, section "TfrmIEDITOR" of postmill.ini.
inline constexpr const char* kTemplateEditorSection = "TfrmIEDITOR";
WindowPlacement readTemplateEditorPlacement(const Workspace& ws);
// Keeps the file's other sections; throws UserError "Unable to write to …".
void writeTemplateEditorPlacement(const Workspace& ws, const WindowPlacement& p);

}  // namespace pm
