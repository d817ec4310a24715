#pragma once
// TfPlane ("texture alignment properties"): the name, texture offsets, rotation and scales
// of one face of the selected brush.
#include <QDialog>

#include <vector>

#include "level-editor/common/vcore/fieldvalues.h"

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
    // Offsets and rotation that are no numbers give 0; scales that are no numbers give 1, and a
    // scale of 0 is stored as 1; a number the face cannot take leaves its value as it was.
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
    QLabel* lbFault; // why OK refused a number

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct TNumberField {
        QLineEdit* edit;
        vantor::TFieldKind kind;
        const char* name;
    };
    // OK: every number is checked first; a refused one is named here, its field shows the face's
    // value again and the dialog stays open.
    void okClick();
    plat::UserPrompts* prompts_;
    std::vector<TNumberField> numberFields_;
};

} // namespace vantor1
