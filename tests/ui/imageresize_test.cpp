/*
 * Takes pictures from disk through loading, planning, scaling and inserting, then judges the files
 * that land in the image folder. loadPicture delivers upright pixels with their format and frame
 * count; these fill an ImageInsertion, planPictures derives the plan from it, makeCopies works on
 * that plan, and insertImage returns the markup. The written files are read back with a plain
 * QImageReader that does not turn them, so these checks do not lean on the loader under test. The
 * four coloured quarters of the fixtures reveal a wrong orientation as well as wrong content.
 */
#include "imageresize.h"

#include "support/testsupport.h"
#include "textconv.h"

#include "posts/imageinsert.h"
#include "posts/postsworkspace.h"

#include "base/fileio.h"
#include "base/paths.h"

#include <QImageReader>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace pm;

namespace {

// The data folder is compiled in through a macro, so only the file name varies; it has to be plain
// Latin-1.
QString fixture(const char* name) {
    return QString::fromUtf8(POSTMILL_TEST_DATA) + QStringLiteral("/exif/") + QString::fromLatin1(name);
}

// The fixtures' quarters as they are meant to be seen.
const QColor kRed(220, 30, 30), kGreen(30, 200, 30), kBlue(30, 30, 220), kWhite(255, 255, 255);

// Whether the picture shows red top left, green top right, blue bottom left and white bottom
// right, judged at the middle of each quarter (JPEG blurs only their edges).
QString quartersOf(const QImage& image) {
    const int w = image.width(), h = image.height();
    // For a 320x200 picture these are (80,50), (240,50), (80,150) and (240,150). Their order must
    // match that of the colours in want, since both are indexed together.
    const QPoint at[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    const QColor want[] = {kRed, kGreen, kBlue, kWhite};
    // Stays empty when all four quarters match, so callers compare with an empty QString and a
    // failure prints the quarters that are off.
    QString wrong;
    for (int i = 0; i < 4; ++i) {
        const QColor c = image.pixelColor(at[i]);
        // A channel may be off by up to 40: for the 220 of red, 180 still passes and 179 does not.
        // Alpha is not compared, so half transparent white counts as white here.
        if (std::abs(c.red() - want[i].red()) > 40 || std::abs(c.green() - want[i].green()) > 40 ||
            std::abs(c.blue() - want[i].blue()) > 40) {
            wrong += QStringLiteral("quarter %1 is %2; ").arg(i).arg(c.name());
        }
    }
    return wrong;
}

// A file as it is stored, without turning it: a copy must be upright by its pixels alone.
struct StoredPicture {
    QImage image;
    QByteArray format;
    // Anything but TransformationNone means that a viewer must turn the stored pixels to show them
    // upright.
    QImageIOHandler::Transformations transformation;
};
StoredPicture stored(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    // Turning has to be settled before read(). The format and the transformation are asked for
    // before it too, while the reader still stands at the start of the image.
    reader.setAutoTransform(false);
    StoredPicture s;
    s.format = reader.format();
    s.transformation = reader.transformation();
    s.image = reader.read();
    return s;
}

}  // namespace

// The smaller copies made from real JPEG and PNG files, one of them a phone's portrait photo
// stored on its side, written into a real image folder.
class ImageResizeTest : public QObject {
    Q_OBJECT

private slots:
    // Upright by its Exif orientation, with the format and frames the copies depend on.
    void aPictureIsReadUpright() {
        // The file holds 320x200 pixels lying on their side; once turned, width and height have
        // changed places.
        const ui::LoadedPicture rotated = ui::loadPicture(fixture("rotated.jpg"));
        QCOMPARE(rotated.image.size(), QSize(200, 320));
        QCOMPARE(quartersOf(rotated.image), QString());
        QCOMPARE(rotated.format, QByteArray("jpeg"));
        const ui::LoadedPicture png = ui::loadPicture(fixture("quarters.png"));
        QCOMPARE(png.image.size(), QSize(320, 200));
        QCOMPARE(png.format, QByteArray("png"));
        QCOMPARE(png.frames, 1);
        // A path that does not exist yields a null image together with an error text, so a caller
        // can tell the user why.
        const ui::LoadedPicture missing = ui::loadPicture(QStringLiteral("/no/such/picture.jpg"));
        QVERIFY(missing.image.isNull());
        QVERIFY(!missing.error.isEmpty());
    }

    void copiesHaveTheirSizeTheSourcesEncodingAndTheOrientationInTheirPixels_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("resizeWidth");
        QTest::addColumn<int>("thumbnailWidth");
        QTest::addColumn<QStringList>("files");  // "name WxH format", the original first
        QTest::addColumn<QString>("element");

        // The height follows the ratio of the source: 160 * 200 / 320 = 100 for the copy and 80 *
        // 200 / 320 = 50 for the thumbnail. The link leads to the copy, while the element shows
        // the thumbnail with its size.
        QTest::newRow("JPEG resized with a thumbnail")
            << "quarters.jpg" << 160 << 80
            << QStringList{"quarters.jpg 320x200 jpeg", "quarters-160.jpg 160x100 jpeg",
                           "quarters-thumb.jpg 80x50 jpeg"}
            << "<a href=\"<!-- %IMG% -->quarters-160.jpg\"><img src=\"<!-- %IMG% -->quarters-thumb.jpg\" alt=\"\" "
               "width=\"80\" height=\"50\" /></a>";
        // The ratio is that of the upright 200x320 picture: 160 * 320 / 200 = 256 and 80 * 320 /
        // 200 = 128. The original is still listed as 320x200 because stored() reads it without
        // turning.
        QTest::newRow("portrait JPEG turned upright")
            << "rotated.jpg" << 160 << 80
            << QStringList{"rotated.jpg 320x200 jpeg", "rotated-160.jpg 160x256 jpeg", "rotated-thumb.jpg 80x128 jpeg"}
            << "<a href=\"<!-- %IMG% -->rotated-160.jpg\"><img src=\"<!-- %IMG% -->rotated-thumb.jpg\" alt=\"\" "
               "width=\"80\" height=\"128\" /></a>";
        QTest::newRow("PNG resized") << "quarters.png" << 160 << 0
                                     << QStringList{"quarters.png 320x200 png", "quarters-160.png 160x100 png"}
                                     << "<img src=\"<!-- %IMG% -->quarters-160.png\" alt=\"\" width=\"160\" "
                                        "height=\"100\" />";
        QTest::newRow("JPEG narrower than the width: used as it is")
            << "quarters.jpg" << 400 << 0 << QStringList{"quarters.jpg 320x200 jpeg"}
            << "<img src=\"<!-- %IMG% -->quarters.jpg\" alt=\"\" width=\"320\" height=\"200\" />";
        // The upright width is exactly 200, so a width equal to the limit already counts as
        // fitting and no copy is made.
        QTest::newRow("portrait JPEG narrower than the width: its upright size")
            << "rotated.jpg" << 200 << 0 << QStringList{"rotated.jpg 320x200 jpeg"}
            << "<img src=\"<!-- %IMG% -->rotated.jpg\" alt=\"\" width=\"200\" height=\"320\" />";
        // 100 * 200 / 320 = 62.5, which is rounded up to 63. Without a resized copy the link leads
        // to the original.
        QTest::newRow("PNG narrower than the width, with a thumbnail of the original")
            << "quarters.png" << 320 << 100 << QStringList{"quarters.png 320x200 png", "quarters-thumb.png 100x63 png"}
            << "<a href=\"<!-- %IMG% -->quarters.png\"><img src=\"<!-- %IMG% -->quarters-thumb.png\" alt=\"\" "
               "width=\"100\" height=\"63\" /></a>";
    }

    void copiesHaveTheirSizeTheSourcesEncodingAndTheOrientationInTheirPixels() {
        QFETCH(QString, source);
        QFETCH(int, resizeWidth);
        QFETCH(int, thumbnailWidth);
        QFETCH(QStringList, files);
        QFETCH(QString, element);

        test::TestWorkspaceOf<PostsWorkspace> t;
        t.ws.settings.pathIMG = t.dir.file("img");
        QVERIFY(createFolder(t.ws.settings.pathIMG));
        const QString path = fixture(source.toLatin1().constData());
        const ui::LoadedPicture picture = ui::loadPicture(path);
        ImageInsertion in;
        in.fileSRC = ui::fromQ(path);
        // The sizes are those of the loaded, upright picture, so the portrait photo is planned as
        // 200x320 although its file says 320x200.
        in.edtWIDTH = std::to_string(picture.image.width());
        in.edtHEIGHT = std::to_string(picture.image.height());
        in.insertToAlt = true;  // no EXIF text after the element
        in.pictureSize = {picture.image.width(), picture.image.height()};
        in.pictureFormat = picture.format.toStdString();
        in.pictureFrames = picture.frames;
        in.resize = true;
        in.resizeWidth = resizeWidth;
        // A thumbnail width of 0 in the table stands for no thumbnail.
        in.thumbnail = thumbnailWidth > 0;
        in.thumbnailWidth = thumbnailWidth;
        // The order matters: the plan settles which copies are due, makeCopies needs the loaded
        // pixels to produce them, and insertImage must get the plan after that.
        PicturePlan plan = planPictures(in);
        ui::makeCopies(picture.image, plan);
        const std::string markup = insertImage(t.ws, in, plan);
        QCOMPARE(ui::toQ(markup), element);

        QStringList written;
        std::vector<std::string> names;
        for (const std::string& name : listPlainFiles(t.ws.settings.pathIMG)) names.push_back(name);
        std::sort(names.begin(), names.end());
        // The original is queued for upload just as the copies are, so the queue has as many
        // entries as the folder has files.
        QCOMPARE(t.ws.uploads.lstIMAGES.size(), names.size());
        for (const QString& f : files) {
            const std::string name = ui::fromQ(f.section(QLatin1Char(' '), 0, 0));
            const StoredPicture s = stored(t.dir.file("img/" + name));
            written << ui::toQ(name) + QStringLiteral(" %1x%2 ").arg(s.image.width()).arg(s.image.height()) +
                           QString::fromLatin1(s.format);
            // The original must arrive byte for byte. The checks below are skipped for it, since a
            // photo stored on its side could not pass them.
            if (name == ui::fromQ(source)) {
                QCOMPARE(t.dir.read("img/" + name), readFile(ui::fromQ(path)));  // untouched
                continue;
            }
            QVERIFY2(std::find(t.ws.uploads.lstIMAGES.begin(), t.ws.uploads.lstIMAGES.end(), name) !=
                         t.ws.uploads.lstIMAGES.end(),
                     name.c_str());
            // An orientation mark left in a copy would make viewers turn the already upright
            // pixels a second time.
            QCOMPARE(s.transformation, QImageIOHandler::TransformationNone);
            QCOMPARE(quartersOf(s.image), QString());
            if (s.format == "png") {
                // Transparency survives: the white quarter stays half transparent.
                QVERIFY(s.image.hasAlphaChannel());
                // Scaling may shift the alpha slightly, so 126 to 130 pass.
                QVERIFY(std::abs(s.image.pixelColor(3 * s.image.width() / 4, 3 * s.image.height() / 4).alpha() - 128) <=
                        2);
            }
        }
        QCOMPARE(written, files);
        // The list above is built from the expected names and cannot reveal an extra file; the
        // number of files found in the folder does.
        QCOMPARE(static_cast<qsizetype>(names.size()), files.size());
    }

    // A copy made much narrower keeps the picture's tones: smooth scaling averages the pixels it
    // leaves out, where a plain one picks single pixels (of fine stripes, all black or all white).
    void aScaledCopyAveragesThePixelsItLeavesOut() {
        QImage stripes(400, 40, QImage::Format_RGB32);
        for (int x = 0; x < stripes.width(); ++x) {
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixel(x, y, x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
        // Going from 400 to 40 columns puts ten stripes, five black and five white, into each
        // pixel, about 127 on average. PNG is lossless, so the grey read back is the work of the
        // scaling alone.
        const std::string bytes = ui::encodeScaled(stripes, {40, 4}, PictureEncoding::Png);
        QImage copy;
        QVERIFY(copy.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
        QCOMPARE(copy.size(), QSize(40, 4));
        const QColor grey = copy.pixelColor(20, 2);
        // Passes from 101 to 154; a single picked pixel would give 0 or 255.
        QVERIFY2(grey.red() > 100 && grey.red() < 155, qPrintable(grey.name()));
    }
};

// The class with Q_OBJECT lives in this source file, so the output of moc is included after it;
// without that its meta-object would be missing at link time.
QTEST_MAIN(ImageResizeTest)
#include "imageresize_test.moc"
