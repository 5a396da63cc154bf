/*
 * Keeps a picture and its canvas in step: whatever replaces the picture then points the canvas at
 * it, or at nothing when the picture is null. Loading by name goes through one shared map from
 * upper-cased names to file locations, so a name must be registered before it is loaded.
 */
#include "gfx/Bitmap.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <cctype>
#include <map>
#include <string>

namespace {

// The image as the canvas draws on it.
QImage ToCanvasFormat(QImage image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32)
        return image;
    return image.convertToFormat(QImage::Format_RGB32);
}

// Resource names are compared without regard to case, as resource names are.
std::string Key(std::string_view name)
{
    std::string key;
    // toupper needs a value in unsigned char's range, and a plain char may be negative.
    for (const char c : name)
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::map<std::string, QString>& Registry()
{
    static std::map<std::string, QString> registry;
    return registry;
}

} // namespace

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) { canvas_.SetTarget(nullptr); }

// Defined here, where QImage is a complete type, as unique_ptr's deleter needs.
TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return image_->width(); }
int TBitmap::Height() const { return image_->height(); }
bool TBitmap::Empty() const { return image_->isNull(); }

void TBitmap::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        *image_ = QImage();
    } else {
        *image_ = QImage(width, height, QImage::Format_RGB32);
        // A new QImage's pixels are uninitialised until filled.
        image_->fill(0xFF000000u);
    }
    canvas_.SetTarget(image_->isNull() ? nullptr : image_.get());
}

bool TBitmap::LoadFromResourceName(std::string_view name)
{
    // A failed lookup gives a null image, which still replaces the old picture and detaches the
    // canvas.
    SetImage(LoadBitmapResource(name));
    return !Empty();
}

void TBitmap::SetImage(QImage image)
{
    *image_ = ToCanvasFormat(std::move(image));
    canvas_.SetTarget(image_->isNull() ? nullptr : image_.get());
}

void RegisterBitmapResource(std::string_view name, std::string_view location)
{
    Registry()[Key(name)] = QString::fromUtf8(location.data(), static_cast<qsizetype>(location.size()));
}

QImage LoadBitmapResource(std::string_view name)
{
    const auto& registry = Registry();
    const auto it = registry.find(Key(name));
    // A registered location whose file does not exist counts as an unknown name.
    if (it == registry.end() || !QFile::exists(it->second))
        return QImage();
    QImage image(it->second, "BMP");
    return ToCanvasFormat(std::move(image));
}
