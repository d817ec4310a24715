#pragma once
// The options dialog: extra arguments for the game and the three compilers,
// in effect as soon as they are typed.
#include "build-tool/BuildModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvh2 {

class Tfrm_SetOpts : public QDialog {
    Q_OBJECT
public:
    Tfrm_SetOpts(TBuildValues& values, QWidget* parent = nullptr);

    QLabel* lbl_EXE = nullptr;
    QLineEdit* edt_EXE = nullptr;
    QLabel* lbl_BSP = nullptr;
    QLineEdit* edt_BSP = nullptr;
    QLabel* lbl_LIGHT = nullptr;
    QLineEdit* edt_LIGHT = nullptr;
    QLabel* lbl_VIS = nullptr;
    QLineEdit* edt_VIS = nullptr;
    QPushButton* btn_OK = nullptr;

    void FormActivate();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TBuildValues& values_;
};

} // namespace tolvh2
