#pragma once
// TCustomLabel / TLabel: a window-less control that shows a text.
//
// The default paint fills the control with Color unless Transparent is set, then draws the
// caption with DoDrawText: aligned by Alignment, tabs expanded to the standard tab stops,
// broken at word breaks when WordWrap is set, an ampersand underlining the next character
// unless ShowAccelChar is off. A disabled label draws its text engraved. With AutoSize the
// label takes the size of its text (measured with DT_CALCRECT) whenever the caption, the
// font or the wrapping changes; a right-justified label keeps its right edge.
//
// Defaults: 65 x 17, AutoSize on, ShowAccelChar on, Transparent off, left-justified, colour
// and font from the parent.

#include "platform/GraphicControl.h"

#include <string>

class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* AOwner);
    ~TCustomLabel() override;

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

    void Loaded() override;

protected:
    // The text the label shows (the caption).
    virtual std::string GetLabelText() const;
    // Draws the label text in the rectangle with the DT_ flags (with DT_CALCRECT: measures
    // it into the rectangle instead).
    virtual void DoDrawText(TRect& rect, unsigned flags);
    // Sizes the control to its text when AutoSize is on.
    virtual void AdjustBounds();

    void Paint() override;
    void CMFontChanged() override;
    void CMTextChanged() override;

private:
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    bool transparent_ = false;
    bool showAccelChar_ = true;
    bool wordWrap_ = false;
};

class TLabel : public TCustomLabel {
public:
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};
