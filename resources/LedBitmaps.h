#pragma once
// The embedded LED pictures, ":/leds/ALEDSM.bmp" ... ":/leds/ALEDHZ.bmp".

// Registers the pictures with Qt's resource system; safe to call any number of times.
// Calling it also makes the linker keep the pictures in every program that loads them.
void RegisterLedBitmaps();
