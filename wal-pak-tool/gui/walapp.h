#pragma once
// Start-up: one running copy per user; a second start hands its file to the first and ends.
#include <QByteArray>
#include <QString>
#include <string>

namespace plat {
class SingleInstance;
}

namespace pemrose {

class CWalToolDlg;

// The file of a command line, made absolute so the running copy finds it from its own folder.
QByteArray handOverMessage(const std::string& commandLine);
// Connects the running copy's socket to its main dialog: each message is a file to open
// (empty: just come to the front).
void connectHandOver(plat::SingleInstance& instance, CWalToolDlg& dlg);

class CWalToolApp {
public:
    // Runs the program: returns the exit code. `commandLine` is the first argument, or empty.
    int InitInstance(const std::string& commandLine);
};

} // namespace pemrose
