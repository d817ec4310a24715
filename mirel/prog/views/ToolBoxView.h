#pragma once
// The "Tool Box" page of the main window's right area: chooses the hub's current tool and
// shows, on one page per tool group, what the tool works with (vertex coordinates, frame or
// skin name, paint colour and pen size, the current object's pose, limits and flags).
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <array>

#include "mirel/prog/ui/qt/FormEx.h"
#include "mirel/prog/views/ColorView.h"
#include "orvik/hub/MDLEdit.h"
#include "mirel/prog/ui/qt/RZNEdit.h"

namespace mirel {

class TToolBoxViewer : public TFormEx {
    Q_OBJECT
public:
    explicit TToolBoxViewer(QWidget* parent = nullptr);
    ~TToolBoxViewer() override;

    // Tool buttons by tool number (0-9; the group buttons "Paint tools" and "Object tools"
    // separately).
    QToolButton* ToolButton1 = nullptr;  // camera
    QToolButton* ToolButton2 = nullptr;  // vertex
    QToolButton* ToolButton3 = nullptr;  // triangle
    QToolButton* ToolButton4 = nullptr;  // paint tools
    QToolButton* ToolButton7 = nullptr;  // object tools
    QToolButton* ToolButton8 = nullptr;  // pen
    QToolButton* ToolButton9 = nullptr;  // dropper
    QToolButton* ToolButton14 = nullptr; // fill
    QToolButton* ToolButton10 = nullptr; // move object
    QToolButton* ToolButton11 = nullptr; // rotate object
    QToolButton* ToolButton12 = nullptr; // scale object
    QToolButton* ToolButton13 = nullptr; // inverse kinematics
    QStackedWidget* ToolNotebook = nullptr;

    std::array<TEditReal*, 3> VertexEdits{};
    QComboBox* VtxMode = nullptr;
    QLineEdit* VtxFrameNameEdt = nullptr;
    QLineEdit* TriFrameNameEdt = nullptr;
    TWinGPaletteEdit* QuakePalette = nullptr;
    QComboBox* PenSizeBox = nullptr;
    QLabel* PenSizeLabel = nullptr;
    QLineEdit* SkinNameEdt = nullptr;
    QToolButton* SkinColorsBtn = nullptr;
    QToolButton* PaintTrianglesBtn = nullptr;
    QComboBox* ScopeBox = nullptr;
    QComboBox* ModeBox = nullptr;
    QComboBox* SubjectBox = nullptr;
    std::array<QLabel*, 3> ScopeLabels{};
    QLineEdit* ObjectNameEdt = nullptr;
    std::array<QLineEdit*, 9> ChannelEdits{};
    std::array<QToolButton*, 9> PivotBtns{}, LockBtns{}, LimitBtns{};
    QTimer* UpdateControl = nullptr;
    orvik::TMDLObserver MDLObserver;

    void ShowTool(int tool);
    void ScheduleUpdate();
    void ApplyVertexEdits(unsigned mask);
    void ApplyObjectEdits(unsigned mask);
    int ShownTool() const { return shownTool_; }

public slots:
    void UpdateControlTimer();
    void SkinColorsBtnClick();
    void PaintTrianglesBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* toolButton(QWidget* parent, const QString& hint, int tag, QButtonGroup* group);
    void toolButtonClick(QToolButton* button);
    double channelValue(const orvik::TMDLMesh& mesh, int c) const;
    double editValue(int c) const;
    void limitsChosen(int channel);

    QButtonGroup* toolGroup_ = nullptr;
    QButtonGroup* paintGroup_ = nullptr;
    QButtonGroup* objectGroup_ = nullptr;
    int shownTool_ = 0;
    int scope_ = 0, mode_ = 0, subject_ = 0, vertexMode_ = 0;
    int lastChannel_ = 0;
};

extern TToolBoxViewer* ToolBoxViewer;

} // namespace mirel
