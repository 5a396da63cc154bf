#pragma once
// The six LED pictures, ALEDSM, ALEDLG, ALEDSQSM, ALEDSQLG, ALEDVT and ALEDHZ, embedded in
// the program and registered as named bitmap resources (see gfx/Bitmap.h).

// Registers the pictures under their names; safe to call any number of times. Calling it
// also makes the linker keep the pictures in every program that loads them.
void RegisterLedBitmaps();
