#pragma once

#include "posts/imageinsert.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>

// The pixel work of inserting a picture: reading it upright and making its smaller copies. What
// to make and where it goes is decided in the core (posts/imageinsert.h).
namespace pm::ui {

// A picture as read for insertion, turned upright as its Exif orientation says: a phone stores a
// portrait photo on its side and a browser shows it turned.
struct LoadedPicture {
    QImage image;       // null when the file could not be read
    QByteArray format;  // as the reader names it: "jpeg", "png", "gif"
    int frames = 1;     // more than one for an animation
    QString error;      // the reader's reason when image is null
};
LoadedPicture loadPicture(const QString& path);

// The upright picture scaled smoothly to exactly size and encoded: JPEG at quality 90 (without
// the original's Exif data, so without its orientation, which the pixels now carry, and without
// a location the camera put there) or PNG. Throws Error when the encoder fails.
std::string encodeScaled(const QImage& upright, PictureSize size, PictureEncoding encoding);

// Fills in the bytes of every copy the plan holds.
void makeCopies(const QImage& upright, PicturePlan& plan);

}  // namespace pm::ui
