#pragma once
// The about dialog; with a display time it is the start-up splash and closes itself.
#include <QDialog>

class QPushButton;
class QFrame;

namespace pemrose {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr, int displayTimeMs = 0);
    int displayTime() const { return displayTime_; }

    void accept() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void OnTimer();
    int displayTime_;
    QPushButton* ok_;
    QFrame* upper_;
    QFrame* lower_;
};

} // namespace pemrose
