#pragma once
// The one-click experiments: set-up files (model/Setup.h) with a title, a question and an
// answer, one file per experiment, NAME.corvelle. The program's own lie in its data folder
// (share/corvelle/experiments beside the installed programs, or the source tree's
// data/experiments for a program run from its build folder); a teacher's own in
// $XDG_DATA_HOME/corvelle/experiments (~/.local/share/corvelle/experiments) are listed with
// them, and one of the same name takes the place of the program's.

#include "model/Setup.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Experiment {
    std::string Name; // the file's name without ".corvelle": what --experiment takes
    std::string Path;
    Setup Value;      // its Title, Question and Answer are not empty
};

struct ExperimentListing {
    std::vector<Experiment> Experiments; // by name
    // The files that could not be read as experiments: "PATH: the reason".
    std::vector<std::string> Problems;
};

// The program's own experiments' folder: the installed one when there is one beside the
// running program, else the source tree's (which a build folder's programs use). Empty
// when neither is a folder.
std::string ShippedExperimentsFolder();
// The teacher's folder, from XDG_DATA_HOME, or HOME/.local/share without it; empty when
// neither is set.
std::string UserExperimentsFolder();

// The experiments of the folders, a later folder's taking the place of an earlier one's
// of the same name; a folder that does not exist holds none. Files not ending in
// ".corvelle" are passed over.
ExperimentListing ListExperiments(const std::vector<std::string>& folders);
// Of the shipped folder, then the teacher's.
ExperimentListing ListExperiments();

// Reads one file as an experiment: a set-up whose title, question and answer are given.
SetupReading ReadExperimentFile(const std::string& path);
