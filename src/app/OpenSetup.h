#pragma once
// Bringing a set-up (model/Setup.h) into the windows: what `corvelle FILE.corvelle` does at
// start-up, and what opening a set-up or an experiment from a window does.

#include "model/Setup.h"

class TAliasForm;

// Writes the set-up's texts into the main window's seven fields and sets its four display
// switches, then recalculates as Recalculate does: the numbers are read as if typed, and a
// text that the main window cannot work with reports its fault as typing it would. Then the
// lab, where there is one (LabLink), takes the set-up's settings and shows an experiment's
// question (Lab::TakeSetup), whether or not it is open.
void EnterSetup(TAliasForm& main, const Setup& setup);
