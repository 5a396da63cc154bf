#pragma once
// What a canvas drew, primitive by primitive, so that the same picture can be written as a
// vector file: filled rectangles (a single pixel among them), lines, and texts with their
// font, colour and place. A canvas with a recording set (TCanvas::SetRecording) draws its
// pixels as always and describes each primitive here as well, in the image's pixels (the
// canvas's origin added, a canvas at pixel ratio 1), clipped as the primitive was.
//
// The description follows the pixels: a rectangle covers exactly the pixels it filled; a
// line runs through the centres of its end pixels (x + 0.5, y + 0.5), which every pixel it
// lit lies within half a pixel of; a text stands at the left end of its baseline, where its
// glyphs were drawn. Consecutive primitives of one colour and look are kept together, as one
// group, so that a trace of thousands of steps is one path.

#include "gfx/Canvas.h"
#include "gfx/Color.h"
#include "gfx/Rect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One run of text as the canvas drew it.
struct TRecordedText {
    std::string Text;   // UTF-8
    double X = 0;       // the left end of the baseline
    double Baseline = 0;
    std::string Family; // the installed family whose glyphs were drawn
    int PixelSize = 11; // the em size in pixels
    bool Bold = false;
    bool Italic = false;
};

class TCanvasRecording {
public:
    enum class Kind : std::uint8_t { Fill, Stroke, Text };
    struct Point {
        double X, Y;
        friend bool operator==(const Point&, const Point&) = default;
    };
    struct Group {
        Kind What = Kind::Fill;
        TColor Color = clBlack; // an ordinary colour, 0x00BBGGRR
        // Where the group's drawing is cut off; none where nothing is cut but at the picture's
        // edges. Fills are recorded clipped already and never carry one.
        std::optional<TRect> Clip;
        // Fill: the rectangles filled, none of them empty.
        std::vector<TRect> Rects;
        // Stroke: chains of lines through the points, each ending before the index in Ends
        // (ascending, the last one the number of points), in a pen of Width and Style.
        std::vector<Point> Points;
        std::vector<std::size_t> Ends;
        int Width = 1;
        TPenStyle Style = psSolid;
        // Text: one run.
        TRecordedText Text;
    };

    TCanvasRecording(int width, int height) : width_(width), height_(height) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<Group>& Groups() const { return groups_; }
    // What the canvas drew that the recording cannot describe (a flood fill, a copied bitmap,
    // a focus rectangle, a hatched brush), named; empty when every primitive is described.
    const std::string& Missing() const { return missing_; }

    // For the canvas: a rectangle it filled, in image pixels, clipped already.
    void Fill(const TRect& rect, TColor color);
    // A line it drew from (x0, y0) toward (x1, y1) in image pixels with the pen, cut off at
    // the clip (image pixels): it joins the chain that ended where it starts.
    void Segment(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, const TPen& pen,
        const TRect& clip);
    // A run of text it drew, cut off at the clip (image pixels); `extent` is the box that
    // its line of text takes, which where it lies inside the clip needs no clip at all.
    void Text(TRecordedText text, TColor color, const TRect& clip, const TRect& extent);
    void Unsupported(std::string_view what);

private:
    Group& Open(Kind kind, TColor color, const std::optional<TRect>& clip, const TPen* pen);

    int width_, height_;
    std::vector<Group> groups_;
    std::string missing_;
    // Where the last chain ended, when the next segment from there may go on with it.
    bool chainOpen_ = false;
    Point chainEnd_{0, 0};
};

// For the writers: the rectangles and the chains of a stroke group, with each chain of one
// axis-aligned step of a one-pixel solid pen given as the rectangle of the pixels it lit
// (its end pixel left out, as the canvas draws it), so that those lines come out exact.
struct TStrokeParts {
    std::vector<TRect> Rects;
    std::vector<TCanvasRecording::Point> Points;
    std::vector<std::size_t> Ends;
};
TStrokeParts SplitStroke(const TCanvasRecording::Group& group);
