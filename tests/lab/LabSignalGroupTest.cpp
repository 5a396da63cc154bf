// The lab's input driven as a user drives it: the waveform and the anti-aliasing filter
// chosen by keys and typed, what the spectrum and the readouts then say of the aliases, every
// change undone, kept from one start to the next, and a recording opened or dropped on the
// window, its channel chosen, a file that is no sound refused with its reason.

#include "LabTestWindow.h"

#include "dsp/Wav.h"
#include "lab/LabSignalGroup.h"
#include "model/NumberText.h"
#include "support/WavWriter.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMimeData>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QSettings>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using labtest::Settle;

class LabSignalTest : public labtest::LabWindowTest {
protected:
    void TearDown() override
    {
        SetOpenRecordingHook(nullptr);
        LabWindowTest::TearDown();
    }
    std::string Text(const char* label) const { return Find<QLabel>(label)->text().toStdString(); }
    // Chooses the entry of the box by the arrow keys, as the keyboard does.
    void Choose(const char* box, const QString& entry)
    {
        auto* combo = Find<QComboBox>(box);
        combo->setFocus();
        Settle();
        const int to = combo->findText(entry);
        ASSERT_GE(to, 0) << entry.toStdString();
        while (combo->currentIndex() != to)
            Key(combo->currentIndex() < to ? Qt::Key_Down : Qt::Key_Up);
    }
    bool Shown(const char* name) const { return Find<QWidget>(name)->isVisibleTo(window); }
    // A file dragged from the desktop and dropped on the spectrum, the window's child that
    // takes no drop of its own.
    void Drop(const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QWidget* on = window->SpectrumView();
        const QPoint at(on->width() / 2, on->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(on, &drop);
        Settle();
    }
    QString File(const char* name, const QByteArray& bytes) const
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A second of a 440 Hz tone at 16 kHz, 16-bit mono.
    QString Tone(const char* name) const
    {
        std::vector<double> samples(16000);
        for (std::size_t n = 0; n < samples.size(); ++n)
            samples[n] = 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * double(n) / 16000.0);
        const std::string wav = dsp::EncodeWav(samples, 16000, dsp::WavFormat::Pcm16);
        return File(name, QByteArray(wav.data(), qsizetype(wav.size())));
    }

    QTemporaryDir files;
};

// The square wave at the main window's 8 kHz, sampled at 44.1 kHz: its odd harmonics n at
// 4 / (pi n) of the amplitude, those above 22.05 kHz folded to |n f - k fs|.
struct Alias {
    int N;
    double Hz, Db;
};
Alias SquareAlias(int n, double fs = 44100.0, double f = 8000.0)
{
    const double hz = n * f;
    return {n, std::fabs(hz - std::round(hz / fs) * fs), 20.0 * std::log10(4.0 / (std::numbers::pi * n))};
}
std::string Listed(const Alias& a, double db)
{
    return FrequencyText(a.Hz) + " at " + NumberToText(db, std::chars_format::fixed, 1) + " dB (harmonic "
        + std::to_string(a.N) + ", " + FrequencyText(a.N * 8000.0) + ")";
}

TEST_F(LabSignalTest, ASquareChosenByKeysShowsItsFoldedHarmonicsAndUndoBringsTheSineBack)
{
    Open();
    const auto sine = Pictures();
    EXPECT_EQ(Text("ValueAliases"), "Aliases in the band: none");
    EXPECT_EQ(Text("ValuePartials"), "Sine, 1 partial at 8 kHz");

    Choose("ComboSignal", "Square");
    ASSERT_EQ(window->State().Settings.Signal.Kind, dsp::SignalKind::Square);
    const auto square = Pictures();
    EXPECT_NE(square.first, sine.first);
    EXPECT_NE(square.second, sine.second);
    // The odd harmonics up to 1 MHz: 1, 3, ... 125.
    EXPECT_EQ(Text("ValuePartials"), "Square, 63 partials up to 1 MHz");
    // Every odd harmonic from 3 on lies above 22.05 kHz; the strongest three are listed.
    const std::string aliases = Text("ValueAliases");
    EXPECT_EQ(aliases, "Aliases in the band: 62, the strongest: " + Listed(SquareAlias(3), SquareAlias(3).Db) + "; "
            + Listed(SquareAlias(5), SquareAlias(5).Db) + "; " + Listed(SquareAlias(7), SquareAlias(7).Db));
    EXPECT_TRUE(Text("ValueSinad").starts_with("SINAD ")) << Text("ValueSinad");
    // No option of another waveform shows.
    for (const char* option : {"EditHarmonics", "EditDuty", "EditSecondFrequency", "ComboNoise"})
        EXPECT_FALSE(Shown(option)) << option;

    // The spectrum's line at 4.1 kHz is the fifth harmonic's, folded down from 40 kHz.
    LabPlot* view = window->SpectrumView();
    const TRect plot = view->Report().Plot;
    const Alias fifth = SquareAlias(5);
    const int x = plot.Left + int(std::lround(fifth.Hz / 132300.0 * double(plot.Width())));
    QTest::mouseMove(view, QPoint(x, int(plot.Top + plot.Height() / 2)));
    Settle();
    const std::string readout = window->statusBar()->currentMessage().toStdString();
    EXPECT_NE(readout.find("harmonic 5 (40 kHz, " + NumberToText(fifth.Db, std::chars_format::fixed, 1)
                  + " dB) folded to " + FrequencyText(fifth.Hz)),
        std::string::npos)
        << readout;
    // The samples' spectrum there: the line's level, as far as the column's bins show it.
    const std::size_t at = readout.find("samples ");
    ASSERT_NE(at, std::string::npos) << readout;
    EXPECT_NEAR(std::stod(readout.substr(at + 8)), fifth.Db, 0.2) << readout;

    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->State().Settings.Signal.Kind, dsp::SignalKind::Sine);
    EXPECT_EQ(Find<QComboBox>("ComboSignal")->currentText(), "Sine");
    EXPECT_EQ(Pictures(), sine);
    EXPECT_EQ(Text("ValueAliases"), "Aliases in the band: none");
    EXPECT_TRUE(host.Faults.empty());
}

// Each waveform shows the options it reads, and only those.
TEST_F(LabSignalTest, EachWaveformShowsTheOptionsItReads)
{
    Open();
    const struct {
        const char* entry;
        std::vector<const char*> shown;
    } cases[] = {
        {"Sine", {}},
        {"Pulse", {"EditDuty"}},
        {"Harmonic Series", {"EditHarmonics", "ComboSlope", "ComboWhich"}},
        {"Two Tones", {"EditSecondFrequency", "EditSecondLevel"}},
        {"Noise", {"ComboNoise"}},
    };
    const char* const options[] = {
        "EditHarmonics", "ComboSlope", "ComboWhich", "EditDuty", "EditSecondFrequency", "EditSecondLevel",
        "ComboNoise"};
    for (const auto& c : cases) {
        Choose("ComboSignal", c.entry);
        for (const char* option : options) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), std::string_view(option)) != c.shown.end();
            EXPECT_EQ(Shown(option), expected) << c.entry << ": " << option;
        }
        // Tab runs from the waveform through its options to the filter.
        std::vector<std::string> visited;
        for (std::size_t i = 0; i <= c.shown.size(); ++i) {
            Key(Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        std::vector<std::string> expected(c.shown.begin(), c.shown.end());
        expected.push_back("ComboAntiAlias");
        EXPECT_EQ(visited, expected) << c.entry;
    }
}

// The filter's type, order, cutoff and ripple reach the settings, each its own undo step,
// and the aliases listed are weighed by the filter's response.
TEST_F(LabSignalTest, TheFiltersChangesReachTheSettingsEachOneStep)
{
    Open();
    Choose("ComboSignal", "Square");
    EXPECT_FALSE(Shown("EditAntiAliasOrder") || Shown("EditAntiAliasCutoff") || Shown("EditAntiAliasRipple"));
    const int start = window->UndoStack()->index();
    Choose("ComboAntiAlias", "Butterworth");
    EXPECT_TRUE(Shown("EditAntiAliasOrder") && Shown("EditAntiAliasCutoff"));
    EXPECT_FALSE(Shown("EditAntiAliasRipple"));
    Enter(Find<QLineEdit>("EditAntiAliasOrder"), "6");
    Enter(Find<QLineEdit>("EditAntiAliasCutoff"), "15k");
    dsp::AntiAliasSettings expected;
    expected.Kind = dsp::AntiAliasKind::Butterworth;
    expected.Order = 6;
    expected.CutoffHz = 15000.0;
    EXPECT_EQ(window->State().Settings.AntiAlias, expected);
    EXPECT_EQ(window->UndoStack()->index(), start + 3);

    // The third harmonic at 24 kHz through |H| = 1 / sqrt(1 + (f / fc)^(2 N)).
    // Those left above -120 dB are counted.
    const auto weighed = [](const Alias& a) {
        return a.Db - 10.0 * std::log10(1.0 + std::pow(a.N * 8000.0 / 15000.0, 12.0));
    };
    int counted = 0;
    for (int n = 3; n <= 125; n += 2)
        counted += weighed(SquareAlias(n)) > -120.0;
    EXPECT_TRUE(Text("ValueAliases")
                    .starts_with("Aliases in the band: " + std::to_string(counted)
                        + ", the strongest: " + Listed(SquareAlias(3), weighed(SquareAlias(3)))))
        << Text("ValueAliases");

    Choose("ComboAntiAlias", "Chebyshev");
    EXPECT_TRUE(Shown("EditAntiAliasRipple"));
    Enter(Find<QLineEdit>("EditAntiAliasRipple"), "0.5");
    Enter(Find<QLineEdit>("EditAntiAliasOrder"), "40"); // brought to 10
    expected.Kind = dsp::AntiAliasKind::Chebyshev;
    expected.RippleDb = 0.5;
    expected.Order = 10;
    EXPECT_EQ(window->State().Settings.AntiAlias, expected);
    EXPECT_EQ(Find<QLineEdit>("EditAntiAliasOrder")->text(), "10");

    for (int i = 0; i < 6; ++i)
        Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->State().Settings.AntiAlias, dsp::AntiAliasSettings{});
    EXPECT_EQ(window->State().Settings.Signal.Kind, dsp::SignalKind::Square);
    EXPECT_EQ(Find<QComboBox>("ComboAntiAlias")->currentText(), "None");
    EXPECT_TRUE(host.Faults.empty());
}

// The waveform, its options and the filter are kept, and so is the recording, read again.
TEST_F(LabSignalTest, TheSignalAndTheFilterSurviveARestart)
{
    Open();
    Choose("ComboSignal", "Harmonic Series");
    Enter(Find<QLineEdit>("EditHarmonics"), "7");
    Choose("ComboSlope", "1/n^2");
    Choose("ComboWhich", "Odd");
    Choose("ComboAntiAlias", "Ideal (Brickwall)");
    Enter(Find<QLineEdit>("EditAntiAliasCutoff"), "9000");
    const LabState state = window->State();
    ASSERT_EQ(state.Settings.Signal.Harmonics, 7);
    ASSERT_EQ(state.Settings.Signal.Slope, dsp::HarmonicSlope::InverseSquare);
    ASSERT_EQ(state.Settings.AntiAlias.CutoffHz, 9000.0);
    window->close();

    Restart();
    EXPECT_EQ(window->State(), state);
    EXPECT_EQ(Find<QComboBox>("ComboSignal")->currentText(), "Harmonic Series");
    EXPECT_EQ(Find<QLineEdit>("EditHarmonics")->text(), "7");
    EXPECT_EQ(Find<QComboBox>("ComboWhich")->currentText(), "Odd");
    EXPECT_EQ(Find<QLineEdit>("EditAntiAliasCutoff")->text(), "9000");

    // A recording is read again from its file; once the file is gone, the waveform is back.
    const QString path = Tone("tone.wav");
    SetOpenRecordingHook([&] { return path.toStdString(); });
    Find<QAction>("ActionOpenRecording")->trigger();
    Settle();
    ASSERT_TRUE(window->State().Settings.Recording);
    const std::vector<double> samples = window->State().Settings.Recording->Samples;
    window->close();
    Restart();
    ASSERT_TRUE(window->State().Settings.Recording);
    EXPECT_EQ(window->State().Settings.Recording->Samples, samples);
    EXPECT_EQ(Find<QComboBox>("ComboSignal")->currentText(), "Recording: tone.wav");
    window->close();
    QFile::remove(path);
    Restart();
    EXPECT_FALSE(window->State().Settings.Recording);
    EXPECT_EQ(Find<QComboBox>("ComboSignal")->currentText(), "Harmonic Series");
}

// A recording of two channels: mixed when opened, then each channel taken by keys in the
// Channel box, one undo step each, and the channel kept from one start to the next. A
// recording of one channel has no box.
TEST_F(LabSignalTest, TheChannelOfARecordingIsChosenByKeysUndoneAndKept)
{
    const std::vector<std::int16_t> left {1000, 2000, -3000, 4000}, right {-200, 600, 5000, 100};
    std::vector<std::int16_t> frames;
    for (std::size_t n = 0; n < left.size(); ++n)
        frames.insert(frames.end(), {left[n], right[n]});
    const QString path = files.filePath("stereo.wav");
    wavwriter::Write(path.toStdString(), 2, 8000, frames);
    const auto samples = [](const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
        std::vector<double> mean;
        for (std::size_t n = 0; n < a.size(); ++n)
            mean.push_back((a[n] / 32768.0 + b[n] / 32768.0) / 2.0);
        return mean;
    };
    const auto expectSamples = [&](const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
        ASSERT_TRUE(window->State().Settings.Recording);
        const std::vector<double> got = window->State().Settings.Recording->Samples;
        const std::vector<double> want = samples(a, b);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t n = 0; n < got.size(); ++n)
            EXPECT_NEAR(got[n], want[n], 1e-15) << n;
    };

    Open();
    EXPECT_FALSE(Shown("ComboChannel"));
    SetOpenRecordingHook([&] { return path.toStdString(); });
    Find<QAction>("ActionOpenRecording")->trigger();
    Settle();
    auto* box = Find<QComboBox>("ComboChannel");
    ASSERT_TRUE(Shown("ComboChannel"));
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(0), "Mixed");
    EXPECT_EQ(box->itemText(2), "Channel 2");
    EXPECT_EQ(box->currentText(), "Mixed");
    expectSamples(left, right);

    const int steps = window->UndoStack()->index();
    const auto mixedPictures = Pictures();
    Choose("ComboChannel", "Channel 1");
    Settle();
    EXPECT_EQ(window->State().Settings.Recording->Channel, 1);
    expectSamples(left, left);
    EXPECT_NE(Pictures(), mixedPictures);
    Choose("ComboChannel", "Channel 2");
    Settle();
    expectSamples(right, right);
    EXPECT_EQ(window->UndoStack()->index(), steps + 2);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(box->currentText(), "Channel 1");
    expectSamples(left, left);
    EXPECT_TRUE(host.Messages.empty());

    window->close();
    Restart();
    EXPECT_EQ(Find<QComboBox>("ComboChannel")->currentText(), "Channel 1");
    expectSamples(left, left);

    // One channel: nothing to choose.
    const QString mono = Tone("mono.wav");
    SetOpenRecordingHook([&] { return mono.toStdString(); });
    Find<QAction>("ActionOpenRecording")->trigger();
    Settle();
    ASSERT_TRUE(window->State().Settings.Recording);
    EXPECT_FALSE(Shown("ComboChannel"));
}

// A recording opened from the File menu or dropped is the input, one undo step, and the lab
// says that the main window's frequency sets nothing; a file that is no usable sound changes
// nothing and its message names the file and the reason.
TEST_F(LabSignalTest, ARecordingIsTheInputAndAHostileFileChangesNothing)
{
    Open();
    Choose("ComboSignal", "Square");
    Choose("ComboAntiAlias", "Butterworth");
    const auto square = Pictures();
    const LabState before = window->State();

    const QString path = Tone("speech.wav");
    SetOpenRecordingHook([&] { return path.toStdString(); });
    Find<QAction>("ActionOpenRecording")->trigger();
    Settle();
    const LabSettings& s = window->State().Settings;
    ASSERT_TRUE(s.Recording);
    EXPECT_EQ(s.Recording->RateHz, 16000.0);
    // An analog filter does not take a recording: the brickwall stands in its place.
    EXPECT_EQ(s.AntiAlias.Kind, dsp::AntiAliasKind::Ideal);
    auto* filters = qobject_cast<QStandardItemModel*>(Find<QComboBox>("ComboAntiAlias")->model());
    ASSERT_NE(filters, nullptr);
    EXPECT_FALSE(filters->item(1)->isEnabled());
    EXPECT_TRUE(filters->item(3)->isEnabled());
    EXPECT_EQ(Find<QComboBox>("ComboSignal")->currentText(), "Recording: speech.wav");
    EXPECT_NE(Status().find("ideal"), std::string::npos) << Status();
    EXPECT_NE(Text("ValuePartials").find("the main window's frequency and phase set nothing"), std::string::npos)
        << Text("ValuePartials");
    EXPECT_EQ(Text("ValueAliases"), "Aliases: none counted for a recording");
    const auto recorded = Pictures();
    EXPECT_NE(recorded, square);

    // One step back: the square and its filter.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->State(), before);
    EXPECT_EQ(Pictures(), square);
    Drop(path);
    ASSERT_TRUE(window->State().Settings.Recording);
    EXPECT_EQ(Pictures(), recorded);
    const LabState withRecording = window->State();

    // A WAV header by hand: mono 16-bit at the rate given, with the data's size declared.
    const auto wav = [](int channels, int rate, int dataBytes, int declared) {
        return QByteArray::fromStdString(
            wavwriter::Bytes(channels, rate, std::uint32_t(declared), std::string(std::size_t(dataBytes), '\x10')));
    };
    const struct {
        QString path;
        const char* reason;
    } hostile[] = {
        {File("notes.wav", "These are my notes, not a sound.\n"), "cannot be read as a sound"},
        {File("empty.wav", QByteArray()), "the file is empty"},
        {File("cut.wav", wav(1, 44100, 200, 20000)), "truncated"},
        {File("rateless.wav", wav(1, 0, 200, 200)), ""},
        {files.filePath("missing.wav"), ""},
    };
    for (const auto& c : hostile) {
        const std::string name = QFileInfo(c.path).fileName().toStdString();
        host.Messages.clear();
        Drop(c.path);
        EXPECT_EQ(window->State(), withRecording) << name;
        EXPECT_EQ(Find<QComboBox>("ComboSignal")->currentText(), "Recording: speech.wav") << name;
        ASSERT_EQ(host.Messages.size(), 1u) << name;
        const std::string& message = host.Messages.front();
        EXPECT_NE(message.find(name), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_TRUE(Status().starts_with("Not opened: ")) << Status();
        EXPECT_NE(Status().find(name), std::string::npos) << Status();
    }
    EXPECT_EQ(Pictures(), recorded);

    // The file dialog's bad choice says so too, and the recording stays.
    host.Messages.clear();
    const QString notes = hostile[0].path;
    SetOpenRecordingHook([&] { return notes.toStdString(); });
    Find<QAction>("ActionOpenRecording")->trigger();
    Settle();
    EXPECT_EQ(window->State(), withRecording);
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_NE(host.Messages.front().find("notes.wav"), std::string::npos);

    // Choosing a waveform leaves the recording.
    Choose("ComboSignal", "Sine");
    EXPECT_FALSE(window->State().Settings.Recording);
    EXPECT_EQ(Find<QComboBox>("ComboSignal")->count(), int(dsp::kSignalCount));
    EXPECT_TRUE(host.Faults.empty());
}

} // namespace
