#include "posts/imageinsert.h"

#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

namespace pm {

std::string imageName(std::string_view fileSRC) { return replaceAll(baseName(fileSRC), "\"", ""); }

std::string exifAltText(const std::vector<std::string>& lines) {
    return replaceAll(replaceAll(joinLinesCrlf(lines), "\r\n", ", "), "^", ":");
}

namespace {

std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

std::string classAttribute(std::string_view value) { return value.empty() ? std::string() : attribute("class", value); }

std::string exifTable(const ImageInsertion& in) {
    std::string t = "<table" + classAttribute(in.edtCLASS_EXIFTABLE) + ">";
    for (const auto& line : in.exifLines) {
        t += "<tr" + classAttribute(in.edtCLASS_EXIFTR) + "><td" + classAttribute(in.edtCLASS_EXIFTD1) + ">" +
             nthWord(1, line, "^") + "</td><td" + classAttribute(in.edtCLASS_EXIFTD2) + ">" + nthWord(2, line, "^") +
             "</td></tr>";
    }
    return t + "</table>";
}

}  // namespace

std::string imageMarkup(const ImageInsertion& in) {
    std::string m = "<img src=\"<!-- %IMG% -->" + imageName(in.fileSRC) + "\"";
    if (!in.edtID.empty()) m += attribute("id", in.edtID);
    m += classAttribute(in.edtCLASS);
    m += attribute("alt", in.edtALT) + attribute("width", in.edtWIDTH) + attribute("height", in.edtHEIGHT) + " />";
    if (!in.insertToAlt) {
        m += "\r\n";
        m += in.exifTable ? exifTable(in) : replaceAll(joinLinesCrlf(in.exifLines), "^", ":");
    }
    return m;
}

std::string insertImage(PostsWorkspace& ws, const ImageInsertion& in) {
    if (ws.settings.pathIMG.empty()) throw UserError(std::string(kNoImageFolderMessage));
    const std::string name = imageName(in.fileSRC);
    copyFile(in.fileSRC, addBackslash(ws.settings.pathIMG) + name);
    ws.uploads.lstIMAGES.push_back(name);
    return imageMarkup(in);
}

}  // namespace pm
