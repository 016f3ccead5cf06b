#pragma once

#include <string>
#include <string_view>
#include <vector>

// The Exif reader of the insert-image dialog: the Exif 2.2 APP1 segment of a JPEG file, whose
// structure is the TIFF 6.0 image file directory, turned into one "Name=value" line per entry.
// The input is untrusted: every offset and count is checked against the data before use, and
// the number of directories, entries and value bytes visited is bounded.
namespace pm {

struct ExifResult {
    // "Name=value", in the order of the entries; kept after a failure too.
    std::vector<std::string> lines;
    bool ok = false;
    // Why the reading failed ("Exif section out of bounds"); empty when ok. The first failure
    // is the one named.
    std::string failure;
};

// Reads the Exif data of a JPEG file held in memory. A file that is not a JPEG (a GIF) or has no
// Exif segment gives no lines and failure. A directory that cannot be read ends with failure; a
// directory reached through a pointer entry (Exif, GPS, Interoperability) that cannot be read
// adds "Pointer=[ ERROR ]" after the lines it gave, and the reading goes on with the entries
// after the pointer, though the result stays a failure.
ExifResult readExifList(std::string_view fileBytes);

// As readExifList on the file's bytes; an unreadable file gives failure naming it.
ExifResult readExifListFromFile(std::string_view path);

// The dialog's short list, "Name^ value" lines, from the raw lines: only the items of the camera
// summary (make, model, exposure, aperture, resolution, date, ISO, focal length, maker note,
// pixel size), in the order given. FocalLength shows two decimals with decimalSeparator; an
// empty value shows as "[Unsupported]"; a MakerNote longer than 48 characters gives the name
// line followed by lines of 48 characters.
std::vector<std::string> shortExifList(const std::vector<std::string>& raw, std::string_view decimalSeparator = ".");

// One line of the EXIF list in two columns, as the dialog shows it: the name before the first
// separator ('^' in the short list, '=' in the raw one) and the value after it, without the blank
// that the short list puts after "^". A line without the separator (the rest of a long MakerNote)
// is all value.
struct ExifRow {
    std::string name, value;
};
ExifRow exifRow(std::string_view line, char separator);

// The name an entry's tag has in its directory, or "Tag XXXX" (four upper-case hexadecimal
// digits) when the directory's table has none.
enum class ExifDirectory { Image, Exif, Gps, Interoperability };
std::string exifTagName(ExifDirectory directory, unsigned tag);

}  // namespace pm
