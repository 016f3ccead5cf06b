#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Inserting a picture into a post: the copy into the project's image folder, smaller copies for
// the web, the upload queue and the img element with the picture's EXIF list as text or as a
// table. The pixels themselves are scaled and encoded by the caller, which holds an image
// library; everything else is decided here.
namespace pm {

struct PostsWorkspace;

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

// What the insert-image dialog holds when "Insert" is pressed (Windows-1250 texts).
struct ImageInsertion {
    std::string fileSRC;  // full path of the chosen picture
    std::string edtALT, edtWIDTH, edtHEIGHT, edtID, edtCLASS;
    // The EXIF list as shown, short ("Name^ value") or raw ("Name=value").
    std::vector<std::string> exifLines;
    bool insertToAlt = false;  // "Insert to ALT tag"
    bool exifTable = false;    // "EXIF to table"
    std::string edtCLASS_EXIFTABLE = "exif_table";
    std::string edtCLASS_EXIFTR = "exif_tr";
    std::string edtCLASS_EXIFTD1 = "exif_td1";
    std::string edtCLASS_EXIFTD2 = "exif_td2";

    // The picture as loaded, turned upright as its Exif orientation says: its size in pixels,
    // the format its file is in as the image reader names it ("jpeg", "png", "gif") and its
    // number of frames (more than one for an animation).
    PictureSize pictureSize;
    std::string pictureFormat;
    int pictureFrames = 1;
    // "Resize to width N px" and "Make a thumbnail N px wide linking to the full picture" (the
    // widths come from the project settings edtIMGWIDTH and edtTHUMBWIDTH).
    bool resize = false;
    int resizeWidth = 0;
    bool thumbnail = false;
    int thumbnailWidth = 0;
};

// How a smaller copy is encoded: a JPEG stays a JPEG; everything else (PNG, GIF, ...) becomes a
// PNG, which keeps transparency and sharp edges.
enum class PictureEncoding { Jpeg, Png };

// A smaller copy of the picture, written beside the original.
struct PictureCopy {
    std::string name;   // the name it is meant to have: "photo-1200.jpg", "photo-thumb.jpg"
    PictureSize size;   // the upright picture scaled to exactly this size
    std::string bytes;  // and encoded: filled in by the caller before insertImage
};

struct PicturePlan {
    PictureEncoding encoding = PictureEncoding::Png;
    std::optional<PictureCopy> resized;    // the picture at the resize width
    std::optional<PictureCopy> thumbnail;  // the thumbnail that links to the full picture
};

// The size of a picture scaled to width, its height rounded to the nearest pixel (at least 1).
PictureSize scaledToWidth(PictureSize picture, int width);

// The copies the ticked options ask for. A picture never grows: a copy is made only where it is
// narrower than what it comes from (the thumbnail: narrower than the full picture it links to),
// so a picture already small enough is used as it is. An animation is never scaled, since a copy
// would keep only its first frame.
PicturePlan planPictures(const ImageInsertion& insertion);

// What the img element shows.
struct ShownPicture {
    std::string name;           // the file in the image folder
    std::string width, height;  // its size attributes
    std::string linked;         // the full picture a thumbnail links to; empty for no link
};

// The file name part of the path with every double quote removed.
std::string imageName(std::string_view fileSRC);

// The EXIF list as the alternative text: each line followed by ", ", every "^" as ":".
std::string exifAltText(const std::vector<std::string>& lines);

// The img element referring to the image placeholder, followed, unless the EXIF list went into
// the alternative text, by CR LF and the list: as a table when exifTable, otherwise as lines
// ending with CR LF with every "^" as ":". Attribute values are put in as typed.
// Without a picture, the element shows the chosen file with the size as typed.
std::string imageMarkup(const ImageInsertion& insertion);
std::string imageMarkup(const ImageInsertion& insertion, const ShownPicture& picture);

// Copies the picture byte for byte (so a JPEG keeps its Exif data) into the image folder under
// its image name, replacing a file of that name, then writes the plan's copies beside it and
// returns the markup to insert: the img element shows the thumbnail, else the resized copy, else
// the original, with the size of that file, and a thumbnail links to the full picture. A copy
// never replaces a different file: a name that is taken by other bytes goes on to the next free
// one ("photo-1200-2.jpg"), and a file that holds the very bytes already is used as it is. Every
// file written goes to the image upload list once all of them are written; a write that fails
// throws FileError and queues nothing. An image folder that is not set throws UserError.
std::string insertImage(PostsWorkspace& ws, const ImageInsertion& insertion, const PicturePlan& plan = {});

inline constexpr std::string_view kNoImageFolderMessage = "The image folder of the project is not set.";

}  // namespace pm
