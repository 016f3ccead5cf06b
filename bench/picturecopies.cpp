// Times what "Insert" in the image dialog does with a large photo and both copies ticked: reading
// it upright, scaling and encoding the resized copy and the thumbnail, and writing the three
// files. The window does this on its own thread, so it has to stay well under a second.
//
//   postmill-bench-picturecopies [WIDTH HEIGHT [ROUNDS]]
//
// The photo (default 6000 x 4000, a 24-megapixel camera's) is drawn and written as a JPEG of
// quality 92 into a temporary folder first. Every figure is the fastest of ROUNDS (default 5).

#include "fastest.h"

#include "imageresize.h"

#include "posts/imageinsert.h"
#include "posts/postsworkspace.h"

#include "base/fileio.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// Smooth areas and sharp edges, as in a photo, so the encoder has real work.
QImage drawPhoto(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(20, 40, 120));
    sky.setColorAt(1, QColor(240, 200, 60));
    p.fillRect(image.rect(), sky);
    QRandomGenerator random(17);
    const int r = std::max(4, width / 150);
    for (int i = 0; i < 3000; ++i) {
        p.setBrush(QColor::fromRgb(random.generate()));
        p.drawEllipse(QPoint(random.bounded(width), random.bounded(height)), r, r);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s [WIDTH HEIGHT [ROUNDS]]\n", argv[0]);
        return 2;
    }
    const int width = argc >= 3 ? std::max(16, std::atoi(argv[1])) : 6000;
    const int height = argc >= 3 ? std::max(16, std::atoi(argv[2])) : 4000;
    const int rounds = argc == 4 ? std::max(1, std::atoi(argv[3])) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QImageWriter writer(photo);
    writer.setQuality(92);
    if (!writer.write(drawPhoto(width, height))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(photo));
        return 1;
    }
    pm::PostsWorkspace ws;

    pm::ui::LoadedPicture picture;
    const double load = fastestMs(rounds, [&] { picture = pm::ui::loadPicture(photo); });
    pm::ImageInsertion in;
    in.fileSRC = photo.toStdString();
    in.pictureSize = {picture.image.width(), picture.image.height()};
    in.pictureFormat = picture.format.toStdString();
    in.resize = in.thumbnail = true;
    in.resizeWidth = 1200;
    in.thumbnailWidth = 300;
    pm::PicturePlan plan;
    const double copies = fastestMs(rounds, [&] {
        plan = pm::planPictures(in);
        pm::ui::makeCopies(picture.image, plan);
    });
    // Each round into an empty folder: a folder that holds the copies already would only compare.
    int round = 0;
    const double write = fastestMs(rounds, [&] {
        ws.settings.pathIMG = dir.filePath(QStringLiteral("img%1").arg(++round)).toStdString();
        pm::createFolder(ws.settings.pathIMG);
        pm::insertImage(ws, in, plan);
    });
    std::printf("photo %dx%d, %lld bytes\n", width, height, static_cast<long long>(QFileInfo(photo).size()));
    std::printf("read upright              %8.1f ms\n", load);
    std::printf("scale and encode 2 copies %8.1f ms  (%zu + %zu bytes)\n", copies, plan.resized->bytes.size(),
                plan.thumbnail->bytes.size());
    std::printf("write the 3 files         %8.1f ms\n", write);
    std::printf("insert in all             %8.1f ms\n", load + copies + write);
    return 0;
}
