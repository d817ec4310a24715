#pragma once
// Splits a text into whitespace-separated tokens line by line, with ";" and "#" comments
// and a line counter. One module-wide scanner: one text at a time, on one thread.
#include <string>

#include "orvik/foundation/core/Streams.h"

namespace orvik {

class EScriptError : public Exception {
public:
    using Exception::Exception;
};

extern int ScriptLine;
extern bool EndOfScript;
// At most 127 characters.
extern std::string Token;

void LoadScript(TStream& stream);
bool GetToken(bool crossLines);
bool TokenAvailable();

} // namespace orvik
