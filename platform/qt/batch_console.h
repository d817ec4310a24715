#pragma once
// Running a batch file where the user can watch it: the suite's `batrun` interpreter in a
// terminal window when the desktop has one, otherwise in BatchConsole, a small window of our own.
//
//   plat::BatchRun run = plat::runBatchVisibly(batrun, "qbuild.bat", folder, parentWindow);
//   // run.started: false when nothing could run it (run.error says why).
//   // run.console: the console window, or nullptr when a terminal shows the batch.
//
// The console shows standard output and standard error merged, in the order they arrive, sends
// each line typed into its input field to the batch (so "pause" can be answered), and at the end
// shows the exit status and stays open until the user closes it. Closing it while the batch runs
// ends the batch and everything it started.
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QProcess;

namespace plat {

class BatchConsole : public QWidget {
    Q_OBJECT
public:
    // A top-level window; with `parent` it stays above that window.
    explicit BatchConsole(QWidget* parent = nullptr);
    ~BatchConsole() override;

    // Runs `batrun batchFile args...` in `folder`. False when it could not be started; the
    // window then says why and `finished` is not sent.
    bool run(const std::filesystem::path& batrun, const std::string& batchFile, const std::filesystem::path& folder,
             const std::vector<std::string>& args = {});
    // Sends one line (a line feed is added) to the batch's input and shows it in the output.
    void sendLine(const QString& line);

    bool isRunning() const;
    // The batch's exit code once it has ended.
    std::optional<int> exitCode() const { return exitCode_; }
    // Everything shown so far.
    QString transcript() const;

    QPlainTextEdit* output;
    QLineEdit* input;

signals:
    void finished(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void append(const QString& text);
    void readOutput();
    void ended(int code, bool crashed);
    void endGroup();

    QProcess* process_ = nullptr;
    std::optional<int> exitCode_;
};

struct BatchRun {
    bool started = false;
    BatchConsole* console = nullptr; // deletes itself when closed
    std::string error;
};

// Runs the batch in the terminal of terminalCommand() (platform/core/process.h; $SUITE_TERMINAL=none
// forces the console), or, when there is none or it cannot be started, in a new BatchConsole.
BatchRun runBatchVisibly(const std::filesystem::path& batrun, const std::string& batchFile,
                         const std::filesystem::path& folder, QWidget* parent = nullptr);

} // namespace plat
