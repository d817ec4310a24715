#pragma once
// "Floating Point Settings": rounding, precision and exception masks of the
// floating-point unit; every change takes effect at once, Cancel undoes nothing.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;

namespace mirel {

class TFloatingPointDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFloatingPointDlg(QWidget* owner = nullptr);

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QGroupBox* RoundModeGrp;
    QGroupBox* PrecModeGrp;
    QGroupBox* ExceptGrp;
    QButtonGroup* roundButtons;
    QButtonGroup* precButtons;
    QCheckBox* exceptBoxes[6];

public slots:
    void RoundModeGrpClick(int index);
    void PrecModeGrpClick(int index);
    void CheckBox1Click(int tag, bool checked);
};

} // namespace mirel
