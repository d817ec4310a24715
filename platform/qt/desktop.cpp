#include "desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace plat {

bool openDocument(const std::string& target)
{
    QString t = QString::fromLocal8Bit(target.data(), qsizetype(target.size())).trimmed();
    if (t.isEmpty())
        return false;
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+:");
    if (scheme.match(t).hasMatch() && !t.startsWith("file:", Qt::CaseInsensitive))
        return QDesktopServices::openUrl(QUrl(t));
    if (t.startsWith("www.", Qt::CaseInsensitive))
        return QDesktopServices::openUrl(QUrl("http://" + t));
    QUrl url = t.startsWith("file:", Qt::CaseInsensitive) ? QUrl(t) : QUrl::fromLocalFile(t);
    if (!QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

bool openInTextEditor(const std::string& path)
{
    // The desktop's opener picks the user's editor for text files.
    return openDocument(path);
}

} // namespace plat
