#pragma once
// The "Skin Texture" page of the main window's center area: the current skin on a
// scrolling texture surface, with a zoom menu and a switch for the triangle mesh.
#include <QMenu>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "orvik/hub/MDLEdit.h"
#include "mirel/prog/views/MdlTxt.h"

namespace mirel {

// The display settings the "Skin Texture Editor" options page hands over and takes back.
struct TSkinViewOptionValues {
    bool ShowTriangles = false;
    int ZoomPctg = 100;
    orvik::TColor LineColor = 0xFFFFFF;
    orvik::TColor VertexColor = 0x000000;
    orvik::TColor SelectionColor = 0xFF0000;
    bool SmallVertices = false;
};

class TSkinViewer : public QWidget {
    Q_OBJECT
public:
    // The options are read at creation and written back when the viewer closes; none: defaults.
    explicit TSkinViewer(QWidget* parent = nullptr, TSkinViewOptionValues* options = nullptr);
    ~TSkinViewer() override;

    QToolButton* ZoomCmdBtn = nullptr;
    QMenu* ZoomMenu = nullptr;
    QToolButton* ShowTrianglesBtn = nullptr;
    orvik::TWinGScrollBox* ScrollBox = nullptr;
    TMDLTextureImage* SkinImage = nullptr;
    orvik::TMDLObserver MDLObserver;

    void ApplyOptions(const TSkinViewOptionValues& options);
    void StoreOptions(TSkinViewOptionValues& options) const;
    void UpdateTriangleButton();
    // The zoom an item of the zoom menu stands for: its caption without " %", 100 when unreadable.
    static int ZoomOfItem(const QString& caption);

    double fx = 0, fy = 0;

public slots:
    void FormCreate();
    void FormClose();
    void ZoomCmdBtnItemClick(QAction* item);
    void ZoomCmdBtnCheckItem();
    void ShowTrianglesBtnClick();
    void SkinImageMouseDown(int x, int y);
    void SkinImageZoomed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSkinViewOptionValues* options_;
};

// The program-wide reference to the viewer while it exists.
extern TSkinViewer* SkinViewer;

} // namespace mirel
