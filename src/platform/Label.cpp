/*
 * Shows a text on the parent's window and, with AutoSize, fits its bounds to that text. Setters
 * and change handlers that affect the size lead to AdjustBounds, which measures without drawing;
 * Paint fills the background and leaves the text to DoDrawText. Both take the text from
 * GetLabelText, so an override changes the drawing and the size together.
 */
#include "platform/Label.h"

#include "platform/StylePainter.h"

#include <limits>

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
    SetAccessibleRole(arStaticText);
}

TCustomLabel::~TCustomLabel() = default;

void TCustomLabel::SetAlignment(TAlignment value)
{
    if (value == alignment_)
        return;
    alignment_ = value;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    AdjustBounds();
}

void TCustomLabel::SetTransparent(bool value)
{
    if (value == transparent_)
        return;
    transparent_ = value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value)
{
    if (value == showAccelChar_)
        return;
    showAccelChar_ = value;
    // Repainted in any case, as the new size may equal the old one.
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool value)
{
    if (value == wordWrap_)
        return;
    wordWrap_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::Loaded()
{
    TGraphicControl::Loaded();
    AdjustBounds();
}

std::string TCustomLabel::GetLabelText() const { return Caption(); }

void TCustomLabel::DoDrawText(TRect& rect, unsigned flags)
{
    std::string text = GetLabelText();
    // An empty text still measures one line high.
    if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&")))
        text += ' ';
    if (!showAccelChar_)
        flags |= DT_NOPREFIX;
    TCanvas& canvas = Canvas();
    canvas.Font = Font();
    // Measuring draws nothing, so a disabled label measures as an enabled one.
    if (!Enabled() && !(flags & DT_CALCRECT))
        DrawEngravedText(canvas, text, rect, flags);
    else
        canvas.DrawText(text, rect, flags);
}

void TCustomLabel::Paint()
{
    TCanvas& canvas = Canvas();
    if (!transparent_) {
        canvas.Brush.SetColor(Color());
        canvas.Brush.SetStyle(bsSolid);
        canvas.FillRect(ClientRect());
    }
    // A clear brush keeps the text from painting a background behind itself.
    canvas.Brush.SetStyle(bsClear);
    TRect rect = ClientRect();
    const unsigned flags = DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u) | AlignmentTextFlag(alignment_);
    DoDrawText(rect, flags);
}

// DoDrawText is not used here because its Canvas call throws without a parent. The padding and the
// flags that affect size therefore have to agree with those used there and in Paint.
void TCustomLabel::AdjustBounds()
{
    if (!autoSize_ || Destroying())
        return;
    // Measured on a canvas of its own: a label sizes itself also before it has a parent.
    TCanvas measure;
    measure.Font = Font();
    std::string text = GetLabelText();
    if (text.empty() || (showAccelChar_ && text == "&"))
        text += ' ';
    // Wrapped text is measured within the current width. Unwrapped text gets half the integer
    // range, which leaves room for sums on the coordinates.
    TRect rect{0, 0, wordWrap_ ? Width() : std::numeric_limits<int>::max() / 2, 0};
    const unsigned flags = DT_CALCRECT | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0u)
        | (showAccelChar_ ? 0u : DT_NOPREFIX);
    measure.DrawText(text, rect, flags);
    int left = Left();
    // Keeps the right edge: at left 100 and width 65, a text 40 wide moves left to 125, and the
    // edge stays at 165.
    if (alignment_ == taRightJustify)
        left = Left() + Width() - rect.Right;
    SetBounds(left, Top(), rect.Right, rect.Bottom);
}

void TCustomLabel::CMFontChanged()
{
    TGraphicControl::CMFontChanged();
    AdjustBounds();
}

void TCustomLabel::CMTextChanged()
{
    TGraphicControl::CMTextChanged();
    AdjustBounds();
}
