#include "LedBitmaps.h"

#include <QtGlobal>

void RegisterLedBitmaps()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(corvelle_led_bitmaps);
        return true;
    }();
    (void)registered;
}
