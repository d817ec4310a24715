#include "platform/qt/desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QUrl>

namespace plat {

bool openDocument(const std::string& target)
{
    QString t = QString::fromLocal8Bit(target.data(), qsizetype(target.size())).trimmed();
    if (t.isEmpty())
        return false;
    // A scheme needs at least two characters before the colon, so a drive path like "C:\doc" is
    // not taken for a URL. A "file:" URL goes on to the local checks.
    static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+:");
    if (scheme.match(t).hasMatch() && !t.startsWith("file:", Qt::CaseInsensitive))
        return QDesktopServices::openUrl(QUrl(t));
    if (t.startsWith("www.", Qt::CaseInsensitive))
        return QDesktopServices::openUrl(QUrl("http://" + t));
    // A file: URL is parsed as given and a plain path is converted, so the existence check sees a
    // local path in both cases.
    QUrl url = t.startsWith("file:", Qt::CaseInsensitive) ? QUrl(t) : QUrl::fromLocalFile(t);
    if (!QFileInfo::exists(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

std::string openDocumentFailure(const std::string& target)
{
    QString t = QString::fromLocal8Bit(target.data(), qsizetype(target.size())).trimmed();
    const bool local = !t.contains(QRegularExpression("^[A-Za-z][A-Za-z0-9+.-]+:")) ||
                       t.startsWith("file:", Qt::CaseInsensitive);
    if (local && !t.startsWith("www.", Qt::CaseInsensitive)) {
        QUrl url = t.startsWith("file:", Qt::CaseInsensitive) ? QUrl(t) : QUrl::fromLocalFile(t);
        if (!QFileInfo::exists(url.toLocalFile()))
            return "the file does not exist";
    }
    if (QStandardPaths::findExecutable("xdg-open").isEmpty())
        return "no program to open it is installed: the desktop's opener \"xdg-open\" (package xdg-utils) "
               "was not found on the PATH";
    return "the desktop's opener \"xdg-open\" found no program for it";
}

std::optional<std::string> openHelpFile(const std::string& file)
{
    if (openDocument(file))
        return std::nullopt;
    return "Cannot open the help file " + file + ": " + openDocumentFailure(file) + ".";
}

bool openInTextEditor(const std::string& path)
{
    QString file = QString::fromLocal8Bit(path.data(), qsizetype(path.size()));
    if (!QFileInfo::exists(file))
        return false;
    // By type a ".BAT" file would go to a program launcher, not an editor: ask for a text
    // editor by name ($SUITE_TEXT_EDITOR, then the common desktop editors), else the opener.
    QStringList editors;
    QString chosen = qEnvironmentVariable("SUITE_TEXT_EDITOR");
    if (!chosen.isEmpty())
        editors << chosen;
    editors << "gnome-text-editor" << "gedit" << "kate" << "kwrite" << "mousepad" << "xed" << "pluma"
            << "featherpad" << "leafpad";
    for (const QString& editor : editors) {
        QString program = QStandardPaths::findExecutable(editor);
        // The first editor that is found on the PATH and starts wins; one that fails to start lets
        // the next be tried.
        if (!program.isEmpty() && QProcess::startDetached(program, {file}))
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace plat
