#pragma once
// Pictures in letters for the controls' pixel tests: one letter a pixel, each letter a colour.

#include "gfx/Canvas.h"

#include <QImage>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using TArt = std::vector<std::string>;
using TLetters = std::map<char, TColor>;

inline QImage ImageFromArt(const TArt& art, const TLetters& letters)
{
    const int h = int(art.size());
    const int w = h ? int(art[0].size()) : 0;
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, ColorToPixel(letters.at(art[y][x])));
    return image;
}

// The image in letters, '?' for a colour that has none; rows joined by newlines, so that a
// failed comparison prints both pictures.
inline std::string ArtFromImage(const QImage& image, const TLetters& letters, const TRect* region = nullptr)
{
    const TRect r = region ? *region : TRect{0, 0, image.width(), image.height()};
    std::string out;
    for (int y = r.Top; y < r.Bottom; ++y) {
        out += '\n';
        for (int x = r.Left; x < r.Right; ++x) {
            const TColor c = PixelToColor(image.pixel(x, y));
            char letter = '?';
            for (const auto& [l, color] : letters)
                if (ColorToRGB(color) == c) {
                    letter = l;
                    break;
                }
            out += letter;
        }
    }
    return out;
}

inline std::string JoinArt(const TArt& art)
{
    std::string out;
    for (const auto& row : art)
        out += '\n' + row;
    return out;
}

// Where two images of the same size first differ inside a region, or "" when they agree.
// With a tolerance, channels that differ by at most that much count as equal.
inline std::string FirstDifference(const QImage& actual, const QImage& expected, const TRect& region,
    int tolerance = 0)
{
    if (actual.size() != expected.size())
        return "sizes differ";
    const auto differs = [tolerance](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
            || std::abs(qBlue(a) - qBlue(b)) > tolerance;
    };
    for (int y = region.Top; y < region.Bottom; ++y)
        for (int x = region.Left; x < region.Right; ++x)
            if (differs(actual.pixel(x, y), expected.pixel(x, y))) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "(%d, %d): actual %06X, expected %06X", x, y,
                    actual.pixel(x, y) & 0xFFFFFF, expected.pixel(x, y) & 0xFFFFFF);
                return buf;
            }
    return "";
}

// How many pixels of a region have the colour.
inline int CountColor(const QImage& image, TColor color, const TRect& region)
{
    const std::uint32_t want = ColorToPixel(color) & 0xFFFFFF;
    int n = 0;
    for (int y = region.Top; y < region.Bottom; ++y)
        for (int x = region.Left; x < region.Right; ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == want;
    return n;
}

// The smallest rectangle holding every pixel of the region that the test calls ink (empty
// when none).
template <class IsInk>
TRect InkBoundsWhere(const QImage& image, const TRect& region, IsInk isInk)
{
    TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = region.Top; y < region.Bottom; ++y)
        for (int x = region.Left; x < region.Right; ++x)
            if (isInk(image.pixel(x, y))) {
                b.Left = std::min(b.Left, x);
                b.Top = std::min(b.Top, y);
                b.Right = std::max(b.Right, x + 1);
                b.Bottom = std::max(b.Bottom, y + 1);
            }
    return b.IsEmpty() ? TRect{} : b;
}

// The smallest rectangle holding every pixel of the colour in the region (empty when none).
inline TRect InkBounds(const QImage& image, TColor color, const TRect& region)
{
    const std::uint32_t want = ColorToPixel(color) & 0xFFFFFF;
    TRect b{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = region.Top; y < region.Bottom; ++y)
        for (int x = region.Left; x < region.Right; ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == want) {
                b.Left = std::min(b.Left, x);
                b.Top = std::min(b.Top, y);
                b.Right = std::max(b.Right, x + 1);
                b.Bottom = std::max(b.Bottom, y + 1);
            }
    return b.IsEmpty() ? TRect{} : b;
}
