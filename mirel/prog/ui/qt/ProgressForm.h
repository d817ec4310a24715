#pragma once
// The progress window: shows the model library's progress report in two levels (main
// steps, and detail texts that begin with ">"), keeps its owner disabled while an
// operation runs, and lets the user abort it.
#include <QDialog>
#include <memory>

#include "orvik/foundation/core/Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace mirel {

class TProgressFrm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressFrm(QWidget* owner);
    ~TProgressFrm() override;

    std::unique_ptr<orvik::TProgressObserver> ProgressObserver;
    QProgressBar* ProgressBar;
    QLabel* DescriptionLbl;
    QLabel* DetailDescriptionLbl;
    QProgressBar* DetailProgressBar;
    QPushButton* Button1;

    bool DetailMode() const { return detailMode_; }

public slots:
    void Button1Click();

protected:
    void reject() override; // Escape presses the abort button
    void closeEvent(QCloseEvent* e) override;

private:
    void start();
    void descriptionChange();
    void progressChange();
    void finish();
    void checkAbort();
    void pump();

    bool detailMode_ = false;
    bool abortRaised_ = false;
    bool running_ = false;
};

} // namespace mirel
