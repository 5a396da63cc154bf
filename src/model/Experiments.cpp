/*
 * Finds the folders that hold experiments, reads the set-up files in them and merges the results
 * into one list sorted by name. ListExperiments takes the folders in the caller's order, passes
 * each file through ReadExperimentFile, and lets a later file replace an earlier one of the same
 * name. Files and folders that cannot be read become lines in Problems, so one bad file does not
 * cost the others. No state is kept between calls; the environment and the disk are read afresh.
 */
#include "model/Experiments.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The error_code form makes a missing or unreadable path count as no folder, where the plain form
// could throw.
bool IsFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

} // namespace

std::string ShippedExperimentsFolder()
{
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Any ".." in the joined path is folded by its text alone, without following links.
        const fs::path installed
            = (program.parent_path() / CORVELLE_DATA_FROM_PROGRAMS / "corvelle" / "experiments").lexically_normal();
        if (IsFolder(installed))
            return installed.string();
    }
    const fs::path source = fs::path(CORVELLE_SOURCE_DATA) / "experiments";
    return IsFolder(source) ? source.string() : std::string();
}

std::string UserExperimentsFolder()
{
    // The XDG rule: a value of XDG_DATA_HOME that is not an absolute path is ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return (fs::path(data) / "corvelle" / "experiments").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return (fs::path(home) / ".local" / "share" / "corvelle" / "experiments").string();
    return {};
}

SetupReading ReadExperimentFile(const std::string& path)
{
    SetupReading read = ReadSetupFile(path);
    if (!read)
        return read;
    // Checked in this order, and the first empty text is the one reported: with both question and
    // answer missing, the problem names "question".
    for (const auto& [key, text] : {std::pair {"title", &Setup::Title}, std::pair {"question", &Setup::Question},
             std::pair {"answer", &Setup::Answer}})
        if (((*read.Value).*text).empty())
            return SetupReading {std::nullopt, std::string("an experiment needs its \"") + key + "\""};
    return read;
}

ExperimentListing ListExperiments(const std::vector<std::string>& folders)
{
    ExperimentListing listing;
    for (const std::string& folder : folders) {
        if (folder.empty() || !IsFolder(folder))
            continue;
        std::vector<fs::path> files;
        std::error_code ec;
        // increment(ec) reports a read error through ec, where ++ would throw. A failure ends the
        // loop, but the files gathered before it are still read below.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == kSetupExtension && it->path().stem() != "")
                files.push_back(it->path());
        if (ec)
            listing.Problems.push_back(folder + ": " + ec.message());
        for (const fs::path& file : files) {
            const SetupReading read = ReadExperimentFile(file.string());
            // Skipping here, before the search by name, means a broken file does not displace a
            // good one of the same name from an earlier folder.
            if (!read) {
                listing.Problems.push_back(file.string() + ": " + read.Problem);
                continue;
            }
            Experiment experiment {file.stem().string(), file.string(), *read.Value};
            const auto same = std::find_if(listing.Experiments.begin(), listing.Experiments.end(),
                [&](const Experiment& e) { return e.Name == experiment.Name; });
            if (same != listing.Experiments.end())
                *same = std::move(experiment);
            else
                listing.Experiments.push_back(std::move(experiment));
        }
    }
    // Names are unique by now, so the order does not depend on how the directories were walked.
    // The comparison is by bytes: capitals come before small letters.
    std::sort(listing.Experiments.begin(), listing.Experiments.end(),
        [](const Experiment& a, const Experiment& b) { return a.Name < b.Name; });
    return listing;
}

ExperimentListing ListExperiments() { return ListExperiments({ShippedExperimentsFolder(), UserExperimentsFolder()}); }
