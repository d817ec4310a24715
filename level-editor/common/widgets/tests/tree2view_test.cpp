#include "widgets/tree2view.h"
#include <gtest/gtest.h>
TEST(Tree2View, Builds) { vantor::TTree2View v; EXPECT_EQ(v.Items()->GetCount(), 0); }
