#include "platform/qt/batch_console.h"

#include "platform/core/process.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace plat {

// A dialog-type window: on X11 only such a window carries its transient parent to the window
// manager, which then keeps it above the window it was opened for (a plain window opened behind
// that window under openbox). It keeps the buttons of a window of its own.
BatchConsole::BatchConsole(QWidget* owner)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                           Qt::WindowCloseButtonHint),
      owner_(owner ? owner->window() : nullptr)
{
    setObjectName("BatchConsole");
    output = new QPlainTextEdit(this);
    output->setObjectName("output");
    output->setReadOnly(true);
    output->setLineWrapMode(QPlainTextEdit::NoWrap);
    output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    input = new QLineEdit(this);
    input->setObjectName("input");
    input->setPlaceholderText("Type a line for the batch and press Enter");
    closeButton = new QPushButton("Close", this);
    closeButton->setObjectName("close");
    closeButton->setEnabled(false);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    auto* row = new QHBoxLayout;
    row->addWidget(input, 1);
    row->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(output, 1);
    layout->addLayout(row);
    resize(720, 420);
    if (owner_)
        owner_->installEventFilter(this);
    connect(input, &QLineEdit::returnPressed, this, [this] {
        sendLine(input->text());
        input->clear();
    });
}

BatchConsole::~BatchConsole() { endGroup(); }

bool BatchConsole::run(const std::filesystem::path& batrun, const std::string& batchFile,
                       const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    if (process_)
        return false;
    setWindowTitle(QString::fromStdString(batchFile + " - " + folder.string()));
    process_ = new QProcess(this);
    // One channel: what the programs write to either stream shows in the order written.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setWorkingDirectory(QString::fromStdString(folder.string()));
    // Its own process group, so closing the window ends the compilers the batch started too.
    process_->setChildProcessModifier([] { ::setpgid(0, 0); });
    QStringList list{QString::fromStdString(batchFile)};
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    connect(process_, &QProcess::readyReadStandardOutput, this, &BatchConsole::readOutput);
    connect(process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { ended(code, status == QProcess::CrashExit); });
    process_->start(QString::fromStdString(batrun.string()), list);
    if (!process_->waitForStarted(10000)) {
        append("Unable to run " + QString::fromStdString(batrun.string()) + ": " + process_->errorString() + "\n");
        input->setEnabled(false);
        closeButton->setEnabled(true);
        process_->deleteLater();
        process_ = nullptr;
        return false;
    }
    input->setFocus();
    return true;
}

void BatchConsole::append(const QString& text)
{
    QString t = text;
    t.remove('\r');
    output->moveCursor(QTextCursor::End);
    output->insertPlainText(t);
    output->verticalScrollBar()->setValue(output->verticalScrollBar()->maximum());
}

void BatchConsole::readOutput()
{
    if (process_)
        append(QString::fromLocal8Bit(process_->readAllStandardOutput()));
}

void BatchConsole::sendLine(const QString& line)
{
    if (!isRunning())
        return;
    append(line + "\n");
    process_->write((line + "\n").toLocal8Bit());
}

bool BatchConsole::isRunning() const { return process_ && process_->state() != QProcess::NotRunning; }

QString BatchConsole::transcript() const { return output->toPlainText(); }

void BatchConsole::ended(int code, bool crashed)
{
    readOutput();
    if (!output->toPlainText().isEmpty() && !output->toPlainText().endsWith('\n'))
        append("\n");
    exitCode_ = code;
    append(crashed                     ? QString("\nThe batch was ended by a signal.\n")
           : code == kBatrunNotFound ? QString("\nThe batch ended: a program it names was not found (exit code %1).\n").arg(code)
                                     : QString("\nThe batch ended with exit code %1.\n").arg(code));
    input->setEnabled(false);
    closeButton->setEnabled(true);
    closeButton->setDefault(true);
    closeButton->setFocus();
    emit finished(code);
}

void BatchConsole::endGroup()
{
    if (!isRunning())
        return;
    const qint64 pid = process_->processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process_->waitForFinished(3000);
}

void BatchConsole::closeEvent(QCloseEvent* event)
{
    endGroup();
    QWidget::closeEvent(event);
}

void BatchConsole::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the console as its button does, once nothing is left to end.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!isRunning())
            close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BatchConsole::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!placed_ && owner_) {
        // Over the middle of the window it was opened for, not in the screen's corner, where it
        // hid the level and, without a window manager, could not be moved away.
        placed_ = true;
        QRect frame = frameGeometry();
        frame.moveCenter(owner_->frameGeometry().center());
        move(frame.topLeft());
    }
    followOwner(owner_ && owner_->isVisible());
    // A new console is what the user looks at next: in front, with the keys (for "pause").
    raise();
    activateWindow();
}

bool BatchConsole::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == owner_ && (event->type() == QEvent::Hide || event->type() == QEvent::Show))
        followOwner(event->type() == QEvent::Show);
    return QWidget::eventFilter(watched, event);
}

void BatchConsole::followOwner(bool ownerShown)
{
    // Above the owner while it is shown; once it has closed the console stands on its own, and
    // as a window of its own it keeps the program running until it is closed.
    QWindow* mine = windowHandle();
    if (!mine)
        return;
    QWindow* theirs = ownerShown && owner_ ? owner_->windowHandle() : nullptr;
    if (mine->transientParent() != theirs)
        mine->setTransientParent(theirs);
}

BatchRun runBatchVisibly(const std::filesystem::path& batrun, const std::string& batchFile,
                         const std::filesystem::path& folder, QWidget* parent)
{
    BatchRun result;
    const std::vector<std::string> terminal = batchTerminalCommand(batrun.string(), {batchFile});
    if (!terminal.empty()) {
        QStringList args;
        for (std::size_t i = 1; i < terminal.size(); ++i)
            args << QString::fromStdString(terminal[i]);
        if (QProcess::startDetached(QString::fromStdString(terminal[0]), args,
                                    QString::fromStdString(folder.string()))) {
            result.started = true;
            return result;
        }
    }
    auto* console = new BatchConsole(parent);
    console->setAttribute(Qt::WA_DeleteOnClose);
    result.console = console;
    result.started = console->run(batrun, batchFile, folder);
    if (!result.started)
        result.error = console->transcript().trimmed().toStdString();
    console->show();
    return result;
}

} // namespace plat
