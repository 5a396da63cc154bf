/*
 * Links in the embedded LED pictures, then maps each bare name to its resource path.
 */
#include "LedBitmaps.h"

#include "gfx/Bitmap.h"

#include <QtGlobal>

#include <string>

void RegisterLedBitmaps()
{
    // The static's initialiser runs only on the first call, so later calls register nothing again.
    static const bool registered = [] {
        Q_INIT_RESOURCE(corvelle_led_bitmaps);
        // For example, ALEDSM is registered with the path ":/leds/ALEDSM.bmp".
        for (const char* name : {"ALEDSM", "ALEDLG", "ALEDSQSM", "ALEDSQLG", "ALEDVT", "ALEDHZ"})
            RegisterBitmapResource(name, std::string(":/leds/") + name + ".bmp");
        return true;
    }();
    (void)registered;
}
