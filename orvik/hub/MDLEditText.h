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
// The durations in lines for the current ones, all read before any is stored: each a finite
// number above 0 (the games refuse any other interval), EConvertError naming the duration
// otherwise. A line as shown for a current duration keeps it exactly.
std::vector<float> IntervalValues(const std::vector<std::string>& lines, const std::vector<float>& current);

} // namespace orvik
