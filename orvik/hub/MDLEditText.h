#pragma once
// Interval lines of the scene and skin-group editors, always with "." as separator.
#include <string>
#include <vector>

namespace orvik {

std::string IntervalText(float value);
// EConvertError for a text that is not a number.
float IntervalValue(const std::string& line);
// EListError for a missing line.
const std::string& IntervalLine(const std::vector<std::string>& lines, int i);

} // namespace orvik
