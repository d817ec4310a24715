/*
 * Tokenises a whole stream using module-level state. LoadScript copies the stream into a byte
 * buffer and resets the read position, line counter, end flag and token. GetToken then advances
 * through the buffer, while TokenAvailable only looks ahead. Only byte 10 ends a line, and every
 * byte up to 32 counts as white space. Passing crossLines as false means the token must be on the
 * current line: a line end, a comment or the end of the text then throws EScriptError naming the
 * line.
 */
#include "orvik/foundation/core/ScriptScan.h"

#include <vector>

#include "orvik/foundation/core/Format.h"

namespace orvik {

int ScriptLine = 1;
bool EndOfScript = false;
std::string Token;

namespace {
std::vector<std::uint8_t> gScript;
std::size_t gPos = 0;

bool white(std::uint8_t c) { return c <= 32; }
[[noreturn]] void incomplete() { throw EScriptError(Format("Line %d is incomplete", {ScriptLine})); }
} // namespace

void LoadScript(TStream& stream)
{
    gScript.clear();
    stream.SetPosition(0);
    std::int64_t size = stream.GetSize();
    // A negative size is treated as an empty script.
    gScript.resize(std::size_t(size > 0 ? size : 0));
    stream.ReadBuffer(gScript.data(), std::int64_t(gScript.size()));
    gPos = 0;
    ScriptLine = 1;
    EndOfScript = false;
    Token.clear();
}

bool GetToken(bool crossLines)
{
    const std::size_t end = gScript.size();
    if (gPos >= end) {
        // At the end of the text with crossLines set, EndOfScript is set and false is returned.
        if (!crossLines)
            incomplete();
        EndOfScript = true;
        return false;
    }
    for (;;) {
        // Skip white space; line feeds move to the next line.
        while (gPos < end && white(gScript[gPos])) {
            if (gScript[gPos] == 10) {
                if (!crossLines)
                    incomplete();
                ++ScriptLine;
                // Consecutive line feeds are skipped together.
                while (gPos < end && gScript[gPos] == 10)
                    ++gPos;
                continue;
            }
            ++gPos;
        }
        if (gPos >= end) {
            if (!crossLines)
                incomplete();
            EndOfScript = true;
            return true;
        }
        // A comment runs to the line feed, which is left in place so the next pass counts the
        // line.
        if (gScript[gPos] == ';' || gScript[gPos] == '#') {
            if (!crossLines)
                incomplete();
            while (gPos < end && gScript[gPos] != 10)
                ++gPos;
            if (gPos >= end) {
                EndOfScript = true;
                return false;
            }
            continue;
        }
        break;
    }
    Token.clear();
    // A token ends at white space or ";", so a "#" inside a token stays part of it.
    while (gPos < end && !white(gScript[gPos]) && gScript[gPos] != ';') {
        // The check runs before each append, so a 128th character throws.
        if (Token.size() >= 127)
            throw EScriptError(Format("Token too large on line %d", {ScriptLine}));
        Token += char(gScript[gPos++]);
    }
    return true;
}

bool TokenAvailable()
{
    const std::size_t end = gScript.size();
    std::size_t p = gPos;
    if (p >= end)
        return false;
    while (p < end && white(gScript[p])) {
        if (gScript[p] == 10)
            return false;
        ++p;
    }
    // True only when a non-white byte other than ";" comes before the next line feed. A "#" counts
    // as available.
    return !(p >= end || gScript[p] == ';');
}

} // namespace orvik
