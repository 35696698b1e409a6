#include <gtest/gtest.h>
TEST(NoiseDomain, Placeholder) {}
