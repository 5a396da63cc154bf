// Main of the high-density test program: Qt's offscreen platform at a scale factor of 2
// unless QT_SCALE_FACTOR says otherwise; the application object starts Qt as the program
// does, so that a fractional factor is made whole as it is for the program.
#include "platform/Application.h"
#include "support/SanitizerOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(CORVELLE_SANITIZE_OPTIONS)
// The application object's toolkit lives as long as the process, as in the program, and so
// do the fonts that fontconfig loaded for it: the leak that the smoke test's suppressions
// leave aside for the real program (tests/smoke/lsan-suppressions.txt). Ours are still
// reported.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_SCALE_FACTOR", "2", 0);
    Application->Initialize();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
