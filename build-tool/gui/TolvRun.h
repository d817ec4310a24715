#pragma once
// The run window: runs the build batch through a TRedirector, shows its
// console output line by line, passes typed keys to it, refuses to close while
// it runs and writes "TOLVBUILD.LOG" when logging is on.
#include "build-tool/BuildModel.h"
#include "build-tool/Redirect.h"
#include "build-tool/RunLog.h"
#include "build-tool/gui/RunLogView.h"
#include "build-tool/gui/TolvPrompts.h"

#include <QDialog>
#include <fstream>
#include <memory>

class QLineEdit;
class QListView;
class QFrame;

namespace tolvh2 {

class Tfrm_TolvRunLogWin : public QDialog {
    Q_OBJECT
public:
    Tfrm_TolvRunLogWin(TBuildValues& values, QWidget* parent = nullptr);
    ~Tfrm_TolvRunLogWin() override;

    // Prompts used for messages (tests put scripted ones here).
    void SetPrompts(plat::UserPrompts* prompts) { prompts_ = prompts; }
    // Shows the window modally and runs the batch file once.
    int ShowModalRun();
    // Starts the run in a window that is already shown (ShowModalRun does it on showing).
    void StartRun();
    void AppendOutput(const std::string& text);

    TRedirector& Redirector() { return *redirector_; }
    const TRunLog& Log() const { return log_; }
    // The lines as the list shows them.
    int LineCount() const { return lines_->rowCount(); }
    QString LineText(int row) const { return lines_->Text(row); }
    QListView* lb_LogWinView = nullptr;
    QFrame* Panel1 = nullptr;
    QLineEdit* edt_LogWinInput = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

public slots:
    void reject() override;

private:
    // The close handling: refuses while a child runs, else writes the log and hides.
    void FormClose();
    void DataHandler(const std::uint8_t* buffer, std::size_t count);
    void EndHandler();
    bool edt_LogWinInputKeyPress(QKeyEvent* key);
    void StartCommand(const std::string& commandLine);
    void ReportError(const std::string& text);

    TBuildValues& values_;
    plat::UserPrompts& Prompts() { return prompts_ ? *prompts_ : ownPrompts_; }
    TolvPrompts ownPrompts_;
    plat::UserPrompts* prompts_ = nullptr;
    TQtMainThreadCaller caller_;
    std::unique_ptr<TRedirector> redirector_;
    TRunLog log_;
    TRunLogLines* lines_ = nullptr;
    std::ofstream logFile_;
    bool runPending_ = false;
    bool warningUp_ = false; // the close warning is shown
};

} // namespace tolvh2
