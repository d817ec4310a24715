#pragma once
// Shared helpers of the earlier edition's tests.
#include "level-editor-mdi/v1core/map.h"

#include <string>
#include <vector>

namespace v1test {

// Brush and entity counts of a map source file, counted from its braces alone.
struct SourceCounts {
    int entities = 0;
    int brushes = 0;
};

inline SourceCounts countBraces(const std::string& text)
{
    SourceCounts c;
    int depth = 0;
    std::string::size_type pos = 0;
    while (pos < text.size()) {
        std::string::size_type end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        std::string::size_type first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "//") == 0)
            continue;
        if (line[first] == '{') {
            if (depth == 0)
                ++c.entities;
            else
                ++c.brushes;
            ++depth;
        } else if (line[first] == '}') {
            --depth;
        }
    }
    return c;
}

inline int totalBrushes(vantor1::TQMap& map)
{
    int n = 0;
    for (vantor1::TQEntity* e : map.Entities())
        n += e->Brushes().Count();
    return n;
}

} // namespace v1test
