#pragma once
// A recording as the signal that the lab samples: a sound file's samples, mixed to one
// channel or one of them taken, and the analog signal between them by band-limited
// interpolation.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace dsp {

// The samples at their own rate, full scale -1 to +1, the signal silent before the first
// and after the last.
struct Recording {
    double RateHz = 0.0;
    std::vector<double> Samples;
    std::string Name; // the file's name as it was given
    std::size_t Channels = 1; // the file's
    bool Mixed = true;        // its channels mixed (their mean), or one of them taken
    int Channel = 0;          // the channel taken, 1 .. Channels, or 0 for their mix
    // The highest frequency that the samples hold: 0 for half the rate, a brickwall's
    // cutoff for a recording made by BrickwallRecording.
    double BandHz = 0.0;

    double Seconds() const { return RateHz > 0.0 ? double(Samples.size()) / RateHz : 0.0; }

    // The band-limited signal at t: the samples within kRecordingTaps of t, each weighted
    // by a sinc of the cutoff (at most half the rate, the default) under a Kaiser window
    // (beta kRecordingKaiserBeta), so that at a sample instant it is that sample exactly
    // when the cutoff is half the rate. A lower cutoff is a brickwall there: the sinc of
    // 2 fc t, scaled by 2 fc / rate.
    double ValueAt(double timeSeconds, double cutoffHz = 0.0) const;
};

inline constexpr int kRecordingTaps = 64;
// The brickwall's samples on each side: a transition band of about 5.4e-4 x the rate
// (12 Hz at 22.05 kHz), all of it below the cutoff.
inline constexpr int kBrickwallTaps = 8192;
inline constexpr double kRecordingKaiserBeta = 14.0;
// The longest recording taken, in sample frames: an hour at 48 kHz.
inline constexpr std::size_t kMaxRecordingFrames = std::size_t(48000) * 3600;

// A recording read from a file, or why it could not be: the message names the file and
// the reason ("take.wav: the file holds no samples"), and the recording is then empty.
struct RecordingRead {
    std::shared_ptr<const dsp::Recording> Recording;
    std::string Problem;
};

// Reads any file that libsndfile reads (WAV, FLAC, Ogg Vorbis, AIFF ...; 8 to 32-bit
// integers or floats, any rate): channel 0 mixes its channels, 1 .. n takes that one.
// Refused with their reasons: a file that cannot be opened or is no sound, one that has no
// channels or a rate that is not positive, holds no samples or more than
// kMaxRecordingFrames, is shorter than its header says (truncated), or holds a sample that
// is not a finite number, or a channel it does not have.
RecordingRead ReadRecording(const std::string& path, int channel = 0);

// The recording through a brickwall at cutoffHz, as a recording of its own at the same
// rate (BandHz the cutoff), whose ValueAt at full band is the filtered signal: everything
// above the cutoff gone (below -130 dB), everything below it kept except its last
// 5.4e-4 x the rate, so that a sampler at twice the cutoff sees no alias. The samples are
// the convolution with a windowed sinc of kBrickwallTaps on each side, cut to the
// recording's length. A cutoff at or above half the rate gives the recording itself. The
// last few are kept, so that asking again for the same recording and cutoff (every
// repaint does) costs nothing; any thread may call it.
std::shared_ptr<const Recording> BrickwallRecording(const std::shared_ptr<const Recording>& recording, double cutoffHz);

} // namespace dsp
