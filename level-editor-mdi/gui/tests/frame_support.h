#pragma once
// What Vantor1's window tests share: the program folder a frame starts from, and its menu items.
#include "testsupport/testsupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <filesystem>
#include <string>

// The program folder of a Vantor1 that has found its game: the game's program, the palette and a
// settings file naming the program, followed by `moreSettings` (lines of the settings file).
inline std::filesystem::path WriteFoundGame(const testsupport::TempDir& dir, const std::string& moreSettings = {})
{
    std::filesystem::create_directories(dir / "quake");
    testsupport::writeText(dir / "quake" / "QUAKE.EXE", "program");
    dir.copyFixture("palette/palette.lmp", "palette.lmp");
    const std::filesystem::path ini = dir / "vantor1.INI";
    testsupport::writeText(ini, "[setup]\r\nQuakeLocation=" + (dir / "quake" / "QUAKE.EXE").string() + "\r\n" +
                                    moreSettings);
    return ini;
}

// "File/Build Level..." and the like, found by captions without their "&"; null when missing.
inline QAction* MenuAction(QMainWindow& w, const QString& path)
{
    QList<QAction*> actions = w.menuBar()->actions();
    QAction* found = nullptr;
    for (const QString& part : path.split('/')) {
        found = nullptr;
        for (QAction* a : actions)
            if (QString(a->text()).remove('&') == part) {
                found = a;
                break;
            }
        if (!found)
            return nullptr;
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}
