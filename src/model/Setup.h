#pragma once
// A set-up: every number of the main window (the texts of its seven fields and its four
// display switches) and every setting of the lab, kept as a small versioned JSON text, the
// `.corvelle` file, that the program opens, corvelle-render renders and a teacher hands to a
// class. Its keys are the names of corvelle-render's options that set the same values
// ("sample-rate", "filter", "taps", ...), with a "version" key; an experiment is a set-up
// with a "title", a "question" and an "answer".
//
// Reading is strict and whole: a file from a newer version, a key that is not known, a
// value of the wrong type or out of range, JSON that is broken off or not an object, or a
// file beyond kMaxSetupBytes gives a message naming the key (or the reason) and no set-up,
// never one half read.

#include "model/LabLabels.h"
#include "model/LabView.h"
#include "model/SignalParameters.h"
#include "platform_base/FileWrite.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct Setup {
    ParameterInputs Main; // the main window's fields as typed, and its display switches
    LabSettings Lab; // its Recording is left empty by the reader: ReadSetupRecording reads it
    // The recording that is the input, its file's path ("input"), or empty for the signal;
    // and its channel ("channel"), 1 .. n, or 0 for the channels mixed.
    std::string Input;
    int Channel = 0;
    // An experiment's texts; empty in a plain set-up, and then not written.
    std::string Title;
    std::string Question;
    std::string Answer;

    bool operator==(const Setup&) const = default;
};

// The version that this program writes, and the newest it reads.
inline constexpr int kSetupVersion = 1;
// The largest file that is read as a set-up.
inline constexpr std::size_t kMaxSetupBytes = 64 * 1024;
// The highest channel that "channel" names, as corvelle-render's --channel.
inline constexpr int kMaxSetupChannel = 1024;
// The extension of a set-up's file name.
inline constexpr std::string_view kSetupExtension = ".corvelle";

// The keys of the numbers and settings, in the order they are written (after "version" and
// an experiment's texts): each is the name of the corvelle-render option, without its
// "--", that sets the same value.
std::span<const std::string_view> SetupKeys();

// The lab's traces by the names that the "traces" key and corvelle-render's --traces take.
struct LabTraceKeyRow {
    LabTrace Trace;
    std::string_view Key;
};
inline constexpr LabTraceKeyRow kLabTraceKeys[] = {
    {LabTrace::Input, "input"},
    {LabTrace::Samples, "samples"},
    {LabTrace::Output, "output"},
    {LabTrace::Error, "error"},
    {LabTrace::Response, "response"},
    {LabTrace::Floor, "floor"},
    {LabTrace::Filtered, "filtered"},
};

// A set-up that was read, or why there is none.
struct SetupReading {
    std::optional<Setup> Value;
    std::string Problem; // when there is no Value: the key and what is wrong with it, or the reason
    explicit operator bool() const { return Value.has_value(); }
};

// The set-up as the text of its file: one key a line, UTF-8, ending in a newline. Every key
// is written, so that the file brings back exactly this set-up. The recording's path is
// written relative to folder (the set-up file's own) where the recording lies below it,
// else absolute (a relative Input taken from the working folder).
std::string SetupText(const Setup& setup, const std::string& folder = {});

// Reads a set-up from the text of its file. Keys that the text leaves out take the values
// the program starts with. A relative "input" is taken relative to folder (the set-up
// file's own), or without one, to the working folder. The recording itself is not read.
SetupReading ParseSetup(std::string_view text, const std::string& folder = {});

// Reads the file at path (taken as the bytes given) as ParseSetup does, its "input"
// relative to the file's folder; a file that cannot be read gives the system's reason, one
// larger than kMaxSetupBytes says so.
SetupReading ReadSetupFile(const std::string& path);

// Reads the set-up's recording (Input at Channel) into its Lab.Recording, or empties that
// when there is none. A recording that cannot be read leaves the set-up as it was and gives
// the recording's message (the file and the reason); empty when all went well.
std::string ReadSetupRecording(Setup& setup);

// Writes SetupText to path, relative to its folder, whole or not at all (WriteFileWhole).
[[nodiscard]] FileWriteResult WriteSetupFile(const std::string& path, const Setup& setup);
