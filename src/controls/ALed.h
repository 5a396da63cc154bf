#pragma once
// TALed: a lamp without a window of its own. The lamp area of the style's picture shows in
// TrueColor while Value is true and in FalseColor while it is false; a lit lamp with Blink on
// swaps its lit and unlit picture every Interval milliseconds. Each style has its own picture
// and sets the control's size. The LED never changes its own Value: a click only raises
// OnClick. Assistive technology sees it as an indicator, on while Value is true; a window
// makes the lamps that the user switches check boxes.

#include "gfx/Bitmap.h"
#include "platform/GraphicControl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class TTimer;

enum TLEDStyle : std::uint8_t { LEDSmall, LEDLarge, LEDSqSmall, LEDSqLarge, LEDVertical, LEDHorizontal };

// A style's picture resource and the size of picture and control; none for a value outside
// the six styles.
struct TLEDPictureInfo {
    std::string_view Resource;
    int Width;
    int Height;
};
std::optional<TLEDPictureInfo> LEDPictureInfo(TLEDStyle style);

class TALed : public TGraphicControl {
public:
    explicit TALed(TComponent* AOwner);
    ~TALed() override;

    // The published properties, in the order a window description applies them. Every
    // write but Interval's does nothing when the value is unchanged.
    TColor TrueColor() const { return trueColor_; }
    void SetTrueColor(TColor value);
    TColor FalseColor() const { return falseColor_; }
    void SetFalseColor(TColor value);
    bool Blink() const { return blink_; }
    void SetBlink(bool value);
    bool Value() const { return value_; }
    void SetValue(bool value);
    // Stored also when unchanged, and handed to a running blink timer; never validated.
    int Interval() const { return interval_; }
    void SetInterval(int value);
    TLEDStyle LEDStyle() const { return ledStyle_; }
    void SetLEDStyle(TLEDStyle value);

    // A lamp is on while Value is true.
    bool AccessibleChecked() const override { return value_; }

    // At each blink step, after the new phase has been drawn.
    TNotifyEvent OnTimer;
    // The pointer entered or left the LED, after the parent has been told.
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // Diagnostics: the blink timer while the LED blinks (else null), and which picture is on
    // show (0 lit, 1 unlit).
    TTimer* BlinkTimer() const { return blinkTimer_; }
    int ShownIndex() const { return shownIndex_; }

protected:
    void Paint() override;
    void CMMouseEnter(TControl* Source) override;
    void CMMouseLeave(TControl* Source) override;

private:
    enum : int { kLit = 0, kUnlit = 1 };

    // Stores a new lit or unlit colour (trueColor_ or falseColor_) and rebuilds the pictures.
    void SetLampColor(TColor& field, TColor value);
    void LoadBitmaps();
    void FreeBitmaps();
    void ShowLit();
    void ShowUnlit();
    void StartBlinking();
    void StopBlinking();
    void BlinkTick(TObject* Sender);
    // An opaque copy of the picture over the control's rectangle, at once.
    void DrawPicture(int index);

    std::array<std::unique_ptr<TBitmap>, 2> pictures_; // lit, unlit
    TTimer* blinkTimer_ = nullptr;                     // owned by the LED
    TColor trueColor_ = clLime;
    TColor falseColor_ = clSilver;
    bool blink_ = true;
    TLEDStyle ledStyle_ = LEDSmall;
    int interval_ = 1000;
    bool value_ = false;
    std::uint8_t shownIndex_ = kUnlit;
};
