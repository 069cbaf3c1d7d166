/*
 * Runs all registered Google Test tests after isolating the process environment.
 */
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing_support::setUpTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
