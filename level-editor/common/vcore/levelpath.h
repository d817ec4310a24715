#pragma once
// Level file names as the editors show and remember them.
#include <string>

namespace vantor {

// The path without its "." and ".." steps ("maps/../room.Vantor" is "room.Vantor"), so that the
// status line and the recent files name one file one way. Where a step back over a link to a
// folder would lead elsewhere than the shorter path, the path is kept as given.
std::string WithoutDotSteps(const std::string& path);

} // namespace vantor
