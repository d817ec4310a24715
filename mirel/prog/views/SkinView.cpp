/*
 * Shows the current skin texture in a scroll box under a strip with a zoom menu and a triangles
 * toggle. Options come in through ApplyOptions when the viewer is built and go back through
 * StoreOptions when it closes. The hub observer sends skin and model changes to SkinImageZoomed
 * and tool changes to UpdateTriangleButton. SkinImageZoomed resets the scroll ranges and centres
 * the view on the point given by fx and fy, the fractions of the image recorded at the last mouse
 * press. While tool 1 is current, triangles are drawn, and the button is unchecked and disabled.
 */
#include "mirel/prog/views/SkinView.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "orvik/foundation/core/NumUtils.h"

namespace mirel {

using namespace orvik;

TSkinViewer* SkinViewer = nullptr;

TSkinViewer::TSkinViewer(QWidget* parent, TSkinViewOptionValues* options) : QWidget(parent), options_(options)
{
    setObjectName("SkinViewer");
    setWindowTitle("Skin Texture");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(this);
    top->setObjectName("TopPanel");
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);

    ZoomCmdBtn = new QToolButton(top);
    ZoomCmdBtn->setObjectName("ZoomCmdBtn");
    ZoomCmdBtn->setToolTip("Change the zoom of the view");
    ZoomCmdBtn->setText("Zoom");
    ZoomMenu = new QMenu(ZoomCmdBtn);
    ZoomMenu->setObjectName("ZoomMenu");
    // Ten items from "100 %" to "1000 %" in steps of 100; ZoomOfItem reads the number back from
    // the caption.
    for (int z = 100; z <= 1000; z += 100) {
        QAction* item = ZoomMenu->addAction(QString("%1 %").arg(z));
        item->setCheckable(true);
    }
    ZoomCmdBtn->setMenu(ZoomMenu);
    ZoomCmdBtn->setPopupMode(QToolButton::InstantPopup);
    // The checks are set each time the menu opens, so they follow the image's zoom percentage at
    // that moment.
    connect(ZoomMenu, &QMenu::aboutToShow, this, &TSkinViewer::ZoomCmdBtnCheckItem);
    connect(ZoomMenu, &QMenu::triggered, this, &TSkinViewer::ZoomCmdBtnItemClick);

    ShowTrianglesBtn = new QToolButton(top);
    ShowTrianglesBtn->setObjectName("ShowTrianglesBtn");
    ShowTrianglesBtn->setToolTip("Toggle showing of triangle mesh");
    ShowTrianglesBtn->setText("Triangles");
    ShowTrianglesBtn->setCheckable(true);
    connect(ShowTrianglesBtn, &QToolButton::clicked, this, &TSkinViewer::ShowTrianglesBtnClick);
    topLayout->addWidget(ZoomCmdBtn);
    topLayout->addWidget(ShowTrianglesBtn);
    topLayout->addStretch(1);
    layout->addWidget(top);

    ScrollBox = new TWinGScrollBox(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setWidgetResizable(false);
    layout->addWidget(ScrollBox, 1);

    SkinImage = new TMDLTextureImage(this);
    SkinImage->setObjectName("SkinImage");
    SkinImage->SetAutoSize(true);
    SkinImage->SetAutoSizeZoomPctg(100);
    SkinImage->BackgroundColor = RGB(0, 0, 0);
    SkinImage->SetBitmapFitting(bfNone);
    SkinImage->SetShowTriangles(true);
    SkinImage->SetShowVertices(true);
    SkinImage->OnBoundsChanged = [this](QObject*) { SkinImageZoomed(); };
    SkinImage->OnZoomed = [this](QObject*) { SkinImageZoomed(); };
    // Mouse presses on the image pass through eventFilter, which records where the click was.
    SkinImage->installEventFilter(this);
    ScrollBox->setWidget(SkinImage);
    SkinImage->Loaded();

    MDLObserver.Owner = this;
    MDLObserver.OnCurrentSkinChange = [this](TMDLObserver*) { SkinImageZoomed(); };
    MDLObserver.OnMDLChange = [this](TMDLObserver*) { SkinImageZoomed(); };
    MDLObserver.OnCurrentToolChange = [this](TMDLObserver*) { UpdateTriangleButton(); };
    MDLObserver.Attach();
    MDLObserver.Enabled = true;

    FormCreate();
    // The global pointer is set last, once the widgets and options are in place.
    SkinViewer = this;
}

TSkinViewer::~TSkinViewer()
{
    MDLObserver.Enabled = false;
    if (SkinViewer == this)
        SkinViewer = nullptr;
}

void TSkinViewer::FormCreate()
{
    // Without an options record, the defaults of TSkinViewOptionValues are applied.
    ApplyOptions(options_ ? *options_ : TSkinViewOptionValues{});
    UpdateTriangleButton();
}

void TSkinViewer::FormClose()
{
    if (!isMinimized() && options_)
        StoreOptions(*options_);
}

void TSkinViewer::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TSkinViewer::ApplyOptions(const TSkinViewOptionValues& options)
{
    // StoreOptions reads the button, so closing while tool 1 is current stores ShowTriangles as
    // false.
    const bool vertexTool = MDLEditor().CurrentTool == 1;
    ShowTrianglesBtn->setChecked(options.ShowTriangles && !vertexTool);
    SkinImage->SetShowTriangles(options.ShowTriangles || vertexTool);
    SkinImage->SetAutoSizeZoomPctg(options.ZoomPctg);
    // The scroll ranges are recomputed from the image's size at this point.
    SkinImageZoomed();
    SkinImage->LineColor = options.LineColor;
    SkinImage->VertexColor = options.VertexColor;
    SkinImage->SelectionColor = options.SelectionColor;
    SkinImage->SmallVertices = options.SmallVertices;
    SkinImage->update();
}

void TSkinViewer::StoreOptions(TSkinViewOptionValues& options) const
{
    options.ShowTriangles = ShowTrianglesBtn->isChecked();
    options.ZoomPctg = SkinImage->AutoSizeZoomPctg();
    options.LineColor = SkinImage->LineColor;
    options.VertexColor = SkinImage->VertexColor;
    options.SelectionColor = SkinImage->SelectionColor;
    options.SmallVertices = SkinImage->SmallVertices;
}

void TSkinViewer::UpdateTriangleButton()
{
    if (MDLEditor().CurrentTool == 1) {
        ShowTrianglesBtn->setChecked(false);
        ShowTrianglesBtn->setEnabled(false);
        SkinImage->SetShowTriangles(true);
    } else {
        ShowTrianglesBtn->setEnabled(true);
        // The button was unchecked when tool 1 was chosen, so triangles stay hidden until it is
        // clicked again.
        SkinImage->SetShowTriangles(ShowTrianglesBtn->isChecked());
    }
}

void TSkinViewer::ShowTrianglesBtnClick() { SkinImage->SetShowTriangles(ShowTrianglesBtn->isChecked()); }

int TSkinViewer::ZoomOfItem(const QString& caption)
{
    bool ok = false;
    // Drops the last two characters, the " %": "250 %" gives 250. A caption that does not parse
    // gives 100.
    const int value = caption.left(caption.size() - 2).trimmed().toInt(&ok);
    return ok ? value : 100;
}

void TSkinViewer::ZoomCmdBtnItemClick(QAction* item)
{
    if (item)
        SkinImage->SetZoom(ZoomOfItem(item->text()));
}

void TSkinViewer::ZoomCmdBtnCheckItem()
{
    for (QAction* item : ZoomMenu->actions())
        item->setChecked(ZoomOfItem(item->text()) == SkinImage->AutoSizeZoomPctg());
}

void TSkinViewer::SkinImageMouseDown(int x, int y)
{
    const int w = SkinImage->width(), h = SkinImage->height();
    // Stores fractions of the image size: a click at x 64 on an image 256 wide gives fx 0.25. An
    // image of zero width or height gives 0 instead of dividing by zero.
    fx = w > 0 ? double(x) / w : 0;
    fy = h > 0 ? double(y) / h : 0;
}

void TSkinViewer::SkinImageZoomed()
{
    // The image's callbacks can come before both widgets exist.
    if (!ScrollBox || !SkinImage)
        return;
    const int w = SkinImage->width(), h = SkinImage->height();
    QScrollBar* hs = ScrollBox->horizontalScrollBar();
    QScrollBar* vs = ScrollBox->verticalScrollBar();
    // An image smaller than the viewport gets an empty range, 0 to 0.
    hs->setRange(0, std::max(0, w - ScrollBox->viewport()->width()));
    vs->setRange(0, std::max(0, h - ScrollBox->viewport()->height()));
    // Centres the remembered point: width 512, fx 0.25 and viewport 200 give 128 - 100 = 28.
    // QScrollBar clamps values outside its range.
    hs->setValue(int(Round(w * fx)) - ScrollBox->viewport()->width() / 2);
    vs->setValue(int(Round(h * fy)) - ScrollBox->viewport()->height() / 2);
}

bool TSkinViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == SkinImage && event->type() == QEvent::MouseButtonPress) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        SkinImageMouseDown(p.x(), p.y());
    }
    // The press is not consumed, so the image still receives it.
    return QWidget::eventFilter(watched, event);
}

} // namespace mirel
