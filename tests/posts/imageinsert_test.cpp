/*
 * Checks how a chosen picture becomes HTML text, files in the image folder and entries in the
 * upload queue. The first tests call functions that need no workspace: they build the element,
 * format its Exif lines and plan smaller copies. The fixture tests run the whole insert on a
 * temporary workspace. There planPictures decides names and sizes, the caller fills in the encoded
 * bytes, and insertImage writes the files, adds their names to lstIMAGES and returns the markup.
 * The queue and the folder are the shared state, so the tests look at both after successes and
 * failures.
 */
#include "posts/imageinsert.h"

#include "support/testsupport.h"

#include "posts/exif.h"
#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pm {
namespace {

using test::messageOf;
using Lines = std::vector<std::string>;

std::string fixture(const std::string& name) { return std::string(POSTMILL_TEST_DATA) + "/exif/" + name; }

// Width and height are strings because they go into the markup as typed. The path is only a name
// here, so a test that calls insertImage first points fileSRC at a fixture file.
ImageInsertion picture(Lines exif = {}) {
    ImageInsertion in;
    in.fileSRC = "/photos/cam.jpg";
    in.edtWIDTH = "8";
    in.edtHEIGHT = "6";
    in.exifLines = std::move(exif);
    return in;
}

// Both kinds of slash end the folder part. Double quotes are dropped from the name; inside
// src="..." one of them would end the attribute early.
TEST(ImageName, filePartWithoutDoubleQuotes) {
    EXPECT_EQ(imageName("/photos/my \"best\".jpg"), "my best.jpg");
    EXPECT_EQ(imageName("C:\\photos\\a.gif"), "a.gif");
    EXPECT_EQ(imageName("b.jpeg"), "b.jpeg");
}

TEST(ImageMarkup, attributesAndExifForms) {
    // The caret separates the tag name from its value. The plain form turns it into a colon, so
    // "Make^ Cam" becomes "Make: Cam", while the table puts the two sides in separate cells and
    // the value keeps its leading blank, " Cam".
    const Lines exif = {"Make^ Cam", "FNumber^ 2.8"};
    struct Row {
        const char* name;
        // Applied to a fresh picture for each row, so what one row sets can't leak into the next.
        std::function<void(ImageInsertion&)> set;
        std::string markup;
    };
    // The src holds a placeholder instead of a folder, followed directly by the bare file name.
    const std::string img = "<img src=\"<!-- %IMG% -->cam.jpg\"";
    const std::string size = " width=\"8\" height=\"6\" />";
    const Row rows[] = {
        {"empty id and class give no attribute, an empty alt still shows", [](ImageInsertion&) {},
         img + " alt=\"\"" + size + "\r\nMake: Cam\r\nFNumber: 2.8\r\n"},
        {"id, class and alt as typed",
         [](ImageInsertion& in) {
             in.edtID = "p1";
             in.edtCLASS = "left";
             in.edtALT = "A \"tower\"";
         },
         img + " id=\"p1\" class=\"left\" alt=\"A \"tower\"\"" + size + "\r\nMake: Cam\r\nFNumber: 2.8\r\n"},
        {"EXIF in the alt text adds nothing after the element",
         [&](ImageInsertion& in) {
             in.insertToAlt = true;
             // exifAltText puts ", " after every entry, the last one included, which is why the
             // expected alt text ends in a comma and a blank.
             in.edtALT = exifAltText(exif);
         },
         img + " alt=\"Make: Cam, FNumber: 2.8, \"" + size},
        {"table with the four classes", [](ImageInsertion& in) { in.exifTable = true; },
         img + " alt=\"\"" + size +
             "\r\n<table class=\"exif_table\"><tr class=\"exif_tr\"><td "
             "class=\"exif_td1\">Make</td>"
             "<td class=\"exif_td2\"> Cam</td></tr><tr class=\"exif_tr\"><td "
             "class=\"exif_td1\">FNumber</td>"
             "<td class=\"exif_td2\"> 2.8</td></tr></table>"},
        {"empty class fields omit their attributes",
         [](ImageInsertion& in) {
             // The class fields for the Exif table start out filled, as the row before shows.
             // Clearing two of them removes just those two attributes; the row and first-cell
             // classes stay.
             in.exifTable = true;
             in.edtCLASS_EXIFTABLE.clear();
             in.edtCLASS_EXIFTD2.clear();
         },
         img + " alt=\"\"" + size +
             "\r\n<table><tr class=\"exif_tr\"><td class=\"exif_td1\">Make</td><td> Cam</td></tr>"
             "<tr class=\"exif_tr\"><td class=\"exif_td1\">FNumber</td><td> 2.8</td></tr></table>"},
    };
    for (const Row& r : rows) {
        ImageInsertion in = picture(exif);
        r.set(in);
        EXPECT_EQ(imageMarkup(in), r.markup) << r.name;
    }
}

TEST(ImageMarkup, rawLinesAndNoExif) {
    // Lines without a caret can't be split. The plain form prints them unchanged, and the table
    // form puts the whole line in the first cell and leaves the second empty.
    ImageInsertion raw = picture({"Make=Cam", "ISOSpeedRatings=100"});
    // Cutting at the first line break drops the img element, so just the Exif part is compared.
    EXPECT_EQ(imageMarkup(raw).substr(imageMarkup(raw).find("\r\n")), "\r\nMake=Cam\r\nISOSpeedRatings=100\r\n");
    raw.exifTable = true;
    raw.edtCLASS_EXIFTR.clear();
    raw.edtCLASS_EXIFTD1.clear();
    raw.edtCLASS_EXIFTD2.clear();
    EXPECT_EQ(imageMarkup(raw).substr(imageMarkup(raw).find("\r\n")),
              "\r\n<table class=\"exif_table\"><tr><td>Make=Cam</td><td></td></tr>"
              "<tr><td>ISOSpeedRatings=100</td><td></td></tr></table>");
    // Without Exif lines the two forms still differ: the plain form ends in one line break after
    // the element, the table form adds a table with no rows.
    ImageInsertion none = picture();
    EXPECT_TRUE(imageMarkup(none).ends_with("/>\r\n"));
    none.exifTable = true;
    EXPECT_TRUE(imageMarkup(none).ends_with("/>\r\n<table class=\"exif_table\"></table>"));
}

// A line with no caret after a normal entry isn't joined to that entry. It gets a row of its own,
// with all its text in the first cell.
TEST(ImageMarkup, aMakerNoteContinuationLineFillsTheFirstCell) {
    ImageInsertion in = picture({"MakerNote^ ", "10 11 12"});
    in.exifTable = true;
    EXPECT_TRUE(
        imageMarkup(in).ends_with("<td class=\"exif_td1\">10 11 12</td><td class=\"exif_td2\"></td></tr></table>"));
}

TEST(ScaledToWidth, roundsTheHeightAndKeepsAtLeastOnePixel) {
    // The height follows the width ratio: 200 * 160 / 320 = 100.
    EXPECT_EQ(scaledToWidth({320, 200}, 160), (PictureSize{160, 100}));
    EXPECT_EQ(scaledToWidth({333, 199}, 100), (PictureSize{100, 60}));  // 59.76
    EXPECT_EQ(scaledToWidth({300, 199}, 100), (PictureSize{100, 66}));  // 66.33
    // 1 * 10 / 1000 is 0.01, which would round to a height of 0; the result is raised to 1.
    EXPECT_EQ(scaledToWidth({1000, 1}, 10), (PictureSize{10, 1}));
    // 30000 * 39999 / 40000 is 29999.25, rounded down. The product is 1,199,970,000; doubling it,
    // as integer rounding often does, would already pass the signed 32-bit limit of 2,147,483,647.
    EXPECT_EQ(scaledToWidth({40000, 30000}, 39999), (PictureSize{39999, 29999}));  // no overflow
}

TEST(PlanPictures, copiesOnlyWhereTheyAreNarrowerWithNamesByEncoding) {
    struct Row {
        const char* name;
        std::string file, format;
        PictureSize size;
        bool resize;
        int resizeWidth;
        bool thumbnail;
        int thumbnailWidth;
        std::string resized;  // name WxH, or "" for no copy
        std::string thumb;
    };
    // Turns an optional copy into one string, empty when there is none, so a row can state name,
    // size and absence in the same field.
    auto describe = [](const std::optional<PictureCopy>& c) {
        return c ? c->name + " " + std::to_string(c->size.width) + "x" + std::to_string(c->size.height) : std::string();
    };
    // A copy is planned only if it is strictly narrower than what it is made to replace: 400 and
    // 320 both fail against a width of 320. The thumbnail is measured against the resized picture
    // when there is one, so 160 beside a resize to 160 gives none, yet 80 is kept when the resize
    // to 400 was dropped. Names add "-160" or "-thumb" before the last dot, so a.b.PNG becomes
    // a.b-160.PNG. The extension changes for a GIF, whose copy is a PNG, and is added where the
    // name has none.
    const Row rows[] = {
        {"nothing ticked", "/p/cam.jpg", "jpeg", {320, 200}, false, 160, false, 80, "", ""},
        {"resize", "/p/cam.jpg", "jpeg", {320, 200}, true, 160, false, 80, "cam-160.jpg 160x100", ""},
        {"thumbnail of the original",
         "/p/cam.jpg",
         "jpeg",
         {320, 200},
         false,
         160,
         true,
         80,
         "",
         "cam-thumb.jpg 80x50"},
        {"both", "/p/cam.jpg", "jpeg", {320, 200}, true, 160, true, 80, "cam-160.jpg 160x100", "cam-thumb.jpg 80x50"},
        {"upright portrait",
         "/p/phone.jpg",
         "jpeg",
         {200, 320},
         true,
         160,
         true,
         80,
         "phone-160.jpg 160x256",
         "phone-thumb.jpg 80x128"},
        {"never grows", "/p/cam.jpg", "jpeg", {320, 200}, true, 400, true, 320, "", ""},
        {"no thumbnail as wide as the resized picture",
         "/p/cam.jpg",
         "jpeg",
         {320, 200},
         true,
         160,
         true,
         160,
         "cam-160.jpg 160x100",
         ""},
        {"a small picture still gets its thumbnail",
         "/p/cam.jpg",
         "jpeg",
         {320, 200},
         true,
         400,
         true,
         80,
         "",
         "cam-thumb.jpg 80x50"},
        {"extension kept in its case",
         "/p/IMG.JPEG",
         "jpeg",
         {320, 200},
         true,
         160,
         false,
         80,
         "IMG-160.JPEG 160x100",
         ""},
        {"a PNG stays a PNG", "/p/a.b.PNG", "png", {320, 200}, true, 160, false, 80, "a.b-160.PNG 160x100", ""},
        {"a GIF becomes a PNG", "/p/logo.gif", "gif", {320, 200}, true, 160, false, 80, "logo-160.png 160x100", ""},
        {"a JPEG named otherwise", "/p/photo", "jpeg", {320, 200}, true, 160, false, 80, "photo-160.jpg 160x100", ""},
        {"no picture loaded", "/p/cam.jpg", "", {0, 0}, true, 160, true, 80, "", ""},
    };
    for (const Row& r : rows) {
        ImageInsertion in;
        in.fileSRC = r.file;
        in.pictureFormat = r.format;
        in.pictureSize = r.size;
        in.resize = r.resize;
        in.resizeWidth = r.resizeWidth;
        in.thumbnail = r.thumbnail;
        in.thumbnailWidth = r.thumbnailWidth;
        const PicturePlan plan = planPictures(in);
        EXPECT_EQ(describe(plan.resized), r.resized) << r.name;
        EXPECT_EQ(describe(plan.thumbnail), r.thumb) << r.name;
        // Only the format "jpeg" is encoded as JPEG. PNG, GIF and an empty format all give Png,
        // even where no copy is planned.
        EXPECT_EQ(plan.encoding, r.format == "jpeg" ? PictureEncoding::Jpeg : PictureEncoding::Png) << r.name;
    }
    // An animation would keep only its first frame: it is used as it is.
    ImageInsertion animation;
    animation.fileSRC = "/p/anim.gif";
    animation.pictureFormat = "gif";
    animation.pictureSize = {320, 200};
    // The frame count alone makes the difference here: the GIF row above, with the same size and
    // resize width but no frame count set, does get its copy.
    animation.pictureFrames = 12;
    animation.resize = animation.thumbnail = true;
    animation.resizeWidth = 160;
    animation.thumbnailWidth = 80;
    EXPECT_FALSE(planPictures(animation).resized || planPictures(animation).thumbnail);
}

// Gives each test its own temporary folder with an image folder inside it.
class InsertImageTest : public ::testing::Test {
protected:
    test::TestWorkspaceOf<PostsWorkspace> t;
    // Refers into t, so t has to be declared before it: members are initialised in the order of
    // their declaration.
    PostsWorkspace& ws = t.ws;
    void SetUp() override {
        ws.project.name = "blog";
        ws.settings.pathIMG = t.dir.file("img");
        // insertImage doesn't create this folder. Where it is missing, the insert ends in a
        // FileError, as a test below checks.
        createFolder(ws.settings.pathIMG);
    }
};

TEST_F(InsertImageTest, aCameraJpegIsCopiedUnchangedAndQueued) {
    ImageInsertion in = picture(shortExifList(readExifListFromFile(fixture("camera_le.jpg")).lines));
    in.fileSRC = fixture("camera_le.jpg");
    // A name already waiting shows that the insert appends to the queue and doesn't replace it.
    ws.uploads.lstIMAGES = {"older.gif"};
    const std::string markup = insertImage(ws, in);
    EXPECT_EQ(t.dir.read("img/camera_le.jpg"), readFile(fixture("camera_le.jpg")));
    EXPECT_EQ(ws.uploads.lstIMAGES, (Lines{"older.gif", "camera_le.jpg"}));
    EXPECT_NE(markup.find("\r\nMake: PostmillCam\r\nModel: PM-1 Mark II\r\n"), std::string::npos);
    EXPECT_NE(markup.find("\r\nFNumber: 2.8\r\n"), std::string::npos);
    // The copy keeps the Exif data.
    EXPECT_EQ(readExifListFromFile(t.dir.file("img/camera_le.jpg")).lines,
              readExifListFromFile(fixture("camera_le.jpg")).lines);
}

TEST_F(InsertImageTest, aFileOfTheSameNameIsReplaced) {
    // The original overwrites a file of its own name, whatever that held. Scaled copies behave
    // differently: they move on to a free name.
    t.dir.write("img/camera_le.jpg", "old");
    ImageInsertion in = picture();
    in.fileSRC = fixture("camera_le.jpg");
    insertImage(ws, in);
    EXPECT_EQ(t.dir.read("img/camera_le.jpg"), readFile(fixture("camera_le.jpg")));
}

TEST_F(InsertImageTest, aMissingImageFolderStopsWithTheFileErrorAndQueuesNothing) {
    ws.settings.pathIMG = t.dir.file("no/such/folder");
    ImageInsertion in = picture();
    in.fileSRC = fixture("camera_le.jpg");
    // The folder is set but doesn't exist, so the copy itself fails, and the message names the
    // file. The queue must still be empty, which means a name may be added only after its file is
    // written.
    const std::string message = messageOf<FileError>([&] { insertImage(ws, in); });
    EXPECT_NE(message.find("camera_le.jpg"), std::string::npos) << message;
    EXPECT_TRUE(ws.uploads.lstIMAGES.empty());
    // An empty setting is a different case from a missing folder: it raises a UserError instead of
    // a FileError.
    ws.settings.pathIMG.clear();
    EXPECT_THROW(insertImage(ws, in), UserError);
    EXPECT_TRUE(ws.uploads.lstIMAGES.empty());
}

// The copies as a caller makes them; their bytes stand for encoded pictures, which the core only
// writes and compares.
class InsertCopiesTest : public InsertImageTest {
protected:
    ImageInsertion in = picture({"Make^ Cam"});
    void SetUp() override {
        // This override replaces the base version, so it must call it; otherwise pathIMG would
        // stay unset and the image folder would not exist.
        InsertImageTest::SetUp();
        in.fileSRC = fixture("camera_le.jpg");
        in.pictureFormat = "jpeg";
        // The plan works from these values and not from the file's pixels: 320x200 gives 160x100
        // for the resized copy and 80x50 for the thumbnail.
        in.pictureSize = {320, 200};
        in.resizeWidth = 160;
        in.thumbnailWidth = 80;
    }
    // Also stores the two choices in the shared member in, the same object the tests hand to
    // insertImage. Bytes are set only on copies that were planned, since an empty optional has
    // nowhere to put them.
    PicturePlan plan(bool resize, bool thumbnail) {
        in.resize = resize;
        in.thumbnail = thumbnail;
        PicturePlan p = planPictures(in);
        if (p.resized) p.resized->bytes = "resized pixels";
        if (p.thumbnail) p.thumbnail->bytes = "thumbnail pixels";
        return p;
    }
};

TEST_F(InsertCopiesTest, theMarkupShowsTheCopyWithItsOwnSizeAndTheThumbnailLinksToTheFullPicture) {
    struct Row {
        const char* name;
        bool resize, thumbnail;
        std::string element;
        Lines queued;
    };
    // The element carries the size of the copy it shows, not the 8 and 6 typed into the fields.
    // The thumbnail links to the resized copy if there is one and to the original otherwise. The
    // original is queued first in each row, even where the markup doesn't mention it.
    const Row rows[] = {
        {"resized",
         true,
         false,
         "<img src=\"<!-- %IMG% -->camera_le-160.jpg\" alt=\"\" width=\"160\" height=\"100\" />",
         {"camera_le.jpg", "camera_le-160.jpg"}},
        {"thumbnail of the original",
         false,
         true,
         "<a href=\"<!-- %IMG% -->camera_le.jpg\"><img src=\"<!-- %IMG% -->camera_le-thumb.jpg\" alt=\"\" width=\"80\" "
         "height=\"50\" /></a>",
         {"camera_le.jpg", "camera_le-thumb.jpg"}},
        {"thumbnail of the resized picture",
         true,
         true,
         "<a href=\"<!-- %IMG% -->camera_le-160.jpg\"><img src=\"<!-- %IMG% -->camera_le-thumb.jpg\" alt=\"\" "
         "width=\"80\" height=\"50\" /></a>",
         {"camera_le.jpg", "camera_le-160.jpg", "camera_le-thumb.jpg"}},
    };
    for (const Row& r : rows) {
        // Only the queue starts afresh for each row; the files stay in the folder. The third row
        // therefore meets both copies already written with the same bytes, and uses them under
        // their own names.
        ws.uploads.lstIMAGES.clear();
        const std::string markup = insertImage(ws, in, plan(r.resize, r.thumbnail));
        EXPECT_EQ(markup, r.element + "\r\nMake: Cam\r\n") << r.name;
        EXPECT_EQ(ws.uploads.lstIMAGES, r.queued) << r.name;
    }
    EXPECT_EQ(t.dir.read("img/camera_le.jpg"), readFile(fixture("camera_le.jpg")));
    EXPECT_EQ(t.dir.read("img/camera_le-160.jpg"), "resized pixels");
    EXPECT_EQ(t.dir.read("img/camera_le-thumb.jpg"), "thumbnail pixels");
    // The same picture again: the very same files are used, and nothing is queued twice.
    insertImage(ws, in, plan(true, true));
    // Had equal bytes been taken for a clash, the resized copy would have gone to this name.
    EXPECT_TRUE(pathMissing(t.dir.file("img/camera_le-160-2.jpg")));
    EXPECT_EQ(ws.uploads.lstIMAGES, (Lines{"camera_le.jpg", "camera_le-160.jpg", "camera_le-thumb.jpg"}));
}

TEST_F(InsertCopiesTest, aNameTakenByAnotherFileGoesToTheNextFreeOne) {
    // The search goes -160, -160-2, -160-3 and stops at the first name that is free or holds the
    // same bytes. The two files in the way must keep their content.
    t.dir.write("img/camera_le-160.jpg", "an older picture");
    t.dir.write("img/camera_le-160-2.jpg", "another one");
    t.dir.write("img/camera_le-thumb.jpg", "thumbnail pixels");  // the same bytes: used as it is
    const std::string markup = insertImage(ws, in, plan(true, true));
    EXPECT_EQ(t.dir.read("img/camera_le-160.jpg"), "an older picture");
    EXPECT_EQ(t.dir.read("img/camera_le-160-2.jpg"), "another one");
    EXPECT_EQ(t.dir.read("img/camera_le-160-3.jpg"), "resized pixels");
    // Markup and queue have to use the name finally chosen, not the planned one, or the page would
    // link to the older picture.
    EXPECT_TRUE(
        markup.starts_with("<a href=\"<!-- %IMG% -->camera_le-160-3.jpg\"><img src=\"<!-- %IMG% "
                           "-->camera_le-thumb.jpg\""))
        << markup;
    EXPECT_EQ(ws.uploads.lstIMAGES, (Lines{"camera_le.jpg", "camera_le-160-3.jpg", "camera_le-thumb.jpg"}));
}

TEST_F(InsertCopiesTest, aFailedWriteQueuesNothing) {
    ws.settings.pathIMG = t.dir.file("no/such/folder");
    EXPECT_THROW(insertImage(ws, in, plan(true, true)), FileError);
    EXPECT_TRUE(ws.uploads.lstIMAGES.empty());
}

}  // namespace
}  // namespace pm
