#pragma once
// TBitmap: an off-screen picture with a canvas of its own.

#include "gfx/Canvas.h"

#include <QImage>
#include <string_view>

class TBitmap {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    // Resizes to a black picture of the given size.
    void SetSize(int width, int height);

    // Takes over a picture, as the bitmap handle of a loaded resource.
    void SetImage(QImage image);
    const QImage& Image() const { return image_; }

    // The bitmap's own canvas, drawing on its picture.
    TCanvas& Canvas() { return canvas_; }

private:
    QImage image_;
    TCanvas canvas_;
};

// Loads a bitmap resource of the program by its name (for example "ALEDSM"), at the
// resource's own size, as an RGB32 image. A name that no resource has gives a null image.
QImage LoadBitmapResource(std::string_view name);
