#include "walapp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("Pemrose");
    std::string commandLine = argc > 1 ? argv[1] : "";
    pemrose::CWalToolApp theApp;
    return theApp.InitInstance(commandLine);
}
