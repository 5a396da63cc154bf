#include "gfx/Bitmap.h"

#include "LedBitmaps.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cctype>

namespace {

// The image as the canvas draws on it.
QImage ToCanvasFormat(QImage image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TBitmap::TBitmap() { canvas_.SetTarget(nullptr); }

void TBitmap::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        image_ = QImage();
    } else {
        image_ = QImage(width, height, QImage::Format_RGB32);
        image_.fill(0xFF000000u);
    }
    canvas_.SetTarget(image_.isNull() ? nullptr : &image_);
}

void TBitmap::SetImage(QImage image)
{
    image_ = ToCanvasFormat(std::move(image));
    canvas_.SetTarget(image_.isNull() ? nullptr : &image_);
}

QImage LoadBitmapResource(std::string_view name)
{
    RegisterLedBitmaps();
    // Resource names are looked up without regard to case, as resource names are; only
    // letters and digits can name one, so no name reaches outside the pictures' folder.
    if (name.empty())
        return QImage();
    QByteArray upper;
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return QImage();
        upper.append(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    const QString path = QStringLiteral(":/leds/") + QString::fromLatin1(upper) + QStringLiteral(".bmp");
    if (!QFile::exists(path))
        return QImage();
    QImage image(path, "BMP");
    return ToCanvasFormat(std::move(image));
}
