/*
 * Turns a TFont into a QFont in two steps: the face name is mapped to a family, then height and
 * styles are applied to a base font of that family. Positive heights need the family's own
 * metrics, which are measured once and kept in a static cache for later calls.
 */
#include "gfx/FontMapping.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// Folds only A to Z, so the result does not depend on the locale; bytes of non-ASCII UTF-8 must
// match exactly.
bool SameName(std::string_view a, std::string_view b)
{
    // The loop indexes b by a's length, so unequal lengths must be ruled out first.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

QFont BaseFont(const QString& family)
{
    QFont f(family);
    // Grayscale antialiasing: edge pixels take shades between the ink and what lies below.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    return f;
}

// Em size per pixel of cell height for a family, from its metrics at a large size.
double EmPerCellPixel(const QString& family)
{
    // Keyed by the mapped family, so "Arial" and "Helvetica" share one entry.
    static QHash<QString, double> cache;
    const auto it = cache.constFind(family);
    if (it != cache.constEnd())
        return it.value();
    QFont f = BaseFont(family);
    // A large size keeps rounding in the metrics small against the ratio. A cell of 1250 pixels
    // here gives 0.8, so a Height of 20 becomes 16 em pixels.
    f.setPixelSize(1000);
    const QFontMetricsF metrics(f);
    const double cell = metrics.ascent() + metrics.descent();
    const double ratio = cell > 0 ? 1000.0 / cell : 1.0;
    cache.insert(family, ratio);
    return ratio;
}

} // namespace

QString MapFontFamily(std::string_view faceName)
{
    static constexpr std::string_view kSans[] = {"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Helvetica"};
    static constexpr std::string_view kMono[] = {"Courier New", "Courier"};
    static constexpr std::string_view kSerif[] = {"Times New Roman", "Times"};
    for (const auto name : kSans)
        if (SameName(faceName, name))
            return QStringLiteral("Liberation Sans");
    for (const auto name : kMono)
        if (SameName(faceName, name))
            return QStringLiteral("Liberation Mono");
    for (const auto name : kSerif)
        if (SameName(faceName, name))
            return QStringLiteral("Liberation Serif");
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(faceName.data(), qsizetype(faceName.size()));
}

QFont ToQFont(const TFont& font)
{
    const QString family = MapFontFamily(font.Name);
    QFont f = BaseFont(family);
    if (family == QLatin1String("Liberation Mono"))
        f.setStyleHint(QFont::Monospace, f.styleStrategy());
    else if (family == QLatin1String("Liberation Serif"))
        f.setStyleHint(QFont::Serif, f.styleStrategy());
    else
        f.setStyleHint(QFont::SansSerif, f.styleStrategy());
    // Sizes beyond any screen are held at a bound that keeps the arithmetic in range.
    constexpr int kMaxPixels = 32767;
    int pixels = 11;
    // The bound is tested before negating, since -INT_MIN would overflow an int.
    if (font.Height < 0)
        pixels = font.Height < -kMaxPixels ? kMaxPixels : -font.Height;
    else if (font.Height > 0)
        pixels = int(std::lround(std::min(font.Height, kMaxPixels) * EmPerCellPixel(family)));
    // Qt needs a pixel size above 0, and a small cell height may round to 0; a ratio above 1 may
    // also pass the upper bound.
    f.setPixelSize(std::clamp(pixels, 1, kMaxPixels));
    f.setBold((font.Style & fsBold) != 0);
    f.setItalic((font.Style & fsItalic) != 0);
    f.setUnderline((font.Style & fsUnderline) != 0);
    f.setStrikeOut((font.Style & fsStrikeOut) != 0);
    return f;
}
