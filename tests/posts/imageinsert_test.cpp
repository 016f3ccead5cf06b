#include "posts/imageinsert.h"

#include "support/testsupport.h"

#include "posts/exif.h"
#include "posts/postsworkspace.h"

#include "base/errors.h"
#include "base/fileio.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pm {
namespace {

using test::messageOf;
using Lines = std::vector<std::string>;

std::string fixture(const std::string& name) { return std::string(POSTMILL_TEST_DATA) + "/exif/" + name; }

ImageInsertion picture(Lines exif = {}) {
    ImageInsertion in;
    in.fileSRC = "/photos/cam.jpg";
    in.edtWIDTH = "8";
    in.edtHEIGHT = "6";
    in.exifLines = std::move(exif);
    return in;
}

TEST(ImageName, filePartWithoutDoubleQuotes) {
    EXPECT_EQ(imageName("/photos/my \"best\".jpg"), "my best.jpg");
    EXPECT_EQ(imageName("C:\\photos\\a.gif"), "a.gif");
    EXPECT_EQ(imageName("b.jpeg"), "b.jpeg");
}

TEST(ImageMarkup, attributesAndExifForms) {
    const Lines exif = {"Make^ Cam", "FNumber^ 2.8"};
    struct Row {
        const char* name;
        std::function<void(ImageInsertion&)> set;
        std::string markup;
    };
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
    ImageInsertion raw = picture({"Make=Cam", "ISOSpeedRatings=100"});
    EXPECT_EQ(imageMarkup(raw).substr(imageMarkup(raw).find("\r\n")), "\r\nMake=Cam\r\nISOSpeedRatings=100\r\n");
    raw.exifTable = true;
    raw.edtCLASS_EXIFTR.clear();
    raw.edtCLASS_EXIFTD1.clear();
    raw.edtCLASS_EXIFTD2.clear();
    EXPECT_EQ(imageMarkup(raw).substr(imageMarkup(raw).find("\r\n")),
              "\r\n<table class=\"exif_table\"><tr><td>Make=Cam</td><td></td></tr>"
              "<tr><td>ISOSpeedRatings=100</td><td></td></tr></table>");
    ImageInsertion none = picture();
    EXPECT_TRUE(imageMarkup(none).ends_with("/>\r\n"));
    none.exifTable = true;
    EXPECT_TRUE(imageMarkup(none).ends_with("/>\r\n<table class=\"exif_table\"></table>"));
}

TEST(ImageMarkup, aMakerNoteContinuationLineFillsTheFirstCell) {
    ImageInsertion in = picture({"MakerNote^ ", "10 11 12"});
    in.exifTable = true;
    EXPECT_TRUE(
        imageMarkup(in).ends_with("<td class=\"exif_td1\">10 11 12</td><td class=\"exif_td2\"></td></tr></table>"));
}

class InsertImageTest : public ::testing::Test {
protected:
    test::TestWorkspaceOf<PostsWorkspace> t;
    PostsWorkspace& ws = t.ws;
    void SetUp() override {
        ws.project.name = "blog";
        ws.settings.pathIMG = t.dir.file("img");
        createFolder(ws.settings.pathIMG);
    }
};

TEST_F(InsertImageTest, aCameraJpegIsCopiedUnchangedAndQueued) {
    ImageInsertion in = picture(shortExifList(readExifListFromFile(fixture("camera_le.jpg")).lines));
    in.fileSRC = fixture("camera_le.jpg");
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
    const std::string message = messageOf<FileError>([&] { insertImage(ws, in); });
    EXPECT_NE(message.find("camera_le.jpg"), std::string::npos) << message;
    EXPECT_TRUE(ws.uploads.lstIMAGES.empty());
    ws.settings.pathIMG.clear();
    EXPECT_THROW(insertImage(ws, in), UserError);
    EXPECT_TRUE(ws.uploads.lstIMAGES.empty());
}

}  // namespace
}  // namespace pm
