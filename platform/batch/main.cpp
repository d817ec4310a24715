// batrun FILE.BAT [args]: runs a batch file of the suite in the current folder; the exit code
// is the batch's. See batch.h for the lines it understands.
#include "platform/batch/batch.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: batrun FILE.BAT [args]\n");
        return 1;
    }
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) {
        std::fprintf(stderr, "batrun: the current folder cannot be read: %s\n", ec.message().c_str());
        return 1;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    plat::BatchInterpreter interpreter(here);
    // A process reports only the low 8 bits: an errorlevel such as 256 must not read as success.
    int code = interpreter.runFile(argv[1], args);
    if (code != 0 && (code & 0xFF) == 0)
        return 1;
    return code & 0xFF;
}
