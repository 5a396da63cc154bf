// Sound through a real PulseAudio server whose only output is a null sink: what the program
// plays is recorded back from the sink's monitor by the server's own recorder, and must be
// the tone, at its level, for its length.

#include "lab/SoundOutput.h"
#include "sound/MonitorRecorder.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <cstdio>
#include <vector>

namespace {

using soundtest::AmplitudeAt;
using soundtest::Bursts;
using soundtest::kRecordRate;
using soundtest::LaterThanPaplay;
using soundtest::MonitorRecorder;
using soundtest::NowMs;
using soundtest::Paplay;
using soundtest::Tone;

class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sound.OnFinished = [this] { ++finished; };
        ASSERT_TRUE(sound.Available()) << "no PulseAudio server at " << CORVELLE_PULSE_SERVER;
    }
    TSoundOutput sound;
    int finished = 0;
};

TEST_F(SoundOutputTest, TheSinkTakesEveryFrameOfTheToneAtItsLevel)
{
    const int rate = sound.DeviceRate();
    ASSERT_EQ(rate, 48000); // the null sink's own rate
    const double seconds = 0.6;
    // A tenth of a second of silence first: the monitor starts recording only when the sink
    // has something to play, and may miss the first few milliseconds of it.
    std::vector<double> tone(static_cast<std::size_t>(rate / 10), 0.0);
    const std::vector<double> sine = Tone(1000, 0.5, seconds, rate);
    tone.insert(tone.end(), sine.begin(), sine.end());

    MonitorRecorder recorder;
    ASSERT_TRUE(sound.Play(tone, rate)) << sound.ErrorText();
    EXPECT_TRUE(sound.Playing()); // Play returned at once, the sound goes on
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 20000));
    QTest::qWait(300); // the last frames reach the monitor
    const std::vector<double> recorded = recorder.Stop();

    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(sound.Playing());
    EXPECT_EQ(sound.ErrorText(), "");
    EXPECT_EQ(sound.ProcessedFrames(), static_cast<std::int64_t>(tone.size()));

    // Where the tone is in the recording: from the first to the last loud sample.
    std::size_t first = recorded.size(), last = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (std::abs(recorded[i]) > 0.25) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "the monitor heard nothing in " << recorded.size() << " samples";
    EXPECT_NEAR(double(last - first) / kRecordRate, seconds, 0.001);

    // Its middle is the 1 kHz tone at amplitude 0.5, and nothing else of note.
    const std::vector<double> middle(recorded.begin() + std::ptrdiff_t(first + kRecordRate / 10),
        recorded.begin() + std::ptrdiff_t(first + kRecordRate / 10 + kRecordRate / 5));
    EXPECT_NEAR(AmplitudeAt(middle, 1000, kRecordRate), 0.5, 0.01);
    EXPECT_LT(AmplitudeAt(middle, 2000, kRecordRate), 0.005);
    EXPECT_LT(AmplitudeAt(middle, 1500, kRecordRate), 0.005);
}

TEST_F(SoundOutputTest, StopEndsTheSoundAtOnceAndAnotherPlayReplacesIt)
{
    const int rate = sound.DeviceRate();
    const std::vector<double> tone = Tone(440, 0.25, 5, rate);
    ASSERT_TRUE(sound.Play(tone, rate));
    QTest::qWait(200);
    sound.Stop();
    EXPECT_FALSE(sound.Playing());
    EXPECT_EQ(finished, 1);
    EXPECT_LT(sound.ProcessedFrames(), static_cast<std::int64_t>(tone.size()));
    sound.Stop(); // nothing plays: nothing happens
    EXPECT_EQ(finished, 1);

    ASSERT_TRUE(sound.Play(tone, rate));
    ASSERT_TRUE(sound.Play(Tone(440, 0.25, 0.1, rate), rate)); // the first one ends
    EXPECT_EQ(finished, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 3; }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(finished, 3); // one end for each sound
}

// Play is heard, and Stop silences, as soon as a desktop's own player: paplay plays and is
// stopped half a second later, then the same tone through Play and Stop, all on one
// recording of the monitor. A sound that starts late would have Stop silence it unheard.
TEST_F(SoundOutputTest, PlayIsHeardAndStopSilencesAsSoonAsWithPaplay)
{
    const int rate = sound.DeviceRate();
    ASSERT_EQ(rate, kRecordRate);
    const std::vector<double> tone = Tone(1000, 0.5, 2, rate);
    MonitorRecorder recorder;
    const Paplay reference(tone, 500);
    QTest::qWait(300);
    const double startMs = NowMs();
    ASSERT_TRUE(sound.Play(tone, rate)) << sound.ErrorText();
    QTest::qWait(500);
    const double stopMs = NowMs();
    sound.Stop();
    QTest::qWait(300);
    const std::vector<soundtest::Burst> heard = Bursts(recorder.Stop());
    ASSERT_EQ(heard.size(), 2u) << "paplay's tone and ours, apart";

    const soundtest::Lateness late = LaterThanPaplay(reference, heard[0], startMs, stopMs, heard[1]);
    std::printf("Later than paplay: %.1f ms to start, %.1f ms to stop\n", late.StartMs, late.StopMs);
    EXPECT_LT(late.StartMs, 100);
    EXPECT_LT(late.StopMs, 100);
    EXPECT_EQ(finished, 1);
}

// The device is fed on a thread of the sound's own: a window that is busy for longer than
// the device's buffer lasts leaves no gap in the sound. OnStarted comes once, before the end.
TEST_F(SoundOutputTest, ABusyWindowThreadLeavesNoGapInTheSound)
{
    const int rate = sound.DeviceRate();
    const double seconds = 1.5;
    // After a tenth of a second of silence, as the first test's (the monitor may miss the
    // first milliseconds of a stream).
    std::vector<double> tone(static_cast<std::size_t>(rate / 10), 0.0);
    const std::vector<double> sine = Tone(1000, 0.5, seconds, rate);
    tone.insert(tone.end(), sine.begin(), sine.end());
    int started = 0;
    sound.OnStarted = [&] {
        ++started;
        EXPECT_EQ(finished, 0);
    };
    MonitorRecorder recorder;
    ASSERT_TRUE(sound.Play(tone, rate)) << sound.ErrorText();
    EXPECT_FALSE(sound.Started());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sound.Started(); }, 5000));
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(100);
        const double busyUntil = NowMs() + 4 * TSoundOutput::kBufferMs;
        while (NowMs() < busyUntil) {
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 20000));
    QTest::qWait(300);
    const std::vector<double> recorded = recorder.Stop();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(sound.Started());
    EXPECT_EQ(sound.ErrorText(), "");

    // One burst, as long as the tone: a gap of even a millisecond would show.
    std::size_t silent = 0, longest = 0;
    const std::vector<soundtest::Burst> heard = Bursts(recorded);
    ASSERT_EQ(heard.size(), 1u);
    for (std::size_t i = heard[0].First; i <= heard[0].Last; ++i) {
        silent = std::abs(recorded[i]) < 0.01 ? silent + 1 : 0;
        longest = std::max(longest, silent);
    }
    EXPECT_LE(longest, 2u) << "frames of silence in a row"; // a 1 kHz sine at 0.5 is below 0.01 for 1 frame at a crossing
    EXPECT_NEAR(double(heard[0].Last - heard[0].First) / kRecordRate, seconds, 0.001);
}

TEST_F(SoundOutputTest, AQuietSoundIsHeardAtItsLevelNotAsSilence)
{
    // A 1 kHz tone at 1e-6 of full scale (-120 dB), far below a 16-bit step (3e-5): it goes
    // out as floats and reaches the sink's monitor at its level, by a single-bin DFT.
    const int rate = sound.DeviceRate();
    const double amplitude = 1e-6;
    std::vector<double> tone(static_cast<std::size_t>(rate / 10), 0.0);
    const std::vector<double> sine = Tone(1000, amplitude, 0.6, rate);
    tone.insert(tone.end(), sine.begin(), sine.end());

    MonitorRecorder recorder(true);
    ASSERT_TRUE(sound.Play(tone, rate)) << sound.ErrorText();
    EXPECT_TRUE(sound.PlaysFloat());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 20000));
    QTest::qWait(300);
    const std::vector<double> recorded = recorder.Stop();
    EXPECT_EQ(sound.ErrorText(), "");

    // The null sink adds nothing: the tone is where the recording is not exactly 0.
    std::size_t first = recorded.size(), last = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i)
        if (recorded[i] != 0.0) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last);
    EXPECT_NEAR(double(last - first) / kRecordRate, 0.6, 0.01);
    // 0.4 s from its middle: 400 periods.
    const std::size_t mid = (first + last) / 2;
    const std::vector<double> middle(recorded.begin() + std::ptrdiff_t(mid - kRecordRate / 5),
        recorded.begin() + std::ptrdiff_t(mid + kRecordRate / 5));
    EXPECT_NEAR(AmplitudeAt(middle, 1000, kRecordRate), amplitude, 0.02 * amplitude);
    double peak = 0;
    for (double v : middle)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, amplitude, 0.02 * amplitude);
}

// A sound made barely faster than it plays, a block at a time (each block of 21 ms takes
// 15 ms, with a jitter of 15 ms more now and then): the device plays it whole, without a
// gap; one made slower than it plays breaks off and says why.
class SlowSource : public TSoundSource {
public:
    SlowSource(std::vector<double> samples, int msPerBlock) : samples_(std::move(samples)), ms_(msPerBlock) {}
    std::size_t Frames() const override { return samples_.size(); }
    std::size_t Next(double* out, std::size_t count) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms_ + (++blocks_ % 7 == 0 ? ms_ : 0)));
        const std::size_t n = std::min(count, samples_.size() - at_);
        std::copy_n(samples_.data() + at_, n, out);
        at_ += n;
        return n;
    }

private:
    std::vector<double> samples_;
    int ms_;
    int blocks_ = 0;
    std::size_t at_ = 0;
};

TEST_F(SoundOutputTest, ASoundMadeAsItPlaysIsHeardWholeOrBreaksOffWhenMadeTooSlowly)
{
    const int rate = sound.DeviceRate();
    ASSERT_EQ(TSoundOutput::kBlockFrames * 1000 / std::size_t(rate), 21u);
    std::vector<double> tone(static_cast<std::size_t>(rate / 10), 0.0);
    const std::vector<double> sine = Tone(1000, 0.5, 1.0, rate);
    tone.insert(tone.end(), sine.begin(), sine.end());
    {
        MonitorRecorder recorder;
        ASSERT_TRUE(sound.Play(std::make_shared<SlowSource>(tone, 15), rate)) << sound.ErrorText();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 20000));
        QTest::qWait(300);
        const std::vector<double> recorded = recorder.Stop();
        EXPECT_EQ(sound.ErrorText(), "");
        EXPECT_EQ(sound.ProcessedFrames(), static_cast<std::int64_t>(tone.size()));
        const std::vector<soundtest::Burst> heard = Bursts(recorded);
        ASSERT_EQ(heard.size(), 1u) << "one sound, no gap";
        EXPECT_NEAR(double(heard[0].Last - heard[0].First) / kRecordRate, 1.0, 0.01);
    }
    ASSERT_TRUE(sound.Play(std::make_shared<SlowSource>(tone, 40), rate)) << sound.ErrorText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 1; }, 20000));
    EXPECT_EQ(sound.ErrorText(), "The sound could not be made as fast as the device plays it");
    EXPECT_LT(sound.ProcessedFrames(), static_cast<std::int64_t>(tone.size()));
}

TEST_F(SoundOutputTest, RefusesWhatItCannotPlayAndSaysWhy)
{
    EXPECT_FALSE(sound.Play(std::vector<double>{}, sound.DeviceRate()));
    EXPECT_EQ(sound.ErrorText(), "Nothing to play");
    EXPECT_FALSE(sound.Play(Tone(440, 0.5, 0.1, 48000), 0));
    EXPECT_EQ(sound.ErrorText(), "The audio device cannot play 0 samples per second");
    EXPECT_FALSE(sound.Playing());
    EXPECT_EQ(finished, 0);
}

} // namespace
