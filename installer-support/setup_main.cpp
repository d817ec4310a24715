// tolvins-setup [FOLDER]: writes the level editor's first settings file for an installation of the
// suite, as an installer does: loads libtolvins.so from beside this program and calls
// TolvIns_SetINI and then TolvIns_DelFiles for FOLDER (default: this program's folder).
// Exit code 0 when the settings file was written, 1 otherwise.
#include "platform/core/paths.h"
#include "platform/qt/qt_prompts.h"

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <dlfcn.h>

namespace plat {
class UserPrompts;
}

namespace {

using Export = std::uint8_t (*)(void*, void*, void*, const char*, void*);
using SetPrompts = void (*)(plat::UserPrompts*);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() > 2 || (args.size() == 2 && (args[1] == "--help" || args[1] == "-h"))) {
        std::fprintf(stderr, "Usage: tolvins-setup [FOLDER]\n");
        return args.size() == 2 ? 0 : 2;
    }
    std::string folder = args.size() == 2 ? args[1].toLocal8Bit().toStdString() : std::string();

    // The library is the one beside this program, never one found along a search path.
    std::string lib = (plat::programDir() / "libtolvins.so").string();
    void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "Cannot load %s: %s\n", lib.c_str(), ::dlerror());
        return 1;
    }
    auto setIni = reinterpret_cast<Export>(::dlsym(handle, "TolvIns_SetINI"));
    auto delFiles = reinterpret_cast<Export>(::dlsym(handle, "TolvIns_DelFiles"));
    auto setPrompts = reinterpret_cast<SetPrompts>(::dlsym(handle, "TolvIns_SetPrompts"));
    if (!setIni || !delFiles || !setPrompts) {
        std::fprintf(stderr, "%s lacks the installer exports\n", lib.c_str());
        return 1;
    }
    plat::QtPrompts prompts;
    setPrompts(&prompts);
    std::uint8_t written = setIni(nullptr, nullptr, nullptr, folder.c_str(), nullptr);
    delFiles(nullptr, nullptr, nullptr, folder.c_str(), nullptr);
    setPrompts(nullptr);
    return written ? 0 : 1;
}
