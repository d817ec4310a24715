/*
 * Creates the Qt application, joins the arguments after the program name into one command line and
 * returns InitInstance's result.
 */
#include "wal-pak-tool/core/startup.h"
#include "wal-pak-tool/gui/walapp.h"

#include <QApplication>

#include <algorithm>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Pemrose");
    std::string commandLine = pemrose::commandLineFromArgs(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    pemrose::CWalToolApp theApp;
    return theApp.InitInstance(commandLine);
}
