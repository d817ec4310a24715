// The batch interpreter on a batch file's text, in a private folder with a few programs, maps
// and a second batch to hand over to. Nothing runs, is copied or deleted: the actions only
// count, so that any line the fuzzer makes up stays harmless.
#include "fuzz/fuzz_support.h"
#include "platform/batch/batch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;

struct CountingActions : plat::BatchActions {
    unsigned calls = 0;
    int runProgram(const fs::path&, const std::vector<std::string>& argv, const fs::path&, const plat::BatchIo&,
                   int& startError) override
    {
        // Every outcome in turn: success, a failing status, a start that fails.
        switch (++calls % 3) {
        case 0: startError = ENOEXEC; return 0;
        case 1: return 0;
        default: return static_cast<int>(argv.size());
        }
    }
    void copyFile(const fs::path&, const fs::path&) override
    {
        if (++calls % 4 == 0)
            throw plat::FileError("cannot write");
    }
    int removeFile(const fs::path&) override { return ++calls % 5 == 0 ? EACCES : 0; }
};

const fs::path& sandbox()
{
    static const fs::path dir = [] {
        const fs::path d = fuzz::workDir() / "batch";
        fs::create_directories(d / "bin");
        fs::create_directories(d / "maps" / "sub dir");
        for (const char* program : {"bin/qbsp", "bin/LIGHT.EXE", "bin/vis", "maps/h2.exe"}) {
            std::ofstream(d / program) << "#!/bin/sh\n";
            ::chmod((d / program).c_str(), 0755);
        }
        for (const char* file : {"maps/e1m1.map", "maps/E1M1.H1", "maps/e1m1.h2", "maps/readme", "maps/sub dir/x.pts"})
            std::ofstream(d / file) << "x";
        ::setenv("PATH", (d / "bin").c_str(), 1);
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& dir = sandbox();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The same text as a batch that a line may hand over to.
    fuzz::writeInput(data, size, "batch/maps/CALL.BAT");
    static const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    CountingActions actions;
    plat::BatchInterpreter interpreter(dir / "maps", {devnull, devnull, devnull}, &actions);
    interpreter.setLineLimit(200);
    fuzz::refused<>([&] { (void)interpreter.runText(text, "build.bat", {"e1m1", "two words"}); });
    return 0;
}
