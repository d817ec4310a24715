/*
 * An empty test case that passes whenever this test target compiles and links.
 */
#include <gtest/gtest.h>
TEST(FramePlaceholder, Builds) {}
