// The lab's quantiser keeps the main window's rule, worked out here by hand.
#include "dsp/Quantizer.h"

#include <gtest/gtest.h>

namespace {

TEST(DspQuantizer, MainWindowRuleAtOneBit)
{
    // Step 1: from -1.5 up to (not including) +0.5 gives 0; -1.6 gives -1.
    const dsp::Quantizer q = dsp::Quantizer::MainWindowRule(1.0);
    EXPECT_EQ(q.Step, 1.0);
    const struct {
        double in, out;
    } cases[] = {{0.4, 0.0}, {0.5, 1.0}, {-0.4, 0.0}, {-1.2, 0.0}, {-1.6, -1.0}, {-2.0, -1.0}, {2.7, 3.0}, {0.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(q(c.in), c.out) << c.in;
}

TEST(DspQuantizer, AStepThatIsNotPositiveAndFinitePassesValues)
{
    EXPECT_EQ(dsp::Quantizer::MainWindowRule(5000.0)(0.123456789), 0.123456789);
    EXPECT_EQ(dsp::Quantizer::MainWindowRule(-5000.0)(0.123456789), 0.123456789);
    EXPECT_EQ(dsp::Quantizer::Unquantized()(-0.7), -0.7);
}

} // namespace
