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
// shows the exit status and stays open until the user closes it (its Close button or Escape, once
// the batch has ended). Closing it while the batch runs ends the batch and everything it started.
// It is a window of its own, not a child of the window it was opened for: that window may close
// while the build goes on, and the program runs until its last window, the console included, has
// closed.
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QProcess;
class QPushButton;

namespace plat {

class BatchConsole : public QWidget {
    Q_OBJECT
public:
    // A top-level window; with `owner` it opens centred on the owner's window and stays above it
    // while that window is shown.
    explicit BatchConsole(QWidget* owner = nullptr);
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
    // "Close": enabled once the batch has ended (or could not start).
    QPushButton* closeButton;

signals:
    void finished(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followOwner(bool ownerShown);
    void append(const QString& text);
    void readOutput();
    void ended(int code, bool crashed);
    void endGroup();

    QProcess* process_ = nullptr;
    std::optional<int> exitCode_;
    QPointer<QWidget> owner_;
    bool placed_ = false;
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
