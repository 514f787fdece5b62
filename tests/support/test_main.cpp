// The test programs' main: GoogleTest's, except that a run whose filter selects no test
// fails. A plain run names its cases by filter; a case renamed or a file left out of the
// plain build must not pass for a run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdio.h>

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (result == 0 && !GTEST_FLAG_GET(list_tests) && testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        fprintf(stderr, "no test matches the filter \"%s\"\n", GTEST_FLAG_GET(filter).c_str());
        return 1;
    }
    return result;
}
