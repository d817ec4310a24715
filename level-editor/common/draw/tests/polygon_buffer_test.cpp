#include "draw/core/fgbuffer.h"
#include "draw/core/polygon.h"

#include <gtest/gtest.h>

using namespace vantor;

TEST(Smoke, Builds) { TFastGraphBuffer b; b.CreateBuffer(); EXPECT_EQ(b.Width(), 128); }
