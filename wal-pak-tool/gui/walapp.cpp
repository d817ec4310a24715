#include "wal-pak-tool/gui/walapp.h"

#include "wal-pak-tool/core/startup.h"
#include "wal-pak-tool/gui/walmain.h"

#include "platform/qt/single_instance.h"

#include <QDir>
#include <QFileInfo>

namespace pemrose {

QByteArray handOverMessage(const std::string& commandLine)
{
    std::string path = pathFromCommandLine(commandLine);
    if (path.empty())
        return {};
    QString file = QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
    return QFileInfo(file).absoluteFilePath().toLocal8Bit();
}

void connectHandOver(plat::SingleInstance& instance, CWalToolDlg& dlg)
{
    // Queued: the file is opened (and may ask questions) after the socket has answered.
    QObject::connect(
        &instance, &plat::SingleInstance::messageReceived, &dlg,
        [&dlg](const QByteArray& message) {
            if (!message.isEmpty())
                dlg.handOver(message.toStdString());
            dlg.showNormal();
            dlg.raise();
            dlg.activateWindow();
        },
        Qt::QueuedConnection);
}

int CWalToolApp::InitInstance(const std::string& commandLine)
{
    plat::SingleInstance instance("pemrose");
    bool primary = instance.tryBecomePrimary();
    // Another copy runs: it takes the file (or only comes to the front). When it cannot be
    // reached, this copy runs on its own rather than not at all.
    if (!primary && instance.sendToPrimary(handOverMessage(commandLine)))
        return 0;
    CWalToolDlg dlg;
    dlg.setCommandLine(commandLine);
    if (primary)
        connectHandOver(instance, dlg);
    dlg.OnInitDialog();
    dlg.exec();
    return 0;
}

} // namespace pemrose
