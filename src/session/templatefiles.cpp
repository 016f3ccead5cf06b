#include "session/templatefiles.h"

#include "session/workspace.h"

#include "project/dialogplacement.h"

#include "base/fileio.h"
#include "base/host.h"
#include "base/text.h"

namespace pm {

void openTemplateFile(Workspace& ws, const std::string& fileName,
                      const std::function<void(const std::string&)>& openInternal) {
    if (ws.app.chkUSEINT) {
        openInternal(fileName);
    } else if (!fileName.empty() && fileExists(fileName)) {
        ws.ui().openInTextEditor(ws.settings.edtEXTEDITOR, fileName);
    } else {
        ws.ui().showMessage("File not found.");
    }
}

EditorBytes templateToEditor(std::string_view fileBytes) {
    // The first line break found decides; a file without any is written back with CR LF.
    EditorBytes out{std::string(fileBytes), "\r\n"};
    const std::size_t at = fileBytes.find_first_of("\r\n");
    if (at == std::string_view::npos) return out;
    if (fileBytes[at] == '\n') {
        out.lineBreak = "\n";
    } else if (at + 1 >= fileBytes.size() || fileBytes[at + 1] != '\n') {
        out.lineBreak = "\r";
    }
    if (out.lineBreak != "\n") replaceAllInPlace(out.text, out.lineBreak, "\n");
    return out;
}

std::string templateFromEditor(std::string_view text, std::string_view lineBreak) {
    return lineBreak == "\n" ? std::string(text) : replaceAll(text, "\n", lineBreak);
}

WindowPlacement readTemplateEditorPlacement(const Workspace& ws) {
    return readDialogPlacement(ws, kTemplateEditorSection);
}

void writeTemplateEditorPlacement(const Workspace& ws, const WindowPlacement& p) {
    writeDialogPlacement(ws, kTemplateEditorSection, p);
}

}  // namespace pm
