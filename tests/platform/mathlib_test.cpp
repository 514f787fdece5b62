// The trigonometric functions opened from the math library on first use.
#include "platform/mathlib.h"

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <thread>
#include <vector>

namespace {

bool sameBits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Each gives the library's own result, the first calls coming from several threads at
// once (the library is opened once, whichever comes first).
TEST(MathLibrary, EachFunctionIsTheLibrarysOwn) {
    const double values[] = {0.0, -0.0, 0.5, -1.25, 3.141592653589793, 1e22, 1e-300, INFINITY, NAN};
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (double v : values) {
                double x = v + t;
                if (!sameBits(MkMathSin(x), sin(x)) && !(isnan(x) && isnan(MkMathSin(x)))) wrong[t]++;
                if (!sameBits(MkMathCos(x), cos(x)) && !(isnan(x) && isnan(MkMathCos(x)))) wrong[t]++;
                if (!sameBits(MkMathTan(x), tan(x)) && !(isnan(x) && isnan(MkMathTan(x)))) wrong[t]++;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; t++) EXPECT_EQ(0, wrong[t]) << "thread " << t;
    EXPECT_TRUE(isnan(MkMathSin(INFINITY)));
    EXPECT_TRUE(sameBits(-0.0, MkMathTan(-0.0)));
}
