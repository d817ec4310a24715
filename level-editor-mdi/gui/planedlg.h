#pragma once
// TfPlane ("texture alignment properties"): the name, texture offsets, rotation and scales
// of one face of the selected brush.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace plat {
class UserPrompts;
}
namespace vantor {
class TQPlane;
}

namespace vantor1 {

class TfPlane : public QDialog {
    Q_OBJECT
public:
    explicit TfPlane(QWidget* parent = nullptr, plat::UserPrompts* prompts = nullptr);

    void SetPlane(const vantor::TQPlane& plane);
    // Offsets and rotation that are no whole numbers give 0; scales that are no numbers give 1,
    // and a scale of 0 is stored as 1.
    void ApplyTo(vantor::TQPlane& plane) const;

    QLineEdit* tbPName;
    QLineEdit* tbPxOff;
    QLineEdit* tbPyOff;
    QLineEdit* tbPxScl;
    QLineEdit* tbPyScl;
    QLineEdit* tbPRot;
    QLabel* lbPtexture;
    QPushButton* cbOk;
    QPushButton* cbCancel;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    plat::UserPrompts* prompts_;
};

} // namespace vantor1
