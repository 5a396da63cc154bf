// Main of the high-density test program: Qt's offscreen platform at a scale factor of 2
// unless QT_SCALE_FACTOR says otherwise; the application object starts Qt as the program
// does, so that a fractional factor is made whole as it is for the program.
#include "platform/Application.h"
#include "support/SanitizerOptions.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_SCALE_FACTOR", "2", 0);
    Application->Initialize();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
