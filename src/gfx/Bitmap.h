#pragma once
// TBitmap: an off-screen picture with a canvas of its own, loaded from a named resource or
// sized blank.
//
// Named resources: the program's embedded pictures are found by name. Whoever owns a
// picture registers its name once, with where the embedded file lies; a name is looked up
// without regard to case, and a name that was never registered finds nothing.

#include "gfx/Canvas.h"

#include <memory>
#include <string_view>

class QImage;

class TBitmap {
public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const;
    int Height() const;
    bool Empty() const;
    // Resizes to a black picture of the given size.
    void SetSize(int width, int height);
    // Takes the registered picture of that name at its own size; false (and an empty
    // bitmap) when no picture has the name.
    bool LoadFromResourceName(std::string_view name);

    // The bitmap's own canvas, drawing on its picture.
    TCanvas& Canvas() { return canvas_; }

    // The toolkit's side of the picture, for the drawing layer, the platform and tests
    // (a caller includes <QImage> itself): takes over a picture, or shows it.
    void SetImage(QImage image);
    const QImage& Image() const { return *image_; }

private:
    std::unique_ptr<QImage> image_;
    TCanvas canvas_;
};

// Registers an embedded picture under a name (letters and digits, for example "ALEDSM"):
// `location` is the embedded file, a BMP, as the resource system names it. Registering a
// name again moves it to the new location.
void RegisterBitmapResource(std::string_view name, std::string_view location);

// The toolkit's side of a load: the registered picture of that name at its own size, as an
// RGB32 image; a null image for a name that was never registered.
QImage LoadBitmapResource(std::string_view name);
