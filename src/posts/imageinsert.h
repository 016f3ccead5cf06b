#pragma once

#include <string>
#include <string_view>
#include <vector>

// Inserting a picture into a post: the copy into the project's image folder, the upload queue
// and the img element with the picture's EXIF list as text or as a table.
namespace pm {

struct PostsWorkspace;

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
};

// The file name part of the path with every double quote removed.
std::string imageName(std::string_view fileSRC);

// The EXIF list as the alternative text: each line followed by ", ", every "^" as ":".
std::string exifAltText(const std::vector<std::string>& lines);

// The img element referring to the image placeholder, followed, unless the EXIF list went into
// the alternative text, by CR LF and the list: as a table when exifTable, otherwise as lines
// ending with CR LF with every "^" as ":". Attribute values are put in as typed.
std::string imageMarkup(const ImageInsertion& insertion);

// Copies the picture byte for byte (so a JPEG keeps its Exif data) into the image folder under
// its image name, replacing a file of that name, queues the name for upload and returns the
// markup to insert. A copy that fails throws FileError and queues nothing; an image folder that
// is not set throws UserError.
std::string insertImage(PostsWorkspace& ws, const ImageInsertion& insertion);

inline constexpr std::string_view kNoImageFolderMessage = "The image folder of the project is not set.";

}  // namespace pm
