#include "app/LabForm.h"

#include "app/AliasForm.h"
#include "dsp/AnalogFilter.h"
#include "model/LabSpectrum.h"
#include "model/NumberText.h"
#include "controls/ALed.h"
#include "controls/Button3D.h"
#include "gfx/Canvas.h"
#include "platform/Application.h"
#include "platform/Edit.h"
#include "platform/FileDialog.h"
#include "platform_base/FileWrite.h"
#include "platform/Label.h"
#include "platform/PaintBox.h"
#include "platform/Panel.h"
#include "platform/PopupMenu.h"
#include "platform/Shortcut.h"
#include "platform/SoundOutput.h"
#include "platform/Timer.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>
#include <charconv>
#include <optional>
#include <system_error>
#include <cmath>
#include <cstdint>

TLabForm* LabForm = nullptr;

// The lab's sound as the device's worker makes it: the model's blocks, checked and clipped
// there, with the count of the clipped samples and the fault that ended it, if one did.
struct TLabForm::PlayedSound : TSoundSource {
    explicit PlayedSound(std::unique_ptr<dsp::SoundMaker> maker) : Maker(std::move(maker)) {}

    std::size_t Frames() const override { return Maker->Frames(); }
    std::size_t Next(double* out, std::size_t count) override
    {
        try {
            const std::size_t n = Maker->Next(out, count);
            CheckLabSoundBlock(out, n);
            const std::size_t clipped = dsp::ClipToFullScale(out, n);
            const std::lock_guard<std::mutex> lock(Mutex);
            Clipped += clipped;
            Made += n;
            return n;
        } catch (const Exception&) {
            const std::lock_guard<std::mutex> lock(Mutex);
            Fault = std::current_exception();
            return 0;
        }
    }
    // "12 of 96000 samples clipped at full scale." once every sample is made and any clipped.
    std::string ClippedText()
    {
        const std::lock_guard<std::mutex> lock(Mutex);
        if (Made != Maker->Frames())
            return "";
        return ::ClippedText(Clipped, Made);
    }
    std::exception_ptr TakeFault()
    {
        const std::lock_guard<std::mutex> lock(Mutex);
        return std::exchange(Fault, nullptr);
    }

    std::unique_ptr<dsp::SoundMaker> Maker;
    std::mutex Mutex;
    std::size_t Clipped = 0, Made = 0;
    std::exception_ptr Fault;
};

namespace {

const char* KindName(dsp::SoundKind kind)
{
    switch (kind) {
    case dsp::SoundKind::Input:
        return "input";
    case dsp::SoundKind::Output:
        return "output";
    case dsp::SoundKind::Error:
        return "error";
    }
    return "";
}

// A number as the status line shows it, the same under every locale.
std::string Number(double value)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, ec == std::errc() ? end : text);
}

// A sentence for the status line from one that may end in a full stop, or not.
std::string Sentence(std::string text)
{
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

// A value as its field shows it: the shortest text that reads back as the same number,
// without an exponent unless the number is very large or very small.
std::string FieldText(double value)
{
    value += 0.0; // no "-0"
    const double a = std::fabs(value);
    const bool plain = a == 0.0 || (a >= 1e-6 && a < 1e16);
    char text[400];
    const auto [end, ec] = plain ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                                 : std::to_chars(text, text + sizeof text, value);
    return std::string(text, ec == std::errc() ? end : text);
}

// Reads the lab's fields by LabTextToNumber's grammar. A number out of range is brought to
// the nearest one allowed, and its field then shows it; text that is not a number keeps
// the value before, which its field shows again, and the status line is told.
class FieldReader {
public:
    double Number(TEdit* field, double previous, double low, double high, bool whole)
    {
        const std::optional<double> typed = LabTextToNumber(field->Text());
        if (!typed) {
            Keep(field, FieldText(previous), FieldText(previous), "is not a number");
            return previous;
        }
        double value = std::clamp(*typed, low, high);
        if (whole)
            value = std::round(value);
        if (value != *typed)
            field->SetText(FieldText(value));
        return value;
    }

    // A frequency above 0 and up to most; none, the default, for an empty field.
    std::optional<double> Frequency(
        TEdit* field, const std::optional<double>& previous, double most, const std::string& defaultName)
    {
        if (IsBlank(field->Text())) {
            field->SetText("");
            return std::nullopt;
        }
        const std::optional<double> typed = LabTextToNumber(field->Text());
        if (!typed || !(*typed > 0.0)) {
            Keep(field, previous ? FieldText(*previous) : "", previous ? FieldText(*previous) : defaultName,
                typed ? "is not a frequency above 0 Hz" : "is not a number");
            return previous;
        }
        const double value = std::min(*typed, most);
        if (value != *typed)
            field->SetText(FieldText(value));
        return value;
    }

    // A whole number from 0 to 2^64 - 1, read exactly, shown as the digits of the number used.
    std::uint64_t Whole(TEdit* field, std::uint64_t previous)
    {
        const std::optional<std::uint64_t> typed = LabTextToWhole(field->Text());
        const std::uint64_t value = typed ? *typed : previous;
        if (!typed)
            Keep(field, std::to_string(previous), std::to_string(previous), "is not a number");
        else if (field->Text() != std::to_string(value))
            field->SetText(std::to_string(value));
        return value;
    }

    // What the status line says of the fields read, or empty when every one held a number.
    const std::string& Complaints() const { return complaints_; }

private:
    static bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\n\v\f\r") == std::string::npos; }

    void Keep(TEdit* field, const std::string& fieldText, const std::string& keptName, const char* why)
    {
        std::string text = field->Text();
        if (text.size() > kQuotedLength)
            text = text.substr(0, kQuotedLength) + "...";
        std::string complaint = field->AccessibleName() + ": ";
        complaint += IsBlank(text) ? std::string("nothing given") : "\"" + text + "\" " + why;
        complaint += "; kept " + keptName + ".";
        complaints_ += (complaints_.empty() ? "" : " ") + complaint;
        field->SetText(fieldText);
    }

    static constexpr std::size_t kQuotedLength = 24; // of a text quoted, so that the line stays one
    std::string complaints_;
};

} // namespace

TLabForm::TLabForm(TComponent* AOwner) : TForm(AOwner)
{
    params_ = &ownParams_;
    CreateControls();
    soundTimer_ = new TTimer(this);
    soundTimer_->SetEnabled(false);
    soundTimer_->SetInterval(static_cast<int>(kSoundPoll.count()));
    soundTimer_->SetOnTimer([this](TObject* Sender) { CheckSound(Sender); });
    ShowReconstruction();
    ShowQuantiser();
    ShowDevice(Sound->Available());
}

TLabForm::~TLabForm()
{
    // A sound still being made is waited for: its work holds only its own copies.
    job_.reset();
    // The main window outlives the lab when the program ends (the newest window goes first).
    if (main_ && AliasForm == main_)
        main_->OnRecalculated = nullptr;
    if (LabForm == this)
        LabForm = nullptr;
}

void TLabForm::Follow(TAliasForm* main)
{
    main_ = main;
    params_ = &main->SignalParameters;
    main->OnRecalculated = [this](bool usersAction) { Recalculated(usersAction); };

    // The shortcut and the menu belong to the lab, and go with it.
    auto* key = new TShortCut(this, main, "F2");
    key->SetName("ShortCutLab");
    key->OnExecute = [this](TObject* Sender) { ShowLab(Sender); };
    // The title and the parameter panel, with the fields and switches in them (a field's menu
    // holds its edit commands first); not the viewport, where every button measures.
    auto* menu = new TPopupMenu(this);
    menu->SetName("PopupMenuLab");
    menu->Add("Corvelle Lab", [this](TObject* Sender) { ShowLab(Sender); }, "F2");
    menu->AttachTo(main->Panel2);
    menu->AttachTo(main->Panel1);
}

void TLabForm::ShowLab(TObject* /*Sender*/)
{
    const bool wasShown = Visible();
    Show();
    if (!wasShown) {
        // Each opening starts with the status of now, not what the last one said.
        SetStatus("");
        ShowDevice(Sound->Available());
        Refresh(Cause::MainWindow);
    }
}

void TLabForm::Recalculated(bool /*usersAction*/)
{
    if (Visible())
        Refresh(Cause::MainWindow);
}

void TLabForm::Refresh(Cause cause)
{
    // A new sample rate may bring the cutoff and the limit down, which their fields then show.
    if (BoundLabSettings(Settings, *params_)) {
        if (Settings.CutoffHz)
            EditCutoff->SetText(FieldText(*Settings.CutoffHz));
        if (Settings.SpectrumLimitHz)
            EditLimit->SetText(FieldText(*Settings.SpectrumLimitHz));
    }
    if (cause == Cause::Lab) {
        followed_.reset();
        fault_.Arm();
    } else {
        followed_ = Key{*params_, Settings};
    }
    // Numbers that the lab cannot show leave its views empty (see the paints), and it says why.
    if (const std::string why = LabNumbersProblem(*params_); !why.empty())
        ShowNumbersFault(why);
    else
        ShowReadouts();
    PaintBoxLab->Invalidate();
    PaintBoxSpectrum->Invalidate();
}

template <class Work>
void TLabForm::RunReported(Work&& work)
{
    const Key key{*params_, Settings};
    if (followed_ && *followed_ == key) {
        try {
            work();
        } catch (const Exception& E) {
            ShowNumbersFault(E.Message());
        }
        return;
    }
    fault_.Run(key, work, true);
}

void TLabForm::ShowNumbersFault(const std::string& message)
{
    for (TLabel* value : ReadoutValues)
        value->SetCaption("");
    ValueNoise->SetCaption("");
    SetStatus("The main window's numbers cannot be shown here: " + Sentence(message));
    statusTellsFault_ = true;
}

void TLabForm::ShowReadouts()
{
    RunReported(
        [this] {
            const LabReadoutTexts texts = FormatLabReadouts(MeasureLab(*params_, Settings));
            // The error's captions say what its figures are taken over, where not the span.
            const std::string over = texts.ErrorOver.empty() ? "" : ", " + texts.ErrorOver;
            for (std::size_t i = 0; i < kLabReadoutCount; ++i) {
                const LabReadoutRow& row = kLabReadoutRows[i];
                if (row.SaysOver)
                    ReadoutLabels[i]->SetCaption(std::string(row.Caption) + over + ":");
                ReadoutValues[i]->SetCaption(texts.*row.Text);
            }
            const double cutoff = dsp::EffectiveCutoffHz(LabReconstruction(Settings), params_->SampleRate);
            std::string window = "Sinc window: " + texts.SincWindow + "     Filter cutoff: " + Number(cutoff) + " Hz";
            if (const std::string note = LabShapingNote(*params_, Settings); !note.empty())
                window = "Sinc: " + texts.SincWindow + "   Cutoff: " + Number(cutoff) + " Hz   " + note; // to fit
            LabelWindow->SetCaption(window);
            const LabNoiseFigures noise = MeasureLabNoise(*params_, Settings);
            std::string text = FormatMeasuredSnr(noise.SnrMeasuredDb) + ", theory " + FormatSnr(noise.SqnrTheoryDb);
            if (noise.AliasHz)
                text += "; " + FormatAlias(noise.AliasHz);
            ValueNoise->SetCaption(text);
            // The numbers are good again.
            if (statusTellsFault_)
                SetStatus("");
        });
}

bool TLabForm::PaintNothing(TPaintBox* view)
{
    if (LabNumbersProblem(*params_).empty())
        return false;
    TCanvas& canvas = view->Canvas();
    const TDevicePixelScope device(canvas);
    PaintLabEmpty(canvas, view->Width() * device.Ratio(), view->Height() * device.Ratio());
    return true;
}

// A fault leaves on the view what was drawn before it, and is reported after the paint.
// Both views are worked out for the screen's device pixels, as the main viewport is: on a
// 2x screen at twice the size, their traces as thin as at 1x and their text as large.
void TLabForm::PaintBoxLabPaint(TObject* /*Sender*/)
{
    if (PaintNothing(PaintBoxLab))
        return;
    RunReported([this] {
        TCanvas& canvas = PaintBoxLab->Canvas();
        const TDevicePixelScope device(canvas);
        const int ratio = device.Ratio();
        PaintLabView(canvas, PaintBoxLab->Width() * ratio, PaintBoxLab->Height() * ratio, *params_, Settings, ratio);
    });
}

// The spectrum shares the time view's report: the same fault in both views is one fault.
void TLabForm::PaintBoxSpectrumPaint(TObject* /*Sender*/)
{
    if (PaintNothing(PaintBoxSpectrum))
        return;
    RunReported([this] {
        TCanvas& canvas = PaintBoxSpectrum->Canvas();
        const TDevicePixelScope device(canvas);
        const int ratio = device.Ratio();
        PaintLabSpectrum(canvas, PaintBoxSpectrum->Width() * ratio, PaintBoxSpectrum->Height() * ratio, *params_,
            Settings, ratio);
    });
}

void TLabForm::ReadSettings()
{
    LabSettings s = Settings;
    FieldReader read;
    s.Taps = static_cast<int>(read.Number(EditTaps, s.Taps, dsp::kMinSincTaps, dsp::kMaxSincTaps, true));
    s.Order = static_cast<int>(read.Number(EditOrder, s.Order, dsp::kMinFilterOrder, dsp::kMaxFilterOrder, true));
    s.RippleDb = read.Number(EditRipple, s.RippleDb, dsp::kMinRippleDb, dsp::kMaxRippleDb, false);
    // The cutoff and the spectrum's limit go up to 100 x the sample rate; empty, they are
    // the defaults.
    const double most = LabMostHz(*params_);
    s.CutoffHz = read.Frequency(EditCutoff, s.CutoffHz, most, "half the sample rate");
    s.ErrorZoom = read.Number(EditErrorZoom, s.ErrorZoom, kMinLabErrorZoom, kMaxLabErrorZoom, false);
    s.SpectrumLimitHz = read.Frequency(EditLimit, s.SpectrumLimitHz, most, "3 x the sample rate");
    s.Seed = read.Whole(EditSeed, s.Seed);
    s.RemoveDelay = ALedRemoveDelay->Value();
    levelDb_ = read.Number(EditLevel, levelDb_, kMinLevelDb, 0.0, false);
    errorGainDb_ = read.Number(EditErrorGain, errorGainDb_, 0.0, kMaxErrorGainDb, false);
    Settings = s;
    // The status line tells what was not a number until the fields hold numbers again.
    if (!read.Complaints().empty()) {
        SetStatus(read.Complaints());
        statusTellsFields_ = true;
    } else if (statusTellsFields_) {
        SetStatus("");
    }
}

void TLabForm::Apply(TObject* /*Sender*/)
{
    ReadSettings();
    Refresh(Cause::Lab);
}

// One reconstruction at a time: the lamp clicked lights, the others go out.
void TLabForm::ChooseReconstruction(TObject* Sender)
{
    for (std::size_t i = 0; i < dsp::kReconstructionCount; ++i)
        if (ReconstructionLamps[i] == Sender)
            Settings.Reconstruction = dsp::kReconstructionRows[i].Kind;
    ShowReconstruction();
    ReadSettings();
    Refresh(Cause::Lab);
}

void TLabForm::ShowReconstruction()
{
    for (std::size_t i = 0; i < dsp::kReconstructionCount; ++i)
        ReconstructionLamps[i]->SetValue(Settings.Reconstruction == dsp::kReconstructionRows[i].Kind);
}

// The quantiser's lamps and the dither's are radio groups, the shaping and the axis switches.
void TLabForm::ChooseQuantiser(TObject* Sender)
{
    for (std::size_t i = 0; i < std::size(dsp::kQuantizerRows); ++i)
        if (QuantiserLamps[i] == Sender)
            Settings.Rounding = dsp::kQuantizerRows[i].Kind;
    ShowQuantiser();
    ReadSettings();
    Refresh(Cause::Lab);
}

void TLabForm::ChooseDither(TObject* Sender)
{
    for (std::size_t i = 0; i < std::size(dsp::kDitherRows); ++i)
        if (DitherLamps[i] == Sender)
            Settings.Dither = dsp::kDitherRows[i].Kind;
    ShowQuantiser();
    ReadSettings();
    Refresh(Cause::Lab);
}

void TLabForm::ToggleShaping(TObject* /*Sender*/)
{
    Settings.Shaping = Settings.Shaping == dsp::NoiseShaping::None ? dsp::NoiseShaping::FirstOrder : dsp::NoiseShaping::None;
    ShowQuantiser();
    ReadSettings();
    Refresh(Cause::Lab);
}

void TLabForm::ToggleLog(TObject* /*Sender*/)
{
    Settings.LogFrequency = !Settings.LogFrequency;
    ShowQuantiser();
    ReadSettings();
    Refresh(Cause::Lab);
}

void TLabForm::ShowQuantiser()
{
    for (std::size_t i = 0; i < std::size(dsp::kQuantizerRows); ++i)
        QuantiserLamps[i]->SetValue(Settings.Rounding == dsp::kQuantizerRows[i].Kind);
    for (std::size_t i = 0; i < std::size(dsp::kDitherRows); ++i)
        DitherLamps[i]->SetValue(Settings.Dither == dsp::kDitherRows[i].Kind);
    ALedShaping->SetValue(Settings.Shaping == dsp::NoiseShaping::FirstOrder);
    ALedLog->SetValue(Settings.LogFrequency);
}

void TLabForm::ToggleRemoveDelay(TObject* /*Sender*/)
{
    ALedRemoveDelay->SetValue(!ALedRemoveDelay->Value());
    ReadSettings();
    Refresh(Cause::Lab);
}

LabSoundRequest TLabForm::SoundRequest(dsp::SoundKind kind, double deviceRateHz) const
{
    LabSoundRequest request;
    request.Kind = kind;
    request.DeviceRateHz = deviceRateHz;
    request.LevelDb = levelDb_;
    request.ErrorGainDb = errorGainDb_;
    return request;
}

// Without a device the play buttons say so; a click on one still chooses the sound that
// "Save Sound..." writes.
void TLabForm::ShowDevice(bool available)
{
    deviceAvailable_ = available;
    ShowSoundButtons();
    if (!available)
        SetStatus("No audio device: nothing can be played here. Save Sound... still writes the sound to a file.");
}

void TLabForm::ShowSoundButtons()
{
    const bool available = deviceAvailable_;
    ButtonPlayInput->SetCaption(available ? "Play Input" : "Input: No Audio");
    ButtonPlayOutput->SetCaption(available ? "Play Output" : "Output: No Audio");
    ButtonPlayError->SetCaption(available ? "Play Error" : "Error: No Audio");
    ButtonSave->SetCaption("Save Sound...");
    for (TButton3D* button : {ButtonPlayInput, ButtonPlayOutput, ButtonPlayError, ButtonSave})
        button->SetEnabled(!job_);
    ButtonStop->SetEnabled(available || job_);
    if (job_)
        job_->Button->SetCaption(job_->Save ? "Saving..." : "Making...");
}

void TLabForm::PlaySound(TObject* Sender)
{
    if (job_)
        return;
    const dsp::SoundKind kind = Sender == ButtonPlayOutput ? dsp::SoundKind::Output
        : Sender == ButtonPlayError                        ? dsp::SoundKind::Error
                                                           : dsp::SoundKind::Input;
    ReadSettings();
    SaveKind = kind;
    if (const std::string why = LabNumbersProblem(*params_); !why.empty()) {
        StopSound(Sender);
        SetStatus("Not played: " + Sentence(why));
        return;
    }
    const int rate = Sound->DeviceRate();
    const bool available = rate > 0; // a rate only where there is a device: one question of the server
    ShowDevice(available);
    if (!available) {
        SetStatus(std::string("No audio device: the ") + KindName(kind)
            + " cannot be played here. Save Sound... writes it to a file.");
        return;
    }
    auto job = std::make_unique<SoundJob>();
    job->Kind = kind;
    job->Request = SoundRequest(kind, rate);
    const LabSoundAdvice advice = AdviseLabSound(*params_, job->Request);
    if (!advice.Playable) {
        StopSound(Sender);
        SetStatus(advice.Message);
        return;
    }
    job->Advice = advice.Message;
    job->Button = Sender == ButtonPlayOutput ? ButtonPlayOutput
        : Sender == ButtonPlayError          ? ButtonPlayError
                                             : ButtonPlayInput;
    StreamSound(std::move(job));
}

void TLabForm::StreamSound(std::unique_ptr<SoundJob> job)
{
    const std::string kind = KindName(job->Kind);
    const LabSoundRequest& request = job->Request;
    auto sound = std::make_shared<PlayedSound>(LabSoundMaker(*params_, Settings, request));
    const int rate = int(request.DeviceRateHz);
    if (!Sound->Play(sound, rate)) {
        SetStatus("The " + kind + " cannot be played: " + Sentence(Sound->ErrorText()));
        return;
    }
    // "Playing" once the device plays it, a few tens of milliseconds from now.
    played_ = std::move(sound);
    playing_ = kind;
    playingText_ = "Playing the " + kind + ": " + Number(request.Seconds) + " s at " + Number(rate) + " Hz."
        + (job->Advice.empty() ? "" : " " + job->Advice);
    SetStatus("Starting the " + kind + "...");
}

void TLabForm::StopSound(TObject* /*Sender*/)
{
    if (job_ && !job_->Dropped) {
        // Its work cannot be stopped half-way: it ends in the background, and is dropped.
        job_->Dropped = true;
        SetStatus(std::string("Stopped making the ") + KindName(job_->Kind) + ".");
        return;
    }
    if (!Sound->Playing())
        return;
    const std::string what = playing_;
    playing_.clear();
    Sound->Stop();
    SetStatus("Stopped the " + what + ".");
}

void TLabForm::SoundFinished(TObject* /*Sender*/)
{
    const std::shared_ptr<PlayedSound> sound = std::exchange(played_, nullptr);
    if (playing_.empty())
        return;
    const std::string what = std::exchange(playing_, std::string());
    // A fault in making the sound ended it: the user's action's, and reported.
    if (const std::exception_ptr fault = sound ? sound->TakeFault() : nullptr) {
        SetStatus("The " + what + " broke off.");
        std::rethrow_exception(fault);
    }
    const std::string error = Sound->ErrorText();
    const std::string clipped = sound ? sound->ClippedText() : "";
    SetStatus((error.empty() ? "Played the " + what + "." : "The " + what + " broke off: " + Sentence(error))
        + (clipped.empty() ? "" : " " + clipped));
}

void TLabForm::SaveSound(TObject* /*Sender*/)
{
    if (job_)
        return;
    ReadSettings();
    if (const std::string why = LabNumbersProblem(*params_); !why.empty()) {
        SetStatus("Not saved: " + Sentence(why));
        return;
    }
    const int deviceRate = Sound->DeviceRate();
    auto job = std::make_unique<SoundJob>();
    job->Save = true;
    job->Kind = SaveKind;
    job->Request = SoundRequest(SaveKind, deviceRate > 0 ? deviceRate : 48000);
    const LabSoundAdvice advice = AdviseLabSound(*params_, job->Request);
    if (!advice.Playable) {
        std::string why = advice.Message;
        if (why.starts_with("Not played: "))
            why.erase(0, 12);
        SetStatus("Not saved: " + why);
        return;
    }
    const std::string proposed = std::string("corvelle-") + KindName(SaveKind) + ".wav";
    const auto path = PromptForSaveFile(this, "Save Sound", "WAV sound (*.wav)", proposed);
    if (!path)
        return;
    job->Path = *path;
    job->Advice = advice.Message;
    job->Button = ButtonSave;
    StartSound(std::move(job));
}

void TLabForm::StartSound(std::unique_ptr<SoundJob> job)
{
    // The work gets copies of the numbers: the windows may change them meanwhile.
    auto work = [params = *params_, settings = Settings, request = job->Request] {
        return LabSoundSamples(params, settings, request);
    };
    try {
        job->Samples = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): the sound is made here, when it is asked for.
        job->Samples = std::async(std::launch::deferred, work);
    }
    job_ = std::move(job);
    ShowSoundButtons();
    SetStatus(std::string("Making the ") + KindName(job_->Kind) + ": " + Number(job_->Request.Seconds) + " s at "
        + Number(job_->Request.DeviceRateHz) + " Hz...");
    soundTimer_->SetEnabled(true);
}

void TLabForm::CheckSound(TObject* /*Sender*/)
{
    // A sound made without a thread of its own (deferred) is made now, in FinishSound.
    if (job_ && job_->Samples.wait_for(std::chrono::milliseconds(0)) != std::future_status::timeout)
        FinishSound();
}

// A fault in making the sound is the user's action's and is reported; the buttons are
// back first.
void TLabForm::FinishSound()
{
    soundTimer_->SetEnabled(false);
    const std::unique_ptr<SoundJob> job = std::move(job_);
    ShowSoundButtons();
    if (job->Dropped) {
        try {
            job->Samples.get();
        } catch (const Exception&) {
            // Nobody waits for it any more.
        }
        return;
    }
    const LabSound sound = ClippedLabSound(job->Samples.get());
    const std::string kind = KindName(job->Kind);
    const LabSoundRequest& request = job->Request;
    const std::string clipped = ClippedText(sound);
    if (job->Save) {
        const dsp::WavFormat format = dsp::WavFormatFor(sound.Samples);
        const FileWriteResult written
            = WriteFileWhole(job->Path, LabSoundWav(sound.Samples, request.DeviceRateHz, format));
        if (!written) {
            SetStatus("Not saved: " + Sentence(written.Reason));
            Application->MessageBox(
                "The sound could not be saved to " + job->Path + ": " + written.Reason, Application->Title());
            return;
        }
        const std::string text = "Saved the " + kind + " to " + job->Path + " (" + Number(request.Seconds) + " s at "
            + Number(request.DeviceRateHz) + " Hz, " + std::string(dsp::WavFormatText(format)) + " mono).";
        SetStatus(text + (clipped.empty() ? "" : " " + clipped) + (job->Advice.empty() ? "" : " " + job->Advice));
    }
}

void TLabForm::SoundStarted(TObject* /*Sender*/)
{
    if (playing_.empty())
        return;
    const std::string clipped = played_ ? played_->ClippedText() : "";
    SetStatus(playingText_ + (clipped.empty() ? "" : " " + clipped));
}

// Closing the lab silences it, and drops a sound still being made; the main window stays
// as it is.
void TLabForm::FormClose(TObject* Sender)
{
    if (job_)
        job_->Dropped = true;
    StopSound(Sender);
}

void TLabForm::SetStatus(const std::string& text)
{
    statusTellsFault_ = false;
    statusTellsFields_ = false;
    LabelStatus->SetCaption(text);
}
