#include "controls/ALed.h"

#include "LedBitmaps.h"
#include "platform/Timer.h"

namespace {

// The lamp area of every picture is lime: the placeholder that the colours replace.
constexpr TColor kLampPlaceholder = clLime;

// Paints the lamp: every lime pixel connected to (x, y) takes the colour. The white glint
// inside the lamp and the frame around it are not lime and keep their colours.
void PaintLamp(TBitmap& picture, int x, int y, TColor color)
{
    picture.Canvas().Brush.SetColor(color);
    picture.Canvas().FloodFill(x, y, kLampPlaceholder, fsSurface);
}

} // namespace

std::optional<TLEDPictureInfo> LEDPictureInfo(TLEDStyle style)
{
    switch (style) {
    case LEDSmall:
        return TLEDPictureInfo{"ALEDSM", 16, 16};
    case LEDLarge:
        return TLEDPictureInfo{"ALEDLG", 22, 22};
    case LEDSqSmall:
        return TLEDPictureInfo{"ALEDSQSM", 16, 16};
    case LEDSqLarge:
        return TLEDPictureInfo{"ALEDSQLG", 22, 22};
    case LEDVertical:
        return TLEDPictureInfo{"ALEDVT", 14, 22};
    case LEDHorizontal:
        return TLEDPictureInfo{"ALEDHZ", 22, 14};
    }
    return std::nullopt;
}

TALed::TALed(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetHeight(16);
    SetWidth(16);
    SetAccessibleRole(arIndicator);
    LoadBitmaps();
}

TALed::~TALed()
{
    StopBlinking();
    FreeBitmaps();
}

// Rebuilds both pictures from two separate loads of the style's resource and sets the
// control's size. The lamp is filled from the control's centre, which the size just set
// makes the picture's centre pixel.
void TALed::LoadBitmaps()
{
    RegisterLedBitmaps(); // the pictures are the LED's own
    FreeBitmaps();
    pictures_[kLit] = std::make_unique<TBitmap>();
    pictures_[kUnlit] = std::make_unique<TBitmap>();
    if (const auto info = LEDPictureInfo(ledStyle_)) {
        SetWidth(info->Width);
        SetHeight(info->Height);
        pictures_[kLit]->LoadFromResourceName(info->Resource);
        pictures_[kUnlit]->LoadFromResourceName(info->Resource);
    }
    PaintLamp(*pictures_[kLit], Width() / 2, Height() / 2, trueColor_);
    PaintLamp(*pictures_[kUnlit], Width() / 2, Height() / 2, falseColor_);
}

void TALed::FreeBitmaps()
{
    pictures_[kLit].reset();
    pictures_[kUnlit].reset();
}

void TALed::DrawPicture(int index)
{
    if (const TBitmap* picture = pictures_[std::size_t(index)].get())
        Canvas().StretchDraw(TRect{0, 0, Width(), Height()}, *picture);
}

void TALed::Paint() { DrawPicture(shownIndex_); }

void TALed::ShowLit()
{
    DrawPicture(kLit);
    shownIndex_ = kLit;
}

void TALed::ShowUnlit()
{
    DrawPicture(kUnlit);
    shownIndex_ = kUnlit;
}

// No timer in the design state. The timer is held before it is armed: when the system has
// no timer left, arming raises and the LED keeps a timer that does not tick.
void TALed::StartBlinking()
{
    if (blinkTimer_ || Designing())
        return;
    shownIndex_ = kLit;
    blinkTimer_ = new TTimer(this);
    blinkTimer_->SetInterval(static_cast<unsigned>(interval_));
    blinkTimer_->SetOnTimer([this](TObject* sender) { BlinkTick(sender); });
}

void TALed::StopBlinking()
{
    delete blinkTimer_;
    blinkTimer_ = nullptr;
}

void TALed::BlinkTick(TObject*)
{
    shownIndex_ = shownIndex_ == kLit ? kUnlit : kLit;
    DrawPicture(shownIndex_);
    if (OnTimer)
        OnTimer(this);
}

void TALed::SetValue(bool value)
{
    if (value == value_)
        return;
    value_ = value;
    AccessibleStateChanged();
    if (value_) {
        ShowLit();
        if (blink_)
            StartBlinking();
    } else {
        StopBlinking();
        ShowUnlit();
    }
}

void TALed::SetBlink(bool value)
{
    if (value == blink_)
        return;
    if (value_)
        ShowLit();
    else
        ShowUnlit();
    blink_ = value;
    if (blink_ && value_)
        StartBlinking();
    else
        StopBlinking();
}

void TALed::SetTrueColor(TColor value) { SetLampColor(trueColor_, value); }

void TALed::SetFalseColor(TColor value) { SetLampColor(falseColor_, value); }

// A colour change stops blinking around the rebuild, so a blinking LED restarts its phase
// at lit with a new timer.
void TALed::SetLampColor(TColor& field, TColor value)
{
    if (value == field)
        return;
    const bool blink = blink_;
    if (blink)
        SetBlink(false);
    field = value;
    LoadBitmaps();
    SetBlink(blink);
    Repaint();
}

// The timer and the phase are left alone: blinking goes on with the new pictures.
void TALed::SetLEDStyle(TLEDStyle value)
{
    if (value == ledStyle_)
        return;
    ledStyle_ = value;
    LoadBitmaps();
    Repaint();
}

void TALed::SetInterval(int value)
{
    interval_ = value;
    if (blinkTimer_)
        blinkTimer_->SetInterval(static_cast<unsigned>(interval_));
}

void TALed::CMMouseEnter(TControl* Source)
{
    TGraphicControl::CMMouseEnter(Source);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TALed::CMMouseLeave(TControl* Source)
{
    TGraphicControl::CMMouseLeave(Source);
    if (OnMouseLeave)
        OnMouseLeave(this);
}
