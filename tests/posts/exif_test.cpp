#include "posts/exif.h"

#include "base/fileio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The fixtures in tests/data/exif are written by make_fixtures.py there: small real JPEG files
// (an 8x8 grey image each) whose Exif structures, broken ones included, are laid out by hand.
namespace pm {
namespace {

using Lines = std::vector<std::string>;

std::string fixture(const std::string& name) { return std::string(POSTMILL_TEST_DATA) + "/exif/" + name; }

std::string fixtureBytes(const std::string& name) { return readFile(fixture(name)); }

const Lines kCameraLines = {
    "BitsPerSample=8,8,8",
    "ImageDescription=Towerof \x8eilina",  // the tab is dropped, Windows-1250 bytes are kept
    "Make=PostmillCam",
    "Model=PM-1 Mark II",
    "Orientation=1",
    "XResolution=72/1",
    "YResolution=72/1",
    "ResolutionUnit=2",
    "Software=make_fixtures",
    "DateTime=2004:04:03 13:05:09",
    "Artist=",
    "WhitePoint=313/1000,329/1000",
    "YCbCrPositioning=1",
    "Copyright=(c) 2004 Jan Nov\xe1k",
    "ExposureTime=1/60",
    "FNumber=28/10",
    "ExposureProgram=2",
    "ISOSpeedRatings=100",
    "ExifVersion=30 32 32 30",
    "DateTimeOriginal=2004:04:03 13:05:08",
    "ExposureBiasValue=-1/3",
    "MeteringMode=5",
    "Flash=0",
    "FocalLength=58/10",
    "MakerNote=10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27 28 29 2A "
    "2B 2C 2D 2E 2F 30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 40 41",
    "Tag 9998=1,2,3,250,0",
    "Tag 9999=-7",
    "PixelXDimension=640",
    "PixelYDimension=480",
};

Lines cameraLinesUpTo(const std::string& lastName) {
    Lines out;
    for (const auto& line : kCameraLines) {
        out.push_back(line);
        if (line.rfind(lastName + "=", 0) == 0) break;
    }
    return out;
}

struct FileCase {
    const char* file;
    bool ok;
    const char* failure;
    Lines lines;
};

TEST(ReadExifList, fixturesGiveTheirLinesAndResult) {
    Lines truncated = cameraLinesUpTo("ExifVersion");
    truncated.push_back("ExifIFDPointer=[ ERROR ]");
    // The first 32 directories of the chain, tags 0x9000 + i.
    Lines chain;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 32; ++i) {
        chain.push_back(std::string("Tag 90") + kHex[i >> 4] + kHex[i & 15] + "=" + std::to_string(i));
    }

    // clang-format off
    const FileCase cases[] = {
        {"camera_le.jpg", true, "", kCameraLines},
        {"fnumber_fifths_le.jpg", true, "",
         {"Make=FifthsCam", "XResolution=1/3", "ExposureTime=10/1250", "FNumber=14/5",
          "FocalLength=173/3"}},
        // Big-endian, after a JFIF and an XMP segment; the Interoperability directory is listed
        // where its pointer stands, inside the Exif directory, and GPS after it.
        {"gps_be.jpg", true, "",
         {"Make=BigEndian", "Model=BE-2", "XResolution=300/1", "DateTime=2011:12:31 23:59:58",
          "FNumber=56/10", "ISOSpeedRatings=400", "FocalLength=50/1", "PixelXDimension=8",
          "PixelYDimension=8", "InteroperabilityIndex=R98", "InteroperabilityVersion=30 31 30 30",
          "GPSVersionID=2,2,0,0", "GPSLatitudeRef=N", "GPSLatitude=50/1,5/1,1234/100",
          "GPSLongitudeRef=E", "GPSLongitude=14/1,25/1,3600/100", "GPSAltitudeRef=0",
          "GPSAltitude=2351/10", "GPSTimeStamp=13/1,5/1,9/1", "GPSDateStamp=2011:12:31",
          "GPSDifferential=0"}},
        // IFD1, the thumbnail directory, follows IFD0 and uses its names.
        {"thumbnail_le.jpg", true, "",
         {"Make=ThumbCam", "XResolution=72/1", "ExposureTime=1/125", "PixelXDimension=8",
          "PixelYDimension=8", "Compression=6", "XResolution=72/1", "ResolutionUnit=2",
          "JPEGInterchangeFormat=192", "JPEGInterchangeFormatLength=141"}},
        {"tiny.gif", false, "Not a JPEG file", {}},
        {"no_exif.jpg", false, "No Exif data", {}},
        {"bad_tiff_header.jpg", false, "Invalid TIFF header", {}},
        // Cut five bytes into the value of DateTimeOriginal.
        {"truncated.jpg", false, "JPEG file is truncated", truncated},
        // Regression guard: a next-directory offset pointing to its own directory read it again
        // and again.
        {"self_next_le.jpg", false, "Exif directory visited twice", {"Make=LoopCam", "Model=L-1"}},
        {"self_pointer_le.jpg", false, "Exif directory visited twice",
         {"Make=LoopCam", "ExifIFDPointer=[ ERROR ]", "Model=L-2"}},
        // A value offset of 65540 ends the Exif directory, a GPS directory at 65536 cannot be
        // read, the entries after the pointers are still listed, and a next offset of 70000 ends
        // the reading.
        {"offset_past_64k_le.jpg", false, "Exif section out of bounds",
         {"Make=FarCam", "FNumber=28/10", "ExifIFDPointer=[ ERROR ]", "GPSInfoIFDPointer=[ ERROR ]",
          "Model=F-1"}},
        // FLOAT ends the Exif directory, SSHORT ends IFD0, so IFD1 is never reached.
        {"unsupported_types_le.jpg", false, "Unsupported Exif value type",
         {"Make=TypeCam", "ExposureTime=1/60", "ExifIFDPointer=[ ERROR ]", "Model=T-1"}},
        // Counts of 0x20000000 rationals (2^32 bytes, zero in 32-bit arithmetic) and of
        // 0xFFFFFFFF bytes, and a directory claiming 65535 entries while holding one.
        {"huge_counts_le.jpg", false, "Exif section out of bounds",
         {"Make=HugeCam", "ExifIFDPointer=[ ERROR ]", "GPSInfoIFDPointer=[ ERROR ]", "Model=H-1",
          "Compression=6"}},
        {"long_chain_le.jpg", false, "Too many Exif directories", chain},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ExifResult r = readExifListFromFile(fixture(c.file));
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.lines, c.lines);
    }
}

TEST(ReadExifList, unreadableOrTinyInputFails) {
    const ExifResult missing = readExifListFromFile(fixture("absent.jpg"));
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.failure.find("absent.jpg"), std::string::npos);

    struct Row {
        std::string bytes;
        const char* failure;
    };
    const Row rows[] = {
        {"", "Not a JPEG file"},
        {"\xFF", "Not a JPEG file"},
        {"\xFF\xD8", "JPEG file is truncated"},
        {std::string("\xFF\xD8\x00", 3), "Invalid JPEG marker"},
        {std::string("\xFF\xD8\xFF\xE0\x00\x01", 6), "Invalid JPEG segment length"},
        {"\xFF\xD8\xFF\xFF\xFF\xD9", "No Exif data"},  // fill bytes before a marker
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.failure);
        const ExifResult got = readExifList(r.bytes);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.failure, r.failure);
        EXPECT_TRUE(got.lines.empty());
    }
}

// Where the APP1 segment holding the Exif data ends (an XMP segment may come before it).
std::size_t exifSegmentEnd(const std::string& jpeg) {
    const std::size_t app1 = jpeg.find(std::string("Exif\0\0", 6)) - 4;
    return app1 + 2 + ((static_cast<unsigned char>(jpeg[app1 + 2]) << 8) | static_cast<unsigned char>(jpeg[app1 + 3]));
}

TEST(ReadExifList, everyCutOfARealFileFailsCleanly) {
    const std::string full = fixtureBytes("camera_le.jpg");
    const std::size_t end = exifSegmentEnd(full);
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        const ExifResult r = readExifList(std::string_view(full).substr(0, n));
        if (n < end) {
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.failure.empty());
            EXPECT_LE(r.lines.size(), kCameraLines.size());
        } else {
            // The Exif segment is whole: a cut in the image data is not the reader's concern.
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.lines, kCameraLines);
        }
    }
}

TEST(ReadExifList, damagedBytesGiveAResultAndNeverACrash) {
    for (const char* name : {"gps_be.jpg", "thumbnail_le.jpg"}) {
        const std::string original = fixtureBytes(name);
        const std::size_t start = original.find(std::string("Exif\0\0", 6));
        const std::size_t end = exifSegmentEnd(original);
        ASSERT_GT(end, start + 200) << name;
        for (std::size_t i = start; i < end; ++i) {
            for (const unsigned char v : {0x00, 0xFF, 0x01, 0x80}) {
                std::string damaged = original;
                damaged[i] = static_cast<char>(v);
                const ExifResult r = readExifList(damaged);
                ASSERT_EQ(r.ok, r.failure.empty()) << name << " byte " << i;
                // A damaged byte can add at most the entries of one bogus directory.
                ASSERT_LE(r.lines.size(), 8192u) << name << " byte " << i;
                for (const auto& line : r.lines) ASSERT_NE(line.find('='), std::string::npos);
            }
        }
    }
}

// Wraps TIFF bytes into a JPEG around the fixtures' image, for structures too large to commit.
std::string jpegAround(const std::string& tiff) {
    const std::string image = fixtureBytes("no_exif.jpg");
    const std::size_t length = tiff.size() + 8;
    std::string app1 = "\xFF\xE1";
    app1 += static_cast<char>(length >> 8);
    app1 += static_cast<char>(length & 0xFF);
    app1 += std::string("Exif\0\0", 6) + tiff;
    return image.substr(0, 2) + app1 + image.substr(2);
}

void putLe(std::string& s, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

TEST(ReadExifList, boundsOnEntriesAndValueBytesStopCraftedData) {
    {
        // Directories at 8, 20, 32, ... overlap: each one's count is the end of the previous
        // one's first entry, so every offset in the run is a new directory of 5000 entries.
        std::string tiff(8 + 2 + 12 * 5100, '\0');
        tiff.replace(0, 4, "II*\0", 4);
        putLe(tiff, 4, 8, 4);
        putLe(tiff, 8, 5000, 2);
        for (std::size_t e = 10; e + 12 <= tiff.size(); e += 12) {
            putLe(tiff, e, 0x9999, 2);  // tag
            putLe(tiff, e + 2, 1, 2);   // BYTE
            putLe(tiff, e + 4, 0, 4);   // no values
            putLe(tiff, e + 8, 5000u << 16, 4);
        }
        putLe(tiff, 10 + 12 * 5000, 20, 4);  // IFD0's next directory
        const ExifResult r = readExifList(jpegAround(tiff));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, "Too many Exif entries");
        EXPECT_EQ(r.lines.size(), 8192u);
    }
    {
        // 300 entries all showing the same 1000 bytes: 300,000 bytes of values from 13 KB.
        std::string tiff(8 + 2 + 12 * 300 + 4 + 1000, '\x5A');
        tiff.replace(0, 4, "II*\0", 4);
        putLe(tiff, 4, 8, 4);
        putLe(tiff, 8, 300, 2);
        for (std::size_t i = 0; i < 300; ++i) {
            const std::size_t e = 10 + 12 * i;
            putLe(tiff, e, 37500, 2);
            putLe(tiff, e + 2, 7, 2);  // UNDEFINED
            putLe(tiff, e + 4, 1000, 4);
            putLe(tiff, e + 8, 8 + 2 + 12 * 300 + 4, 4);
        }
        const ExifResult r = readExifList(jpegAround(tiff));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, "Exif data too large");
        EXPECT_EQ(r.lines.size(), 262u);
    }
}

TEST(ExifTagName, eachDirectoryHasItsOwnTable) {
    struct Row {
        ExifDirectory dir;
        unsigned tag;
        const char* name;
    };
    const Row rows[] = {
        {ExifDirectory::Image, 271, "Make"},
        {ExifDirectory::Image, 33432, "Copyright"},
        {ExifDirectory::Image, 33434, "Tag 829A"},  // ExposureTime belongs to the Exif directory
        {ExifDirectory::Exif, 33434, "ExposureTime"},
        {ExifDirectory::Exif, 271, "Tag 010F"},
        {ExifDirectory::Gps, 0, "GPSVersionID"},
        {ExifDirectory::Gps, 1, "GPSLatitudeRef"},
        {ExifDirectory::Gps, 30, "GPSDifferential"},
        {ExifDirectory::Gps, 31, "Tag 001F"},
        {ExifDirectory::Interoperability, 1, "InteroperabilityIndex"},
        {ExifDirectory::Interoperability, 0, "Tag 0000"},
        {ExifDirectory::Image, 0xFFFF, "Tag FFFF"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(exifTagName(r.dir, r.tag), r.name);
    }
}

TEST(ShortExifList, cameraFileShowsTheSummary) {
    const ExifResult r = readExifListFromFile(fixture("camera_le.jpg"));
    const Lines expected = {
        "ImageDescription^ Towerof \x8eilina",
        "Make^ PostmillCam",
        "Model^ PM-1 Mark II",
        "DPI^ 72.0",
        "DateTime^ 03. 04. 2004 13:05:09",
        "Artist^ [Unsupported]",
        "Copyright^ (c) 2004 Jan Nov\xe1k",
        "ExposureTime^ 1/60 s",
        "FNumber^ 2.8",
        "ISO^ 100",
        "FocalLength^ 5,80 mm",
        "MakerNote^ ",
        "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ",
        "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F ",
        "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F ",
        "40 41",
        "Resolution^ 640 x 480",
    };
    EXPECT_EQ(shortExifList(r.lines, ","), expected);
}

TEST(ShortExifList, fifthsShowTheirDecimalValue) {
    // Regression: quotient "." remainder showed 14/5 as "2.4".
    const ExifResult r = readExifListFromFile(fixture("fnumber_fifths_le.jpg"));
    const Lines expected = {"Make^ FifthsCam", "DPI^ 0.3", "ExposureTime^ 10/1250 s", "FNumber^ 2.8",
                            "FocalLength^ 57.67 mm"};
    EXPECT_EQ(shortExifList(r.lines), expected);
}

TEST(ShortExifList, valueRules) {
    struct Row {
        const char* raw;
        Lines shown;
    };
    const Row rows[] = {
        {"FNumber=28/10", {"FNumber^ 2.8"}},
        {"FNumber=14/5", {"FNumber^ 2.8"}},
        {"FNumber=35/10", {"FNumber^ 3.5"}},
        {"FNumber=1/4", {"FNumber^ 0.3"}},  // 0.25, halves round away from zero
        {"FNumber=1/20", {"FNumber^ 0.1"}},
        {"FNumber=-14/5", {"FNumber^ -2.8"}},
        {"FNumber=-1/100", {"FNumber^ 0.0"}},
        {"FNumber=4294967295/1", {"FNumber^ 4294967295.0"}},
        {"FNumber=5/0", {"FNumber^ 5/0"}},
        {"FNumber=0/0", {"FNumber^ 0/0"}},
        {"FNumber=28", {"FNumber^ 28"}},
        {"FNumber=28/10,5/1", {"FNumber^ 28/10,5/1"}},
        {"FNumber=", {"FNumber^ [Unsupported]"}},
        {"XResolution=72/1", {"DPI^ 72.0"}},
        {"XResolution=300/1", {"DPI^ 300.0"}},
        {"XResolution=7201/100", {"DPI^ 72.0"}},
        {"FocalLength=58/10", {"FocalLength^ 5.80 mm"}},
        {"FocalLength=50/1", {"FocalLength^ 50.00 mm"}},
        {"FocalLength=1/3", {"FocalLength^ 0.33 mm"}},
        {"FocalLength=2/3", {"FocalLength^ 0.67 mm"}},
        {"FocalLength=58/0", {"FocalLength^ 58/0 mm"}},
        {"FocalLength=", {"FocalLength^ [Unsupported]"}},
        {"ExposureTime=1/60", {"ExposureTime^ 1/60 s"}},
        {"ExposureTime=", {"ExposureTime^ [Unsupported]"}},
        {"DateTime=2004:04:03 13:05:09", {"DateTime^ 03. 04. 2004 13:05:09"}},
        {"DateTime=2004:04", {"DateTime^ . 04. 2004 "}},
        {"DateTime=", {"DateTime^ [Unsupported]"}},
        {"ISOSpeedRatings=100", {"ISO^ 100"}},
        {"Make=", {"Make^ [Unsupported]"}},
        {"Copyright=a=b", {"Copyright^ a=b"}},
        {"MakerNote=short", {"MakerNote^ short"}},
        {"DateTimeOriginal=2004:04:03 13:05:09", {}},
        {"YResolution=72/1", {}},
        {"ExifIFDPointer=[ ERROR ]", {}},
        {"no equals sign", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(shortExifList({r.raw}), r.shown);
    }
}

TEST(ShortExifList, makerNoteIsBrokenInto48CharacterLines) {
    const std::string hundred = std::string(48, 'A') + std::string(48, 'B') + "CCCC";
    EXPECT_EQ(shortExifList({"MakerNote=" + hundred}),
              (Lines{"MakerNote^ ", std::string(48, 'A'), std::string(48, 'B'), "CCCC"}));
    EXPECT_EQ(shortExifList({"MakerNote=" + std::string(48, 'A')}), (Lines{"MakerNote^ " + std::string(48, 'A')}));
}

TEST(ShortExifList, pixelDimensionsJoinIntoResolution) {
    struct Row {
        const char* name;
        Lines raw;
        Lines shown;
    };
    const Row rows[] = {
        {"x then y", {"PixelXDimension=640", "Make=M", "PixelYDimension=480"}, {"Make^ M", "Resolution^ 640 x 480"}},
        {"y alone", {"PixelYDimension=480"}, {"Resolution^ 480"}},
        {"x alone", {"PixelXDimension=640"}, {}},
        {"y before x", {"PixelYDimension=480", "PixelXDimension=640"}, {"Resolution^ 480"}},
        {"empty x", {"PixelXDimension=", "PixelYDimension=480"}, {"Resolution^ 480"}},
        {"empty y", {"PixelXDimension=640", "PixelYDimension="}, {"Resolution^ [Unsupported]"}},
        {"latest x", {"PixelXDimension=1", "PixelXDimension=2", "PixelYDimension=3"}, {"Resolution^ 2 x 3"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(shortExifList(r.raw), r.shown);
    }
}

TEST(ExifRow, splitsAtTheFirstSeparatorOfItsList) {
    struct Row {
        const char* line;
        char separator;
        const char* name;
        const char* value;
    };
    const Row rows[] = {
        {"FNumber^ 2.8", '^', "FNumber", "2.8"},
        {"ImageDescription^ a^b=c", '^', "ImageDescription", "a^b=c"},
        {"Make^ ", '^', "Make", ""},
        {"0123456789ABCDEF", '^', "", "0123456789ABCDEF"},  // the rest of a long MakerNote
        {"ImageDescription=a^ b", '=', "ImageDescription", "a^ b"},
        {"Model= spaced", '=', "Model", " spaced"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const ExifRow row = exifRow(r.line, r.separator);
        EXPECT_EQ(row.name, r.name);
        EXPECT_EQ(row.value, r.value);
    }
}

}  // namespace
}  // namespace pm
