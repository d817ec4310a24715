#pragma once
// The face dialog of the texture page: texture scale, offset, rotation and the face's name.
#include <QDialog>

#include <string>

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
    // Gives the face the typed values: offsets and rotation that are no whole numbers give 0,
    // scales that are no numbers give 1 (as does a scale of 0); the name only with `withName`
    // (a whole brush keeps its faces' names).
    void ApplyTo(TQPlane& plane, bool withName) const;

    QLineEdit* tbPxScl;
    QLineEdit* tbPyScl;
    QLineEdit* tbPxOff;
    QLineEdit* tbPyOff;
    QLineEdit* tbPRot;
    QLineEdit* tbPName;
    QPushButton* cbOk;
    QPushButton* cbCancel;
};

} // namespace vantor
