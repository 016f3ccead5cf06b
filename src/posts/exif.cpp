/*
 * Reads the Exif data of a JPEG into "name=value" lines and turns these into a short list for
 * display. findExifSegment walks the JPEG segments to the Exif block, readExifList checks its TIFF
 * header, and TiffReader follows the directories, adding a line for each value. Failures are
 * collected as text in ExifResult, and lines read before a failure are kept. shortExifList picks
 * and reformats some of the raw lines as "name^ value", and exifRow splits either form into name
 * and value.
 */
#include "posts/exif.h"

#include "base/fileio.h"
#include "base/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace pm {

namespace {

struct TagName {
    std::uint16_t tag;
    const char* name;
};

// Serves the compile-time order checks below; findName compares an entry with a bare number
// instead.
constexpr bool byTag(const TagName& a, const TagName& b) { return a.tag < b.tag; }

// clang-format off
// IFD0 and IFD1: the TIFF 6.0 tags and the Exif tags recorded in them.
constexpr std::array kImageTags = std::to_array<TagName>({
    {254, "NewSubfileType"},
    {255, "SubfileType"},
    {256, "ImageWidth"},
    {257, "ImageLength"},
    {258, "BitsPerSample"},
    {259, "Compression"},
    {262, "PhotometricInterpretation"},
    {263, "Threshholding"},
    {264, "CellWidth"},
    {265, "CellLength"},
    {266, "FillOrder"},
    {269, "DocumentName"},
    {270, "ImageDescription"},
    {271, "Make"},
    {272, "Model"},
    {273, "StripOffsets"},
    {274, "Orientation"},
    {277, "SamplesPerPixel"},
    {278, "RowsPerStrip"},
    {279, "StripByteCounts"},
    {280, "MinSampleValue"},
    {281, "MaxSampleValue"},
    {282, "XResolution"},
    {283, "YResolution"},
    {284, "PlanarConfiguration"},
    {285, "PageName"},
    {286, "XPosition"},
    {287, "YPosition"},
    {288, "FreeOffsets"},
    {289, "FreeByteCounts"},
    {290, "GrayResponseUnit"},
    {291, "GrayResponseCurve"},
    {292, "T4Options"},
    {293, "T6Options"},
    {296, "ResolutionUnit"},
    {297, "PageNumber"},
    {301, "TransferFunction"},
    {305, "Software"},
    {306, "DateTime"},
    {315, "Artist"},
    {316, "HostComputer"},
    {317, "Predictor"},
    {318, "WhitePoint"},
    {319, "PrimaryChromaticities"},
    {320, "ColorMap"},
    {321, "HalftoneHints"},
    {322, "TileWidth"},
    {323, "TileLength"},
    {324, "TileOffsets"},
    {325, "TileByteCounts"},
    {332, "InkSet"},
    {333, "InkNames"},
    {334, "NumberOfInks"},
    {336, "DotRange"},
    {337, "TargetPrinter"},
    {338, "ExtraSamples"},
    {339, "SampleFormat"},
    {340, "SMinSampleValue"},
    {341, "SMaxSampleValue"},
    {342, "TransferRange"},
    {512, "JPEGProc"},
    {513, "JPEGInterchangeFormat"},
    {514, "JPEGInterchangeFormatLength"},
    {515, "JPEGRestartInterval"},
    {517, "JPEGLosslessPredictors"},
    {518, "JPEGPointTransforms"},
    {519, "JPEGQTables"},
    {520, "JPEGDCTables"},
    {521, "JPEGACTables"},
    {529, "YCbCrCoefficients"},
    {530, "YCbCrSubSampling"},
    {531, "YCbCrPositioning"},
    {532, "ReferenceBlackWhite"},
    {33432, "Copyright"},
    {34665, "ExifIFDPointer"},
    {34853, "GPSInfoIFDPointer"},
});

// The directory that 34665 points to. Its own entry 40965 leads one level further, to the
// Interoperability directory.
constexpr std::array kExifTags = std::to_array<TagName>({
    {33434, "ExposureTime"},
    {33437, "FNumber"},
    {34850, "ExposureProgram"},
    {34852, "SpectralSensitivity"},
    {34855, "ISOSpeedRatings"},
    {34856, "OECF"},
    {36864, "ExifVersion"},
    {36867, "DateTimeOriginal"},
    {36868, "DateTimeDigitized"},
    {37121, "ComponentsConfiguration"},
    {37122, "CompressedBitsPerPixel"},
    {37377, "ShutterSpeedValue"},
    {37378, "ApertureValue"},
    {37379, "BrightnessValue"},
    {37380, "ExposureBiasValue"},
    {37381, "MaxApertureValue"},
    {37382, "SubjectDistance"},
    {37383, "MeteringMode"},
    {37384, "LightSource"},
    {37385, "Flash"},
    {37386, "FocalLength"},
    {37396, "SubjectArea"},
    {37500, "MakerNote"},
    {37510, "UserComment"},
    {37520, "SubSecTime"},
    {37521, "SubSecTimeOriginal"},
    {37522, "SubSecTimeDigitized"},
    {40960, "FlashpixVersion"},
    {40961, "ColorSpace"},
    {40962, "PixelXDimension"},
    {40963, "PixelYDimension"},
    {40964, "RelatedSoundFile"},
    {40965, "InteroperabilityIFDPointer"},
    {41483, "FlashEnergy"},
    {41484, "SpatialFrequencyResponse"},
    {41486, "FocalPlaneXResolution"},
    {41487, "FocalPlaneYResolution"},
    {41488, "FocalPlaneResolutionUnit"},
    {41492, "SubjectLocation"},
    {41493, "ExposureIndex"},
    {41495, "SensingMethod"},
    {41728, "FileSource"},
    {41729, "SceneType"},
    {41730, "CFAPattern"},
    {41985, "CustomRendered"},
    {41986, "ExposureMode"},
    {41987, "WhiteBalance"},
    {41988, "DigitalZoomRatio"},
    {41989, "FocalLengthIn35mmFilm"},
    {41990, "SceneCaptureType"},
    {41991, "GainControl"},
    {41992, "Contrast"},
    {41993, "Saturation"},
    {41994, "Sharpness"},
    {41995, "DeviceSettingDescription"},
    {41996, "SubjectDistanceRange"},
    {42016, "ImageUniqueID"},
});

// GPS numbers start again at 0, so a tag has a name only together with its directory: 1 is
// GPSLatitudeRef here and InteroperabilityIndex in the next table.
constexpr std::array kGpsTags = std::to_array<TagName>({
    {0, "GPSVersionID"},
    {1, "GPSLatitudeRef"},
    {2, "GPSLatitude"},
    {3, "GPSLongitudeRef"},
    {4, "GPSLongitude"},
    {5, "GPSAltitudeRef"},
    {6, "GPSAltitude"},
    {7, "GPSTimeStamp"},
    {8, "GPSSatellites"},
    {9, "GPSStatus"},
    {10, "GPSMeasureMode"},
    {11, "GPSDOP"},
    {12, "GPSSpeedRef"},
    {13, "GPSSpeed"},
    {14, "GPSTrackRef"},
    {15, "GPSTrack"},
    {16, "GPSImgDirectionRef"},
    {17, "GPSImgDirection"},
    {18, "GPSMapDatum"},
    {19, "GPSDestLatitudeRef"},
    {20, "GPSDestLatitude"},
    {21, "GPSDestLongitudeRef"},
    {22, "GPSDestLongitude"},
    {23, "GPSDestBearingRef"},
    {24, "GPSDestBearing"},
    {25, "GPSDestDistanceRef"},
    {26, "GPSDestDistance"},
    {27, "GPSProcessingMethod"},
    {28, "GPSAreaInformation"},
    {29, "GPSDateStamp"},
    {30, "GPSDifferential"},
});

constexpr std::array kInteroperabilityTags = std::to_array<TagName>({
    {1, "InteroperabilityIndex"},
    {2, "InteroperabilityVersion"},
    {4096, "RelatedImageFileFormat"},
    {4097, "RelatedImageWidth"},
    {4098, "RelatedImageLength"},
});
// clang-format on

// The lookup is a binary search.
static_assert(std::is_sorted(kImageTags.begin(), kImageTags.end(), byTag));
static_assert(std::is_sorted(kExifTags.begin(), kExifTags.end(), byTag));
static_assert(std::is_sorted(kGpsTags.begin(), kGpsTags.end(), byTag));
static_assert(std::is_sorted(kInteroperabilityTags.begin(), kInteroperabilityTags.end(), byTag));

template <std::size_t N>
const char* findName(const std::array<TagName, N>& table, unsigned tag) {
    // lower_bound gives the first entry not below tag, which need not be tag itself: in kImageTags
    // 260 lands on 262. Hence the second comparison, after the test for the table's end.
    const auto it =
        std::lower_bound(table.begin(), table.end(), tag, [](const TagName& t, unsigned v) { return t.tag < v; });
    return it != table.end() && it->tag == tag ? it->name : nullptr;
}

// Offsets count from the TIFF header and must stay below this bound.
constexpr std::uint64_t kOffsetLimit = 65536;
// Real files hold IFD0, IFD1, the Exif, GPS and Interoperability directories; these bounds stop
// crafted data long before it costs noticeable time or memory, and no real file reaches them.
constexpr int kMaxDirectories = 32;
constexpr std::size_t kMaxEntries = 8192;
// Each value is checked against the data on its own, but many entries may point at the same bytes.
// Five values of 60000 bytes each fit one by one, yet their sum of 300000 passes this limit of
// 262144.
constexpr std::uint64_t kMaxValueBytes = 4 * kOffsetLimit;

constexpr const char* kOutOfBounds = "Exif section out of bounds";

// The value types this reader knows, by their TIFF numbers. kIfd is accepted only for directory
// pointers and has no element size.
enum : std::uint16_t {
    kByte = 1,
    kAscii = 2,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kUndefined = 7,
    kSLong = 9,
    kSRational = 10,
    kIfd = 13,  // the TIFF extension's type for directory offsets
};

// Element size of the value types the list shows; 0 for the others.
unsigned elementSize(std::uint16_t type) {
    // A 0 makes readDirectory stop, since the length of such a value cannot be told.
    switch (type) {
        case kByte:
        case kAscii:
        case kUndefined:
            return 1;
        case kShort:
            return 2;
        case kLong:
        case kSLong:
            return 4;
        case kRational:
        case kSRational:
            return 8;
        default:
            return 0;
    }
}

// Reads directories from a TIFF block and appends their lines to the caller's ExifResult. It holds
// a view and a reference, so the bytes and the result must outlive it. One reader serves one
// block: the visited offsets and running totals cover all its directories together.
class TiffReader {
public:
    // Cutting the view at kOffsetLimit lets within() enforce the end of the data and the offset
    // bound with one comparison.
    TiffReader(std::string_view data, bool bigEndian, ExifResult& result)
        : data_(data.substr(0, std::min<std::size_t>(data.size(), kOffsetLimit))),
          bigEndian_(bigEndian),
          result_(result) {}

    // u8, u16 and u32 do not check the position; the caller has to make sure with within() or a
    // size test that the bytes exist.
    std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(data_[at]); }
    // The bytes 01 02 give 258 in big-endian order and 513 in little-endian order.
    std::uint16_t u16(std::size_t at) const {
        const unsigned a = u8(at), b = u8(at + 1);
        return static_cast<std::uint16_t>(bigEndian_ ? (a << 8) | b : (b << 8) | a);
    }
    // Built from two u16 reads, which already swap the bytes inside each half; only the order of
    // the halves is left to choose.
    std::uint32_t u32(std::size_t at) const {
        const std::uint32_t a = u16(at), b = u16(at + 2);
        return bigEndian_ ? (a << 16) | b : (b << 16) | a;
    }

    // Reads IFD0 and the directories chained after it.
    void readChain(std::uint32_t offset) {
        // A link of 0 ends the chain. A chain that loops back ends as well, because readDirectory
        // refuses an offset it has seen. The first offset is checked there too.
        for (;;) {
            std::uint32_t next = 0;
            if (!readDirectory(offset, ExifDirectory::Image, &next) || next == 0) return;
            if (next >= kOffsetLimit) {
                fail(kOutOfBounds);
                return;
            }
            offset = next;
        }
    }

private:
    std::string_view data_;
    bool bigEndian_;
    ExifResult& result_;
    // Shared by the chain and the nested directories, so a pointer from the Exif directory back to
    // IFD0 is caught as well.
    std::vector<std::uint32_t> visited_;
    // Entries met so far in all directories, pointers included.
    std::size_t entries_ = 0;
    // Total length of the values listed so far, whether stored in the entry or elsewhere.
    std::uint64_t valueBytes_ = 0;

    // Keeps the first reason, because later ones are often its consequences. It returns false so
    // that a caller can report and leave in one statement.
    bool fail(const char* reason) {
        if (result_.failure.empty()) result_.failure = reason;
        return false;
    }

    bool within(std::uint64_t offset, std::uint64_t length) const {
        // Subtracting after the first test avoids a sum that could wrap. With 100 bytes of data,
        // offset 96 admits a length of 4 but not 5.
        return offset <= data_.size() && length <= data_.size() - offset;
    }

    // A pointer counts only in the directory where it belongs; elsewhere the same number is listed
    // as an ordinary value. This also limits how deep readDirectory nests: Image, Exif,
    // Interoperability.
    static std::optional<ExifDirectory> pointerTarget(ExifDirectory in, unsigned tag) {
        if (in == ExifDirectory::Image && tag == 34665) return ExifDirectory::Exif;
        if (in == ExifDirectory::Image && tag == 34853) return ExifDirectory::Gps;
        if (in == ExifDirectory::Exif && tag == 40965) return ExifDirectory::Interoperability;
        return std::nullopt;
    }

    // Lists the entries of one directory; false when it could not be read to its end. next, when
    // given, receives the offset of the directory chained after it.
    bool readDirectory(std::uint64_t offset, ExifDirectory kind, std::uint32_t* next) {
        // Tested before the directory is recorded, so 32 are read and the next one is refused.
        if (static_cast<int>(visited_.size()) >= kMaxDirectories) return fail("Too many Exif directories");
        if (offset >= kOffsetLimit || !within(offset, 2)) return fail(kOutOfBounds);
        const auto at32 = static_cast<std::uint32_t>(offset);
        // Reading a directory twice would repeat its lines or never end.
        if (std::find(visited_.begin(), visited_.end(), at32) != visited_.end()) {
            return fail("Exif directory visited twice");
        }
        // Recorded before the entries are read, so that a nested directory pointing back here is
        // recognised.
        visited_.push_back(at32);

        const std::size_t count = u16(at32);
        for (std::size_t i = 0; i < count; ++i) {
            // A directory is a 2-byte count, 12 bytes per entry and a 4-byte link. At offset 8 the
            // entries start at 10 and 22, and with two entries the link is at 34.
            const std::uint64_t entry = offset + 2 + 12 * static_cast<std::uint64_t>(i);
            if (!within(entry, 12)) return fail(kOutOfBounds);
            if (++entries_ > kMaxEntries) return fail("Too many Exif entries");
            const auto e = static_cast<std::size_t>(entry);
            const unsigned tag = u16(e);
            const std::uint16_t type = u16(e + 2);
            const std::uint32_t n = u32(e + 4);

            if (const auto target = pointerTarget(kind, tag)) {
                // A usable pointer is exactly one 32-bit offset. Anything else is reported without
                // following the number.
                const bool isOffset = (type == kLong || type == kIfd) && n == 1;
                if (!isOffset) fail("Invalid Exif directory pointer");
                // A bad nested directory does not end this one: its error line is added after the
                // lines it did yield, and the loop goes on. The recorded failure still keeps the
                // result from being ok.
                if (!isOffset || !readDirectory(u32(e + 8), *target, nullptr)) {
                    result_.lines.push_back(exifTagName(kind, tag) + "=[ ERROR ]");
                }
                continue;
            }

            const unsigned size = elementSize(type);
            if (size == 0) return fail("Unsupported Exif value type");
            // Computed in 64 bits, since a 32-bit count times 8 would not fit in 32.
            const std::uint64_t length = static_cast<std::uint64_t>(n) * size;
            // Up to four bytes are stored in the entry itself, longer values at an offset. Two
            // shorts take 4 bytes and sit here; one rational takes 8 and is found through the
            // offset.
            std::uint64_t valueAt = entry + 8;
            if (length > 4) {
                valueAt = u32(e + 8);
                if (!within(valueAt, length)) return fail(kOutOfBounds);
            }
            // Counted before the value is formatted, so the limit also bounds the text that gets
            // built.
            valueBytes_ += length;
            if (valueBytes_ > kMaxValueBytes) return fail("Exif data too large");
            result_.lines.push_back(exifTagName(kind, tag) + "=" +
                                    formatValue(type, static_cast<std::size_t>(valueAt), n));
        }
        // Only the chain started by readChain asks for the link; nested directories pass null and
        // their link is not read.
        if (next != nullptr) {
            const std::uint64_t link = offset + 2 + 12 * static_cast<std::uint64_t>(count);
            if (!within(link, 4)) return fail(kOutOfBounds);
            *next = u32(static_cast<std::size_t>(link));
        }
        return true;
    }

    // A 64-bit parameter takes unsigned and signed 32-bit values unchanged. The longest result has
    // 20 characters, so the buffer always suffices and the error code needs no check.
    static void appendNumber(std::string& out, std::int64_t v) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, r.ptr);
    }

    // The value's text; the caller has checked that n elements of the type lie within the data.
    std::string formatValue(std::uint16_t type, std::size_t at, std::uint32_t n) const {
        std::string out;
        // Control characters, among them the closing zero byte, are dropped; bytes from 128 up are
        // kept as they are.
        if (type == kAscii) {
            for (std::uint32_t i = 0; i < n; ++i) {
                if (u8(at + i) >= 32) out.push_back(data_[at + i]);
            }
            return out;
        }
        // Data without a declared form is shown as hex bytes with a blank between them.
        // shortExifList relies on this when it wraps MakerNote.
        if (type == kUndefined) {
            out.reserve(static_cast<std::size_t>(n) * 3);
            for (std::uint32_t i = 0; i < n; ++i) {
                if (i > 0) out.push_back(' ');
                appendHex(out, u8(at + i));
            }
            return out;
        }
        const unsigned size = elementSize(type);
        // Several elements are joined by commas: three shorts of 8 give "8,8,8".
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i > 0) out.push_back(',');
            const std::size_t p = at + static_cast<std::size_t>(i) * size;
            switch (type) {
                case kByte:
                    appendNumber(out, u8(p));
                    break;
                case kShort:
                    appendNumber(out, u16(p));
                    break;
                case kLong:
                    appendNumber(out, u32(p));
                    break;
                case kSLong:
                    // The cast restores the sign: 0xFFFFFFFF is shown as -1.
                    appendNumber(out, static_cast<std::int32_t>(u32(p)));
                    break;
                case kRational:
                    // Rationals stay undivided, as in "72/1", so nothing is rounded in the raw
                    // list; parseFraction takes them apart again for the short list.
                    appendNumber(out, u32(p));
                    out.push_back('/');
                    appendNumber(out, u32(p + 4));
                    break;
                default:  // kSRational
                    appendNumber(out, static_cast<std::int32_t>(u32(p)));
                    out.push_back('/');
                    appendNumber(out, static_cast<std::int32_t>(u32(p + 4)));
                    break;
            }
        }
        return out;
    }
};

// A view into the file's bytes, valid only as long as they are.
struct ExifSegment {
    std::string_view tiff;  // the bytes after "Exif\0\0", up to the segment's end or the file's
    // Set when the segment claims to reach past the end of the file. The part that is there is
    // still read.
    bool truncated = false;
};

// Walks the JPEG marker segments to the first APP1 segment holding Exif data. Failure names why
// none was found.
std::optional<ExifSegment> findExifSegment(std::string_view file, std::string& failure) {
    // char may be signed, and then 0xFF would compare as -1; hence the cast.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
    if (file.size() < 2 || byte(0) != 0xFF || byte(1) != 0xD8) {
        failure = "Not a JPEG file";
        return std::nullopt;
    }
    std::size_t pos = 2;
    for (;;) {
        // Leaving the loop by break means that the file ended too early; the message after the
        // loop says so.
        if (pos >= file.size()) break;
        if (byte(pos) != 0xFF) {
            failure = "Invalid JPEG marker";
            return std::nullopt;
        }
        while (pos < file.size() && byte(pos) == 0xFF) ++pos;  // fill bytes
        if (pos >= file.size()) break;
        const std::uint8_t marker = byte(pos++);
        if (marker == 0xD9 || marker == 0xDA) {
            // End of image, or the image data, which no Exif segment follows.
            failure = "No Exif data";
            return std::nullopt;
        }
        // A zero after 0xFF is a stuffed data byte and cannot start a segment.
        if (marker == 0x00) {
            failure = "Invalid JPEG marker";
            return std::nullopt;
        }
        // These markers stand alone. They have no length field, so the next marker follows at
        // once.
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (file.size() - pos < 2) break;
        // The length is big-endian and counts its own two bytes, so less than 2 is impossible. 00
        // 10 means 16: 14 bytes of content, with the next marker at pos + 16.
        const std::size_t length = (static_cast<std::size_t>(byte(pos)) << 8) | byte(pos + 1);
        if (length < 2) {
            failure = "Invalid JPEG segment length";
            return std::nullopt;
        }
        const std::size_t end = pos + length;
        const std::size_t available = std::min(end, file.size());
        // The size is given explicitly because the text ends in zero bytes, at which a plain C
        // string would stop.
        constexpr std::string_view kSignature("Exif\0\0", 6);
        // APP1 also carries other data such as XMP. A segment that is too short or has another
        // signature is skipped and the search goes on.
        if (marker == 0xE1 && length - 2 >= kSignature.size()) {
            // The subtraction cannot wrap: both length bytes are in the file and length is at
            // least 2. If the file ends inside the signature, it counts as truncated.
            if (available - (pos + 2) < kSignature.size()) break;
            if (file.substr(pos + 2, kSignature.size()) == kSignature) {
                const std::size_t start = pos + 2 + kSignature.size();
                return ExifSegment{file.substr(start, available - start), end > file.size()};
            }
        }
        if (end > file.size()) break;
        pos = end;
    }
    failure = "JPEG file is truncated";
    return std::nullopt;
}

}  // namespace

// A number missing from its directory's table is shown in hex, high byte first: 36880 in the Exif
// directory gives "Tag 9010".
std::string exifTagName(ExifDirectory directory, unsigned tag) {
    const char* name = nullptr;
    switch (directory) {
        case ExifDirectory::Image:
            name = findName(kImageTags, tag);
            break;
        case ExifDirectory::Exif:
            name = findName(kExifTags, tag);
            break;
        case ExifDirectory::Gps:
            name = findName(kGpsTags, tag);
            break;
        case ExifDirectory::Interoperability:
            name = findName(kInteroperabilityTags, tag);
            break;
    }
    if (name != nullptr) return name;
    std::string out = "Tag ";
    appendHex(out, static_cast<unsigned char>(tag >> 8));
    appendHex(out, static_cast<unsigned char>(tag & 0xFF));
    return out;
}

// ok is set only when no failure was recorded, but lines can hold entries without it, for example
// from a truncated file. A caller that shows partial data should therefore look at both.
ExifResult readExifList(std::string_view fileBytes) {
    ExifResult result;
    const auto segment = findExifSegment(fileBytes, result.failure);
    if (!segment) return result;
    // Named first: the out-of-bounds reads that follow from a cut are its consequence.
    if (segment->truncated) result.failure = "JPEG file is truncated";

    const std::string_view tiff = segment->tiff;
    const bool little = tiff.substr(0, 2) == "II";
    const bool big = tiff.substr(0, 2) == "MM";
    // Eight bytes are the byte order mark, the number 42 and the offset of IFD0. Testing the size
    // here covers the u16(2) and u32(4) reads below.
    if (tiff.size() < 8 || (!little && !big)) {
        // Does not replace the reason already set for a truncated file.
        if (result.failure.empty()) result.failure = "Invalid TIFF header";
        return result;
    }
    TiffReader reader(tiff, big, result);
    // Read in the order the mark announced, so it also confirms that the mark fits the data.
    if (reader.u16(2) != 42) {
        if (result.failure.empty()) result.failure = "Invalid TIFF header";
        return result;
    }
    reader.readChain(reader.u32(4));
    result.ok = result.failure.empty();
    return result;
}

// An unreadable file gives a result with a failure text, in the same form as unusable contents.
ExifResult readExifListFromFile(std::string_view path) {
    std::string bytes;
    if (!tryReadFile(path, bytes)) {
        ExifResult result;
        result.failure = "Cannot read the file \"" + std::string(path) + "\"";
        return result;
    }
    return readExifList(bytes);
}

namespace {

// Delphi's Copy: 1-based, clipped to the text.
std::string_view copyText(std::string_view s, std::size_t from1, std::size_t count) {
    // Position 0 would wrap when 1 is subtracted, and substr throws for a start beyond the end;
    // both give an empty text instead.
    if (from1 == 0 || from1 > s.size()) return {};
    return s.substr(from1 - 1, count);
}

// Either part may be negative and b may be zero; callers test b before dividing.
struct Fraction {
    std::int64_t a;
    std::int64_t b;
};

// A single "a/b" with optionally signed decimal parts; anything else gives nothing.
std::optional<Fraction> parseFraction(std::string_view v) {
    // The split is at the first slash, so a list such as "1/2,3/4" leaves "2,3/4" as the second
    // part, which is no number, and nothing is returned.
    const std::size_t slash = v.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view s) -> std::optional<std::int64_t> {
        std::int64_t x = 0;
        // Eleven characters hold the longest 32-bit value, "-2147483648". The limit also keeps the
        // products in decimalText far from overflow.
        if (s.empty() || s.size() > 11) return std::nullopt;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
        // The number must fill its part completely; trailing characters make it invalid.
        if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
        return x;
    };
    const auto a = number(v.substr(0, slash));
    const auto b = number(v.substr(slash + 1));
    if (!a || !b) return std::nullopt;
    return Fraction{*a, *b};
}

// a/b rounded half away from zero to the given number of decimals (1 or 2). The parts come from
// 32-bit values, so the scaled numerator fits easily.
std::string decimalText(Fraction f, int decimals, std::string_view separator) {
    // Needs a nonzero b. Sign and size are handled apart, so -1/-2 comes out positive and rounding
    // works on positive numbers.
    const bool negative = (f.a < 0) != (f.b < 0);
    const std::int64_t a = f.a < 0 ? -f.a : f.a;
    const std::int64_t b = f.b < 0 ? -f.b : f.b;
    const std::int64_t scale = decimals == 1 ? 10 : 100;
    // Adding half the divisor before the integer division rounds halves up. 1/8 with two decimals
    // is (200 + 8) / 16 = 13, shown as 0.13.
    const std::int64_t scaled = (2 * a * scale + b) / (2 * b);
    std::string out;
    // No sign for a value that rounds to zero: -1/1000 with one decimal gives 0.0.
    if (negative && scaled != 0) out.push_back('-');
    out += std::to_string(scaled / scale);
    out += separator;
    std::string fraction = std::to_string(scaled % scale);
    // Restores leading zeros lost in the remainder: 505 with scale 100 leaves "5", which has to
    // read "05".
    out.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    return out + fraction;
}

// FNumber and DPI: one decimal; a zero denominator or another form shows the value as read.
std::string oneDecimal(std::string_view v) {
    // 28/10 becomes "2.8". The point is fixed here, while FocalLength uses the caller's separator.
    const auto f = parseFraction(v);
    if (!f || f->b == 0) return std::string(v);
    return decimalText(*f, 1, ".");
}

}  // namespace

// Goes through the raw lines once and keeps their order. Names that are not handled here are
// dropped, and so are pointer lines, including those marked as errors.
std::vector<std::string> shortExifList(const std::vector<std::string>& raw, std::string_view decimalSeparator) {
    constexpr std::size_t kMakerNoteWidth = 48;
    std::vector<std::string> out;
    // Held back until PixelYDimension arrives, because both share one line. A width with no height
    // after it produces nothing.
    std::optional<std::string> pixelX;
    // Builds the "name^ value" form that exifRow splits at '^'. An empty value is shown as
    // "[Unsupported]".
    const auto add = [&out](std::string_view name, std::string_view value) {
        out.push_back(std::string(name) + "^ " + std::string(value.empty() ? "[Unsupported]" : value));
    };
    for (const std::string& line : raw) {
        // Splits at the first '=', so a value may contain more of them.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view name = std::string_view(line).substr(0, eq);
        const std::string_view value = std::string_view(line).substr(eq + 1);

        if (name == "Make" || name == "Model" || name == "ImageDescription" || name == "Artist" ||
            name == "Copyright") {
            add(name, value);
        } else if (name == "ExposureTime") {
            // An empty value is passed on without the unit; otherwise add would not recognise it
            // as empty.
            add(name, value.empty() ? std::string() : std::string(value) + " s");
        } else if (name == "FNumber") {
            add(name, oneDecimal(value));
        } else if (name == "XResolution") {
            add("DPI", oneDecimal(value));
        } else if (name == "DateTime") {
            std::string shown;
            if (!value.empty()) {
                // Rearranges by fixed positions: "2003:04:15 12:30:00" becomes "15. 04. 2003
                // 12:30:00". For a shorter value copyText returns what is there, so the missing
                // pieces stay empty.
                shown.append(copyText(value, 9, 2)).append(". ");
                shown.append(copyText(value, 6, 2)).append(". ");
                shown.append(copyText(value, 1, 4)).append(" ");
                shown.append(copyText(value, 12, 8));
            }
            add(name, shown);
        } else if (name == "ISOSpeedRatings") {
            add("ISO", value);
        } else if (name == "FocalLength") {
            const auto f = parseFraction(value);
            std::string shown;
            if (!value.empty()) {
                // 185/10 with "," as separator gives "18,50 mm". A zero denominator or another
                // form is shown as read, with the unit added.
                shown = f && f->b != 0 ? decimalText(*f, 2, decimalSeparator) : std::string(value);
                shown += " mm";
            }
            add(name, shown);
        } else if (name == "MakerNote") {
            // Each byte of the hex text takes three characters with its blank, so a width of 48
            // puts 16 bytes on a line.
            if (value.size() <= kMakerNoteWidth) {
                add(name, value);
            } else {
                // A long note gets a line with the name alone, then its pieces: 100 characters
                // make lines of 48, 48 and 4. The pieces have no '^', so exifRow returns them with
                // an empty name.
                out.push_back("MakerNote^ ");
                for (std::size_t i = 0; i < value.size(); i += kMakerNoteWidth) {
                    out.emplace_back(value.substr(i, kMakerNoteWidth));
                }
            }
        } else if (name == "PixelXDimension") {
            pixelX = std::string(value);
        } else if (name == "PixelYDimension") {
            // Width 640 and height 480 give "640 x 480"; without a width the height is shown
            // alone.
            if (!value.empty() && pixelX && !pixelX->empty()) {
                add("Resolution", *pixelX + " x " + std::string(value));
            } else {
                add("Resolution", value);
            }
        }
    }
    return out;
}

ExifRow exifRow(std::string_view line, char separator) {
    const std::size_t at = line.find(separator);
    // A line without the separator is a continuation, such as a piece of MakerNote, and goes whole
    // into the value.
    if (at == std::string_view::npos) return ExifRow{{}, std::string(line)};
    std::string_view value = line.substr(at + 1);
    // Removes the one blank that shortExifList puts after '^'. With another separator a leading
    // blank belongs to the value and stays.
    if (separator == '^' && !value.empty() && value.front() == ' ') value.remove_prefix(1);
    return ExifRow{std::string(line.substr(0, at)), std::string(value)};
}

}  // namespace pm
