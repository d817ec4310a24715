#pragma once
// TolvIns: the installer support library (libtolvins.so).
//
// An installer calls TolvIns_SetINI after the suite's files are in place: it asks for each game
// whether it is installed and where its program is, creates the game folders the level editor
// needs and writes the level editor's first settings file, "VANTOR.INI", in the installation
// folder. TolvIns_DelFiles removes two program files of earlier products from that folder.
//
// Both take five pointer-size arguments: the installer's window, two unused, the installation
// folder (NUL-terminated, with or without a final separator; empty or null means the folder of
// the running program) and one unused. Questions and the file dialog go through the prompts
// object set with TolvIns_SetPrompts; without one every question is answered No and messages go
// to standard error.
#include <cstdint>

namespace plat {
class UserPrompts;
}

#define TOLVINS_EXPORT __attribute__((visibility("default")))

extern "C" {

// 1 when "VANTOR.INI" was written completely; 0 when a write failed (the user is told).
TOLVINS_EXPORT std::uint8_t TolvIns_SetINI(void* ownerWindow, void* unused2, void* unused3, const char* installFolder,
                            void* unused5);
// Always 1; missing files are passed over.
TOLVINS_EXPORT std::uint8_t TolvIns_DelFiles(void* ownerWindow, void* unused2, void* unused3, const char* installFolder,
                              void* unused5);
// The prompts used by later calls (null: none); the caller keeps it alive.
TOLVINS_EXPORT void TolvIns_SetPrompts(plat::UserPrompts* prompts);
}
