/*
 * Passes the main window's calls on to the LabWindow that it owns, or to that window's experiments
 * or figures.
 */
#include "lab/Lab.h"

#include "lab/LabExperiments.h"
#include "lab/LabFigures.h"
#include "lab/LabWindow.h"

Lab::Lab(LabHost& host) : window_(std::make_unique<LabWindow>(host)) {}

// Defined here, where LabWindow is complete, as unique_ptr needs.
Lab::~Lab() = default;

void Lab::Open() { window_->Open(); }

bool Lab::IsOpen() const { return window_->isVisible(); }

void Lab::HostRecalculated(bool /*usersAction*/) { window_->HostRecalculated(); }

void Lab::TakeSetup(const Setup& setup) { window_->Experiments().TakeSetup(setup); }

void Lab::ExportViewportFigure() { window_->Figures().Export(FigureView::Main); }

void Lab::Play(std::optional<dsp::SoundKind> kind) { window_->PlayLive(kind); }
