#pragma once
// The lab window, "Corvelle Lab", as the main window sees it: plain values only, no toolkit
// type, so that the main window's side stays free of the toolkit.
//
// The lab follows a host (the main window): it draws the host's SignalParameters through
// its own settings, redraws when the host says that they changed, opens beside the host's
// frame, hands its faults to the host to report as the host reports its own, and can set
// the host's fields as if typed and entered.

#include "dsp/Sound.h"
#include "gfx/Rect.h"
#include "model/Setup.h"
#include "model/SignalParameters.h"
#include "platform_base/Exceptions.h"

#include <memory>
#include <optional>
#include <string>

// The texts of the main window's seven fields and its four display switches; each one given
// replaces that field's text or sets that switch.
struct LabFieldTexts {
    std::optional<std::string> SampleRate;
    std::optional<std::string> SignalFrequency;
    std::optional<std::string> SignalAmplitude;
    std::optional<std::string> SignalPhase;
    std::optional<std::string> ViewportCycles;
    std::optional<std::string> ViewportBits;
    std::optional<std::string> ViewportAmplitudeZoom;
    std::optional<bool> Input;
    std::optional<bool> Digital;
    std::optional<bool> Output;
    std::optional<bool> Difference;
};

class LabHost {
public:
    virtual ~LabHost() = default;
    // The numbers that the main window last read from its fields.
    virtual const SignalParameters& Parameters() const = 0;
    // The texts of the main window's fields as they stand (typed, whether entered or not)
    // and its display switches: what a set-up keeps of it.
    virtual ParameterInputs Inputs() const = 0;
    // The main window's frame on the desktop (title bar and borders included).
    virtual TRect Frame() const = 0;
    // The main viewport's bounds, in the window's pixels: its figures are made at its size
    // unless asked otherwise.
    virtual TRect Viewport() const = 0;
    // Puts the texts given into the main window's fields (and sets the switches given) and
    // does what Enter there does:
    // the fields are read, the viewport redrawn and the lab told (a fault reported).
    virtual void EnterFields(const LabFieldTexts& texts) = 0;
    // Reports a fault of the lab's own work in the standard exception dialog, one at a time
    // with the main window's; and a message in a box of the program's.
    virtual void ReportFault(const Exception& fault) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
};

class LabWindow;

class Lab {
public:
    // The window is made hidden; the host outlives the lab.
    explicit Lab(LabHost& host);
    ~Lab();
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    // Shows the lab beside the main window, or where it was last when that is still on a
    // screen, with the host's numbers as they are; or brings it to the front.
    void Open();
    bool IsOpen() const;
    // The host's numbers changed (Recalculate, Enter, a display switch, a resize):
    // usersAction is false for a resize. An open lab redraws from them.
    void HostRecalculated(bool usersAction);
    // Plays the input, the output or the error without end (a switch while one plays), or
    // stops with none, as the lab's keys Ctrl+1, Ctrl+2, Ctrl+3 and Ctrl+0 do; open or not.
    void Play(std::optional<dsp::SoundKind> kind);

    // A set-up that the host has entered into its own fields: the lab takes its settings, as
    // one step of its undo stack, and shows an experiment's question (see LabExperiments.h).
    void TakeSetup(const Setup& setup);
    // The dialog that exports a figure, with the main viewport chosen (the main window's
    // context menu); it opens whether or not the lab is open.
    void ExportViewportFigure();

    // The window itself, for the toolkit's side (tests).
    LabWindow* Window() const { return window_.get(); }

private:
    std::unique_ptr<LabWindow> window_;
};
