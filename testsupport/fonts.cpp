/*
 * Measures nine ten-character runs (narrow and wide letters, digits, dots, spaces, underscores)
 * and reports one width only when every advance equals the first.
 */
#include "testsupport/fonts.h"

#include <QFontMetrics>
#include <QStringList>

namespace testsupport {

bool everyCharacterOneWidth(const QFont& font)
{
    const QFontMetrics fm(font);
    const QStringList runs = {"iiiiiiiiii", "MMMMMMMMMM", "WWWWWWWWWW", "llllllllll", "0000000000",
                              "..........", "          ", "__________", "mmmmmmmmmm"};
    const int width = fm.horizontalAdvance(runs.front());
    // A non-positive width fails.
    if (width <= 0)
        return false;
    for (const QString& run : runs)
        if (fm.horizontalAdvance(run) != width)
            return false;
    return true;
}

} // namespace testsupport
