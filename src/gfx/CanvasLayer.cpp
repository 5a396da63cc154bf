// Drawing at a whole device-pixel ratio: the canvas's layer, and the scope that draws
// device pixels.

#include "gfx/Canvas.h"
#include "gfx/CanvasInternals.h"

#include <algorithm>
#include <cstdint>

namespace {

// v times the ratio, held in the 32-bit range.
int Scaled(int v, int ratio) { return int(std::clamp<std::int64_t>(std::int64_t(v) * ratio, INT32_MIN, INT32_MAX)); }

// Canvas pixels of an image of n device pixels at the ratio, rounded up.
int CanvasSide(int n, int ratio) { return (n + ratio - 1) / ratio; }

} // namespace

void TCanvas::SetPixelRatio(int ratio)
{
    ratio = std::max(ratio, 1);
    if (ratio == ratio_)
        return;
    ratio_ = ratio;
    BindLayer();
}

void TCanvas::BindLayer()
{
    if (!device_ || ratio_ == 1) {
        layer_.reset();
        target_ = device_;
        return;
    }
    const QSize size(CanvasSide(device_->width(), ratio_), CanvasSide(device_->height(), ratio_));
    if (!layer_ || layer_->size() != size) {
        layer_ = std::make_shared<QImage>(size, QImage::Format_ARGB32_Premultiplied);
        layer_->fill(0);
    }
    target_ = layer_.get();
}

TCanvasLayer::TCanvasLayer(TCanvas& canvas, Mode mode) : canvas_(canvas), mode_(mode)
{
    if (!canvas_.layer_)
        return;
    // A layer that no longer matches the image (the image was resized since) is made again.
    canvas_.BindLayer();
    region_ = TCanvasInternals::DeviceClip(canvas_);
    if (mode_ == Mode::Draw || region_.IsEmpty())
        return;
    // One device pixel of each block, the top-left one, stands for the block.
    QImage& layer = *canvas_.layer_;
    const QImage& device = *canvas_.device_;
    const int ratio = canvas_.ratio_;
    for (int y = region_.Top; y < region_.Bottom; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(device.constScanLine(y * ratio));
        auto* dst = reinterpret_cast<std::uint32_t*>(layer.scanLine(y));
        for (int x = region_.Left; x < region_.Right; ++x)
            dst[x] = src[x * ratio];
    }
    before_ = layer.copy();
}

TCanvasLayer::TCanvasLayer(TCanvas& canvas, std::int64_t left, std::int64_t top, std::int64_t right,
    std::int64_t bottom)
    : TCanvasLayer(canvas)
{
    if (canvas_.layer_)
        region_ = TCanvasInternals::ClipToDevice(canvas_, left, top, right, bottom);
}

void TCanvasLayer::Flush()
{
    if (!canvas_.layer_ || region_.IsEmpty())
        return;
    QImage& layer = *canvas_.layer_;
    QImage& device = *canvas_.device_;
    const int ratio = canvas_.ratio_;
    for (int y = region_.Top; y < region_.Bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(layer.scanLine(y));
        const auto* was
            = mode_ == Mode::Draw ? nullptr : reinterpret_cast<const std::uint32_t*>(before_.constScanLine(y));
        const auto written = [&](int x) { return was ? row[x] != was[x] : (row[x] >> 24) != 0; };
        for (int x = region_.Left; x < region_.Right;) {
            if (!written(x)) {
                row[x++] = 0;
                continue;
            }
            // A run of written pixels of one colour goes to the image as one span per
            // device row.
            const std::uint32_t pixel = row[x];
            int end = x + 1;
            if (mode_ != Mode::Invert)
                while (end < region_.Right && row[end] == pixel && written(end))
                    ++end;
            const int x0 = x * ratio;
            const int x1 = std::min(end * ratio, device.width());
            const int y1 = std::min(y * ratio + ratio, device.height());
            for (int dy = y * ratio; dy < y1; ++dy) {
                auto* out = reinterpret_cast<std::uint32_t*>(device.scanLine(dy));
                if (mode_ == Mode::Invert)
                    for (int dx = x0; dx < x1; ++dx)
                        out[dx] = (out[dx] ^ 0x00FFFFFFu) | 0xFF000000u;
                else
                    std::fill(out + x0, out + x1, pixel);
            }
            std::fill(row + x, row + end, 0u);
            x = end;
        }
    }
    // What a Read primitive found is on the image already; from now on the layer is empty.
    if (mode_ != Mode::Draw) {
        mode_ = Mode::Draw;
        before_ = QImage();
    }
}

TDevicePixelScope::TDevicePixelScope(TCanvas& canvas)
    : canvas_(canvas), ratio_(canvas.PixelRatio()), origin_(canvas.origin_), clip_(canvas.ClipRect())
{
    canvas_.SetPixelRatio(1);
    canvas_.SetOrigin(Scaled(origin_.X, ratio_), Scaled(origin_.Y, ratio_));
    if (clip_)
        canvas_.SetClipRect(TRect{Scaled(clip_->Left, ratio_), Scaled(clip_->Top, ratio_),
            Scaled(clip_->Right, ratio_), Scaled(clip_->Bottom, ratio_)});
}

TDevicePixelScope::~TDevicePixelScope()
{
    canvas_.SetPixelRatio(ratio_);
    canvas_.SetOrigin(origin_.X, origin_.Y);
    if (clip_)
        canvas_.SetClipRect(*clip_);
    else
        canvas_.ResetClip();
}
