/*
 * Turns mono samples into WAV bytes by giving libsndfile a set of callbacks in place of a real
 * file, and picks or names the sample format. Both ways of writing share OpenWav and WriteSamples,
 * so they agree on header and rounding; they differ only in whether the callbacks work on a string
 * in memory or on a WholeFileWrite. In either case the handle has to be closed before the result
 * counts, because closing can still write the header.
 */
#include "dsp/Wav.h"

#include <sndfile.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

namespace dsp {

namespace {

// libsndfile's virtual file: the bytes in memory, read and written at a position.
struct MemoryFile {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }

// The position may land past the end, where Read gives nothing and Write grows the string. A
// target before the start returns -1 and leaves the position as it was.
sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? sf_count_t(f->bytes.size()) : 0;
    if (base + offset < 0)
        return -1;
    f->position = base + offset;
    return f->position;
}

sf_count_t Read(void* data, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    const auto size = sf_count_t(f->bytes.size());
    // With 10 bytes and the position at 8, a request for 4 gives 2; at or past the end it gives 0
    // rather than a negative count.
    const sf_count_t n = f->position >= size ? 0 : std::min(count, size - f->position);
    std::memcpy(data, f->bytes.data() + f->position, std::size_t(n));
    f->position += n;
    return n;
}

sf_count_t Write(const void* data, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    const auto end = std::size_t(f->position + count);
    try {
        // Only ever grows: going back to rewrite the header must not cut off the samples behind
        // it. A gap left by a seek past the end is filled with zeros.
        if (end > f->bytes.size())
            f->bytes.resize(end);
    } catch (const std::bad_alloc&) {
        // The exception must not travel through libsndfile's C frames, so it becomes a short
        // count, which the caller sees as a failed write.
        return 0;
    }
    std::memcpy(f->bytes.data() + f->position, data, std::size_t(count));
    f->position += count;
    return count;
}

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

int SampleFormat(WavFormat format)
{
    switch (format) {
    case WavFormat::Pcm16:
        return SF_FORMAT_PCM_16;
    case WavFormat::Pcm24:
        return SF_FORMAT_PCM_24;
    case WavFormat::Float:
        return SF_FORMAT_FLOAT;
    }
    return SF_FORMAT_PCM_16;
}

// NaN is tested first because fmax(-1.0, NaN) gives -1.0, which would turn it into a full-scale
// sample.
double FullScale(double v) { return std::isnan(v) ? 0.0 : std::fmin(1.0, std::fmax(-1.0, v)); }

} // namespace

std::string_view WavFormatName(WavFormat format)
{
    switch (format) {
    case WavFormat::Pcm16:
        return "pcm16";
    case WavFormat::Pcm24:
        return "pcm24";
    case WavFormat::Float:
        return "float";
    }
    return "";
}

std::optional<WavFormat> WavFormatNamed(std::string_view name)
{
    // Compares against WavFormatName so that the two directions cannot drift apart; a new format
    // has to be added to this list as well.
    for (WavFormat f : {WavFormat::Pcm16, WavFormat::Pcm24, WavFormat::Float})
        if (name == WavFormatName(f))
            return f;
    return std::nullopt;
}

std::string_view WavFormatText(WavFormat format)
{
    switch (format) {
    case WavFormat::Pcm16:
        return "16-bit";
    case WavFormat::Pcm24:
        return "24-bit";
    case WavFormat::Float:
        return "32-bit float";
    }
    return "";
}

WavFormat WavFormatFor(const std::vector<double>& samples)
{
    double power = 0.0;
    for (double v : samples)
        power += FullScale(v) * FullScale(v);
    // Silence would give a logarithm of minus infinity and so pick Float; no samples would divide
    // by zero.
    if (samples.empty() || power == 0.0)
        return WavFormat::Pcm16;
    // The RMS relative to a full-scale sine's: 10 log10(mean square / (1/2)).
    const double db = 10.0 * std::log10(2.0 * power / double(samples.size()));
    // A sine of peak 0.001 is at -60 dB and takes 16 bits; one of 0.00001 is at -100 dB and takes
    // 24; one of 0.0000001 is at -140 dB and takes float.
    if (db >= kPcm16LowestRmsDb)
        return WavFormat::Pcm16;
    if (db >= kPcm24LowestRmsDb)
        return WavFormat::Pcm24;
    return WavFormat::Float;
}

namespace {

// Converts each sample here, so that its rounding is ours: to nearest, from the value
// times the format's largest code (libsndfile's int samples are 32-bit, the 24-bit code in
// their upper three bytes). Returns the frames written.
sf_count_t WriteSamples(SNDFILE* sf, WavFormat format, const double* samples, std::size_t count)
{
    constexpr std::size_t kBlock = 4096;
    sf_count_t written = 0;
    for (std::size_t at = 0; at < count; at += kBlock) {
        const std::size_t n = std::min(kBlock, count - at);
        if (format == WavFormat::Pcm16) {
            short block[kBlock];
            // 0.5 becomes 16383.5 and rounds away from zero to 16384. Full scale is symmetric, so
            // -1.0 gives -32767 and the code -32768 is not used.
            for (std::size_t i = 0; i < n; ++i)
                block[i] = short(std::lround(FullScale(samples[at + i]) * 32767.0));
            written += sf_write_short(sf, block, sf_count_t(n));
        } else if (format == WavFormat::Pcm24) {
            int block[kBlock];
            // The factor 256 moves the code into the upper three bytes; the largest, 8388607 x 256
            // = 2147483392, still fits an int.
            for (std::size_t i = 0; i < n; ++i)
                block[i] = int(std::lround(FullScale(samples[at + i]) * 8388607.0)) * 256;
            written += sf_write_int(sf, block, sf_count_t(n));
        } else {
            float block[kBlock];
            for (std::size_t i = 0; i < n; ++i)
                block[i] = float(FullScale(samples[at + i]));
            written += sf_write_float(sf, block, sf_count_t(n));
        }
    }
    // A short block does not stop the loop, it only lowers this sum, so callers must compare it
    // with their count.
    return written;
}

SNDFILE* OpenWav(SF_VIRTUAL_IO& io, void* user, std::uint32_t sampleRateHz, WavFormat format)
{
    SF_INFO info{};
    info.samplerate = int(sampleRateHz);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SampleFormat(format);
    // The callbacks receive user until the handle is closed, so what it points to must stay alive
    // and in place until then. Null means the open failed.
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, user);
    // The float file holds the samples and its format alone, without a chunk of peaks.
    if (sf)
        sf_command(sf, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    return sf;
}

// libsndfile's virtual file on a whole-or-nothing write, at a position of its own.
struct StreamFile {
    WholeFileWrite* file = nullptr;
    sf_count_t position = 0;
};

sf_count_t StreamLength(void* user) { return sf_count_t(static_cast<StreamFile*>(user)->file->Size()); }

sf_count_t StreamSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<StreamFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? StreamLength(user) : 0;
    if (base + offset < 0)
        return -1;
    f->position = base + offset;
    return f->position;
}

sf_count_t StreamRead(void* data, sf_count_t count, void* user)
{
    auto* f = static_cast<StreamFile*>(user);
    const auto n = sf_count_t(f->file->ReadAt(std::uint64_t(f->position), static_cast<char*>(data), std::size_t(count)));
    f->position += n;
    return n;
}

sf_count_t StreamWrite(const void* data, sf_count_t count, void* user)
{
    auto* f = static_cast<StreamFile*>(user);
    // A refused write leaves the position unchanged and reports 0 bytes.
    if (!f->file->WriteAt(std::uint64_t(f->position), std::string_view(static_cast<const char*>(data), std::size_t(count))))
        return 0;
    f->position += count;
    return count;
}

sf_count_t StreamTell(void* user) { return static_cast<StreamFile*>(user)->position; }

} // namespace

std::string EncodeWav(const std::vector<double>& samples, std::uint32_t sampleRateHz, WavFormat format)
{
    assert(samples.size() <= kMaxWavSamples);
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    MemoryFile file;
    SNDFILE* sf = OpenWav(io, &file, sampleRateHz, format);
    if (!sf)
        throw std::bad_alloc();
    const sf_count_t written = WriteSamples(sf, format, samples.data(), samples.size());
    // Closed before either result is judged, so the handle is released on failure too and the
    // header is finished before the bytes are taken.
    const bool closed = sf_close(sf) == 0;
    if (!closed || written != sf_count_t(samples.size()))
        throw std::bad_alloc(); // the only write that can fail is the memory's
    // A member is not moved implicitly on return; without std::move the whole file would be
    // copied.
    return std::move(file.bytes);
}

// Lives on the heap, so the address of file that libsndfile holds stays fixed for the writer's
// life.
struct WavWriter::State {
    StreamFile file;
    SF_VIRTUAL_IO io{StreamLength, StreamSeek, StreamRead, StreamWrite, StreamTell};
    SNDFILE* sf = nullptr;
    WavFormat format = WavFormat::Pcm16;
    std::uint64_t frames = 0;
    bool ok = false;
};

WavWriter::WavWriter(WholeFileWrite& file, std::uint32_t sampleRateHz, WavFormat format)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.file.file = &file;
    s.format = format;
    // On a file that has already failed nothing is opened; sf stays null and both Write and Close
    // return false.
    if (file.Ok())
        s.sf = OpenWav(s.io, &s.file, sampleRateHz, format);
    s.ok = s.sf != nullptr;
}

WavWriter::~WavWriter()
{
    // Reached with a handle only when Close was not called; the outcome of this close is not
    // reported.
    if (state_->sf)
        sf_close(state_->sf);
}

bool WavWriter::Write(const double* samples, std::size_t count)
{
    State& s = *state_;
    // Failure is sticky: a batch that would pass the limit is refused whole, and every later Write
    // fails too.
    if (!s.ok || s.frames + count > kMaxWavSamples)
        return s.ok = false;
    s.ok = WriteSamples(s.sf, s.format, samples, count) == sf_count_t(count) && s.file.file->Ok();
    s.frames += count;
    return s.ok;
}

bool WavWriter::Close()
{
    State& s = *state_;
    if (!s.sf)
        return false;
    const bool closed = sf_close(s.sf) == 0;
    // Cleared so that the destructor does not close it again; a second Close returns false.
    s.sf = nullptr;
    // The file is asked after sf_close, since the writes made while closing can fail as well.
    return s.ok = s.ok && closed && s.file.file->Ok();
}

} // namespace dsp
