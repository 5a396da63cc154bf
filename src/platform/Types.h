#pragma once
// Types that the events and the controls share: handlers, mouse buttons, shift states,
// alignments, accessible roles, and modal results.

#include <cstdint>
#include <functional>

class TObject;

// An optional callback bound to an object; it is called with the sender, the object that
// raises the event. An empty handler does nothing.
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// Keys and buttons held during an event.
enum TShiftStateFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
};
using TShiftState = unsigned;

// Mouse events; X and Y are relative to the control's top-left corner.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

// Key codes of the key messages: a printable key's code is its upper-case character.
inline constexpr int VK_SPACE = 0x20;

// How a control is placed in its parent's content area.
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// What assistive technology (a screen reader) is told a control is.
enum TAccessibleRole : std::uint8_t {
    arClient,       // a plain area
    arWindow,       // a form
    arPane,         // a panel holding other controls
    arStaticText,   // a text to read
    arSeparator,    // a line between texts
    arPushButton,   // a button
    arEditableText, // a field to type in
    arCheckBox,     // a switch the user turns on and off
    arIndicator,    // a lamp that shows a state the user cannot change
    arGraphic,      // a figure
    arCanvas,       // a picture the program draws
};

// Horizontal alignment of text.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// The result of a modal window.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
