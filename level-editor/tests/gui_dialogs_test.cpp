#include "gui/surface.h"
#include <gtest/gtest.h>
TEST(Gui, Builds) {}
