/*
 * Plans, writes and marks up a picture that goes into a post. planPictures decides which smaller
 * copies are wanted and gives them names and sizes but no bytes; the caller must fill in the bytes
 * before it passes the plan to insertImage. insertImage then copies the original, places the
 * resized copy and the thumbnail, queues the names for upload and ends in imageMarkup. The name
 * finally used for a copy can differ from the planned one, so the markup is built from what was
 * really written.
 */
#include "posts/imageinsert.h"

#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/texthelpers.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace pm {

// The result serves both as the file name in the image folder and inside the quoted src and href
// values, where a double quote would end the attribute early.
std::string imageName(std::string_view fileSRC) { return replaceAll(baseName(fileSRC), "\"", ""); }

std::string exifAltText(const std::vector<std::string>& lines) {
    return replaceAll(replaceAll(joinLinesCrlf(lines), "\r\n", ", "), "^", ":");
}

namespace {

std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

// An empty class leaves the whole attribute out instead of writing class="".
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

// The name split before its extension: "a.b.jpg" -> "a.b", ".jpg"; a name without one (or with
// only a leading dot) has an empty extension.
std::pair<std::string, std::string> splitExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {std::string(name), std::string()};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// The name of a copy: the original's, the suffix before the extension, and the extension of the
// encoding (the original's own when it already names that kind, so "IMG.JPEG" stays ".JPEG").
std::string copyName(std::string_view image, std::string_view suffix, PictureEncoding encoding) {
    // The encoding decides the extension: "a.gif" with suffix "thumb" is encoded as PNG and
    // becomes "a-thumb.png".
    auto [stem, ext] = splitExtension(image);
    const std::string lower = lowerAscii(ext);
    const bool fits = encoding == PictureEncoding::Jpeg ? (lower == ".jpg" || lower == ".jpeg") : lower == ".png";
    return stem + "-" + std::string(suffix) + (fits ? ext : encoding == PictureEncoding::Jpeg ? ".jpg" : ".png");
}

// Writes a copy under its name, or under the next free one when a different file has it; a file
// that already holds these bytes (the same picture inserted again) is taken as it is.
std::string placeCopy(const std::string& folder, const PictureCopy& copy) {
    // Empty bytes mean the caller did not encode this planned copy; without the check an empty
    // file would be written and queued.
    if (copy.bytes.empty()) throw Error("The copy " + copy.name + " of the picture was not made.");
    auto [stem, ext] = splitExtension(copy.name);
    constexpr int kTries = 1000;
    for (int n = 1; n <= kTries; ++n) {
        // The first try is the planned name, later ones add a number from 2 up: "photo-1200.jpg",
        // then "photo-1200-2.jpg".
        const std::string name = n == 1 ? copy.name : stem + "-" + std::to_string(n) + ext;
        const std::string path = folder + name;
        if (pathMissing(path)) {
            writeFile(path, copy.bytes, WriteOptions{.skipIfUnchanged = false, .durable = true});
            return name;
        }
        // Comparing contents keeps repeated insertions of one picture from piling up numbered
        // duplicates.
        if (fileHolds(path, copy.bytes)) return name;
    }
    throw FileError("Cannot write file \"" + folder + copy.name + "\". Every name up to \"" + stem + "-" +
                    std::to_string(kTries) + ext + "\" is taken.");
}

std::string toText(int n) { return std::to_string(n); }

}  // namespace

PictureSize scaledToWidth(PictureSize picture, int width) {
    // A picture without a width has no ratio to keep, and the division below would be by zero.
    if (picture.width <= 0) return {width, 1};
    // Adding half the divisor before dividing rounds halves up in whole numbers: 1000 x 667 scaled
    // to 500 gives (667000 + 1000) / 2000 = 334. The 64-bit type keeps the product from
    // overflowing int.
    const std::int64_t h =
        (2 * std::int64_t{picture.height} * width + picture.width) / (2 * std::int64_t{picture.width});
    return {width, static_cast<int>(std::max<std::int64_t>(h, 1))};
}

PicturePlan planPictures(const ImageInsertion& in) {
    PicturePlan plan;
    const std::string format = lowerAscii(in.pictureFormat);
    plan.encoding = format == "jpeg" || format == "jpg" ? PictureEncoding::Jpeg : PictureEncoding::Png;
    // The encoding is already set here, but both copies stay empty, so insertImage uses the
    // original alone.
    if (in.pictureFrames > 1 || in.pictureSize.width <= 0 || in.pictureSize.height <= 0) return plan;
    const std::string name = imageName(in.fileSRC);
    int fullWidth = in.pictureSize.width;
    if (in.resize && in.resizeWidth > 0 && in.resizeWidth < fullWidth) {
        plan.resized = PictureCopy{
            copyName(name, toText(in.resizeWidth), plan.encoding), scaledToWidth(in.pictureSize, in.resizeWidth), {}};
        // The thumbnail is now measured against the resized copy it will link to: after a resize
        // to 1200, a thumbnail width of 1500 is skipped even if the original is 3000 wide.
        fullWidth = in.resizeWidth;
    }
    if (in.thumbnail && in.thumbnailWidth > 0 && in.thumbnailWidth < fullWidth) {
        // Scaled from the picture itself, not from the resized copy: one scaling, one rounding.
        plan.thumbnail =
            PictureCopy{copyName(name, "thumb", plan.encoding), scaledToWidth(in.pictureSize, in.thumbnailWidth), {}};
    }
    return plan;
}

std::string imageMarkup(const ImageInsertion& in) {
    return imageMarkup(in, ShownPicture{imageName(in.fileSRC), in.edtWIDTH, in.edtHEIGHT, {}});
}

std::string imageMarkup(const ImageInsertion& in, const ShownPicture& picture) {
    std::string m = "<img src=\"<!-- %IMG% -->" + picture.name + "\"";
    // An empty id or class is left out, while alt, width and height are written even when empty.
    if (!in.edtID.empty()) m += attribute("id", in.edtID);
    m += classAttribute(in.edtCLASS);
    m += attribute("alt", in.edtALT) + attribute("width", picture.width) + attribute("height", picture.height) + " />";
    if (!picture.linked.empty()) m = "<a href=\"<!-- %IMG% -->" + picture.linked + "\">" + m + "</a>";
    if (!in.insertToAlt) {
        m += "\r\n";
        m += in.exifTable ? exifTable(in) : replaceAll(joinLinesCrlf(in.exifLines), "^", ":");
    }
    return m;
}

std::string insertImage(PostsWorkspace& ws, const ImageInsertion& in, const PicturePlan& plan) {
    // Checked before anything is written, so this failure leaves the disk and the queue untouched.
    if (ws.settings.pathIMG.empty()) throw UserError(std::string(kNoImageFolderMessage));
    const std::string folder = addBackslash(ws.settings.pathIMG);
    ShownPicture shown{imageName(in.fileSRC), in.edtWIDTH, in.edtHEIGHT, {}};
    copyFile(in.fileSRC, folder + shown.name);
    std::vector<std::string> written{shown.name};
    if (plan.resized) {
        shown = {
            placeCopy(folder, *plan.resized), toText(plan.resized->size.width), toText(plan.resized->size.height), {}};
        written.push_back(shown.name);
    }
    if (plan.thumbnail) {
        // The old shown.name is read while the new value is being built, so the link goes to the
        // resized copy if there is one, else to the original.
        shown = {placeCopy(folder, *plan.thumbnail), toText(plan.thumbnail->size.width),
                 toText(plan.thumbnail->size.height), shown.name};
        written.push_back(shown.name);
    }
    // Reached only when every write succeeded. If one throws, files already written stay in the
    // folder but none is queued. A name already waiting is not added twice.
    auto& queue = ws.uploads.lstIMAGES;
    for (std::string& name : written) {
        if (std::find(queue.begin(), queue.end(), name) == queue.end()) queue.push_back(std::move(name));
    }
    return imageMarkup(in, shown);
}

}  // namespace pm
