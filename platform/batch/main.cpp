// batrun [--hold] FILE.BAT [args]: runs a batch file of the suite in the current folder; the
// exit code is the batch's. See batch.h for the lines it understands.
#include "platform/batch/batch.h"
#include "platform/core/process.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// A terminal window closes when its program ends: what the batch showed would be gone before
// it could be read, unless the batch itself ended waiting in "pause".
void holdUntilEnter(int code)
{
    if (code == plat::kBatrunNotFound)
        std::printf("\nThe batch ended: a program it names was not found (exit code %d). "
                    "Press Enter to close this window.", code);
    else
        std::printf("\nThe batch ended with exit code %d. Press Enter to close this window.", code);
    std::fflush(stdout);
    char c = 0;
    for (;;) {
        ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
    }
}

} // namespace

int main(int argc, char** argv)
{
    int first = 1;
    bool hold = false;
    if (first < argc && std::strcmp(argv[first], "--hold") == 0) {
        hold = true;
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "Usage: batrun [--hold] FILE.BAT [args]\n");
        if (hold)
            holdUntilEnter(1);
        return 1;
    }
    int code = 1;
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    plat::BatchInterpreter interpreter(ec ? std::filesystem::path() : here);
    if (ec) {
        std::fprintf(stderr, "batrun: the current folder cannot be read: %s\n", ec.message().c_str());
    } else {
        std::vector<std::string> args(argv + first + 1, argv + argc);
        code = interpreter.runFile(argv[first], args);
        // Said as such, not as what 9009 leaves of itself in a process's 8 bits (49).
        if (code == plat::BatchInterpreter::kProgramNotFound)
            code = plat::kBatrunNotFound;
    }
    if (hold && (ec || !interpreter.endedInPause()))
        holdUntilEnter(code);
    // A process reports only the low 8 bits: an errorlevel such as 256 must not read as success.
    if (code != 0 && (code & 0xFF) == 0)
        return 1;
    return code & 0xFF;
}
