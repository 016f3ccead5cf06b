/*
 * Reads pictures upright and encodes scaled copies of them in memory, without writing files.
 * makeCopies runs encodeScaled for each copy in the plan and leaves the bytes there.
 */
#include "imageresize.h"

#include "textconv.h"

#include "base/errors.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace pm::ui {

namespace {

constexpr int kJpegQuality = 90;

}  // namespace

LoadedPicture loadPicture(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    LoadedPicture picture;
    picture.format = reader.format();
    // imageCount() is 0 for formats that cannot tell and -1 on an error; both count as one frame.
    picture.frames = std::max(reader.imageCount(), 1);
    picture.image = reader.read();
    if (picture.image.isNull()) picture.error = reader.errorString();
    return picture;
}

std::string encodeScaled(const QImage& upright, PictureSize size, PictureEncoding encoding) {
    // The ratio is ignored because size is already final: keeping it could give a copy a pixel off
    // the size promised.
    const QImage scaled =
        upright.scaled(QSize(size.width, size.height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = encoding == PictureEncoding::Jpeg;
    QImageWriter writer(&buffer, jpeg ? "jpeg" : "png");
    if (jpeg) {
        writer.setQuality(kJpegQuality);
        writer.setOptimizedWrite(true);
        writer.setProgressiveScanWrite(true);  // shows at once in a slow browser, then sharpens
    }
    if (scaled.isNull() || !writer.write(scaled)) {
        throw Error("Cannot make a copy " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                    " of the picture. " + fromQ(writer.errorString()));
    }
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

void makeCopies(const QImage& upright, PicturePlan& plan) {
    // Goes through pointers so that the bytes land in the plan itself; a copy not planned is
    // skipped.
    for (auto* copy : {&plan.resized, &plan.thumbnail}) {
        if (*copy) (*copy)->bytes = encodeScaled(upright, (*copy)->size, plan.encoding);
    }
}

}  // namespace pm::ui
