#pragma once
// The face dialog of the texture page: texture scale, offset, rotation and the face's name.
#include <QDialog>

#include <string>
#include <vector>

#include "level-editor/common/vcore/fieldvalues.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantor {

class TQPlane;

class TfPlane : public QDialog {
    Q_OBJECT
public:
    explicit TfPlane(QWidget* parent = nullptr);

    // Shows the face: name, offsets and rotation as whole numbers, scales in the shortest form.
    void SetPlane(const TQPlane& plane);
    // Gives the face the typed values: offsets and rotation that are no numbers give 0, scales
    // that are no numbers give 1 (as does a scale of 0); a number the face cannot take leaves
    // its value as it was. The name only with `withName` (a whole brush keeps its faces' names).
    void ApplyTo(TQPlane& plane, bool withName) const;

    QLineEdit* tbPxScl;
    QLineEdit* tbPyScl;
    QLineEdit* tbPxOff;
    QLineEdit* tbPyOff;
    QLineEdit* tbPRot;
    QLineEdit* tbPName;
    QPushButton* cbOk;
    QPushButton* cbCancel;
    QLabel* lbFault; // why OK refused a number

private:
    struct TNumberField {
        QLineEdit* edit;
        TFieldKind kind;
        const char* name;
    };
    // OK: every number is checked first; a refused one is named here, its field shows the face's
    // value again and the dialog stays open.
    void okClick();
    std::vector<TNumberField> numberFields_;
};

} // namespace vantor
