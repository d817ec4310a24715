#include "platform/qt/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace plat {

static QString q(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }

QString qtFileFilter(const std::string& windowsFilter)
{
    QStringList parts = q(windowsFilter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Native dialogs may match case-sensitively: offer each pattern in both cases.
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            QString pattern = p.trimmed() == "*.*" ? QString("*") : p.trimmed();
            for (const QString& v : {pattern, pattern.toLower(), pattern.toUpper()})
                if (!patterns.contains(v))
                    patterns << v;
        }
        out << parts[i] + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

PromptAnswer QtPrompts::ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                            PromptIcon icon)
{
    QMessageBox box(parent_);
    box.setWindowTitle(q(caption));
    box.setText(q(text));
    switch (icon) {
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::None: break;
    }
    switch (buttons) {
    case PromptButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case PromptButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case PromptButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return buttons == PromptButtons::YesNo ? PromptAnswer::No : PromptAnswer::Cancel;
    }
}

std::optional<std::string> QtPrompts::chooseOpenFile(const std::string& caption, const std::string& filter,
                                                     const std::string& initialDir)
{
    QString f = QFileDialog::getOpenFileName(parent_, q(caption), q(initialDir), qtFileFilter(filter));
    if (f.isEmpty())
        return std::nullopt;
    return f.toLocal8Bit().toStdString();
}

std::optional<std::vector<std::string>> QtPrompts::chooseOpenFiles(const std::string& caption, const std::string& filter,
                                                                   const std::string& initialDir)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(parent_, q(caption), q(initialDir), qtFileFilter(filter));
    if (chosen.isEmpty())
        return std::nullopt;
    std::vector<std::string> files;
    for (const QString& f : chosen)
        files.push_back(f.toLocal8Bit().toStdString());
    return files;
}

std::optional<std::string> QtPrompts::chooseSaveFile(const std::string& caption, const std::string& filter,
                                                     const std::string& initialDir, const std::string& defaultName)
{
    QString start = q(initialDir);
    if (!defaultName.empty())
        start = start.isEmpty() ? q(defaultName) : start + "/" + q(defaultName);
    QString f = QFileDialog::getSaveFileName(parent_, q(caption), start, qtFileFilter(filter));
    if (f.isEmpty())
        return std::nullopt;
    return f.toLocal8Bit().toStdString();
}

std::optional<std::string> QtPrompts::chooseFolder(const std::string& caption, const std::string& initialDir)
{
    QString d = QFileDialog::getExistingDirectory(parent_, q(caption), q(initialDir));
    if (d.isEmpty())
        return std::nullopt;
    return d.toLocal8Bit().toStdString();
}

void QtPrompts::beep() { QApplication::beep(); }

} // namespace plat
