/*
 * Builds the Tool Box panel: a row of exclusive tool buttons over a stack of five pages (camera,
 * vertex, triangle, paint, object), each page showing what its tools work with. A button click
 * sends a tool number to the hub with SetCurrentTool. The hub's OnCurrentToolChange comes back to
 * ShowTool, which checks the matching buttons and turns to the page. The other observer events
 * only start the short single-shot UpdateControl timer, whose handler copies model values into the
 * edits and clears their modified flags. Edits the user has changed reach the model through
 * ApplyVertexEdits or ApplyObjectEdits, on leaving the edit or on Enter, with a bit mask naming
 * which field changed.
 */
#include "mirel/prog/views/ToolBoxView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "orvik/foundation/core/Format.h"
#include "orvik/model/Mdl.h"
#include "mirel/prog/views/MinMaxSelect.h"
#include "orvik/foundation/core/NumUtils.h"
#include "mirel/prog/ui/core/FloatFmt.h"
#include "mirel/prog/ui/qt/AppWrap.h"

namespace mirel {

using namespace orvik;

// Set at the end of the constructor and cleared by the destructor only while it still points at
// that viewer.
TToolBoxViewer* ToolBoxViewer = nullptr;

namespace {
// Maps a tool number to its ToolNotebook page: tools 0, 1 and 2 keep their own number, paint tools
// 3 to 5 share page 3, and 6 and up use page 4. For example, tool 7 (rotate object) gives page 4.
// ShowTool clamps the number to 0..9 before calling.
int PageOfTool(int tool)
{
    if (tool <= 2)
        return tool;
    return tool <= 5 ? 3 : 4;
}

// Object channels: which are whole degrees.
bool IsRotation(int c) { return c >= 3 && c <= 5; }
// The labels of the object channel edits, which name them in messages too.
const char* const ChannelNames[9] = {"MX", "MY", "MZ", "RX", "RY", "RZ", "SX", "SY", "SZ"};
} // namespace

// The "Tag" property holds the tool number that toolButtonClick reads back. The hint is used both
// as tooltip and as button text. Adding the button to the group lets the group keep one button of
// each row checked.
QToolButton* TToolBoxViewer::toolButton(QWidget* parent, const QString& hint, int tag, QButtonGroup* group)
{
    auto* b = new QToolButton(parent);
    b->setToolTip(hint);
    b->setText(hint);
    b->setCheckable(true);
    b->setProperty("Tag", tag);
    group->addButton(b);
    connect(b, &QToolButton::clicked, this, [this, b] { toolButtonClick(b); });
    return b;
}

// Pages are added to ToolNotebook in the order camera, vertex, triangle, paint, object, so their
// indices 0 to 4 match PageOfTool.
TToolBoxViewer::TToolBoxViewer(QWidget* parent) : TFormEx(parent)
{
    setObjectName("ToolBoxViewer");
    setWindowTitle("Tool Box");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* bar = new QWidget(this);
    bar->setObjectName("ToolBar");
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    // The two group buttons carry the first tool of their group (3 for paint, 6 for object).
    // toolButtonClick uses that tag only when no button in the group's sub-row is checked.
    toolGroup_ = new QButtonGroup(this);
    ToolButton1 = toolButton(bar, "Camera tool", 0, toolGroup_);
    ToolButton2 = toolButton(bar, "Vertex tool", 1, toolGroup_);
    ToolButton3 = toolButton(bar, "Triangle tool", 2, toolGroup_);
    ToolButton4 = toolButton(bar, "Paint tools", 3, toolGroup_);
    ToolButton7 = toolButton(bar, "Object tools", 6, toolGroup_);
    for (QAbstractButton* b : toolGroup_->buttons())
        barLayout->addWidget(b);
    layout->addWidget(bar);

    ToolNotebook = new QStackedWidget(this);
    ToolNotebook->setObjectName("ToolNotebook");
    layout->addWidget(ToolNotebook, 1);

    // CameraProps.
    auto* camera = new QWidget(this);
    camera->setObjectName("CameraProps");
    ToolNotebook->addWidget(camera);

    // VertexProps.
    auto* vertex = new QWidget(this);
    vertex->setObjectName("VertexProps");
    auto* vl = new QGridLayout(vertex);
    const char* axes[3] = {"X", "Y", "Z"};
    // Each axis edit's Tag is its axis index, which eventFilter turns into the mask for
    // ApplyVertexEdits. The edits start disabled until UpdateControlTimer finds a current vertex.
    for (int i = 0; i < 3; ++i) {
        vl->addWidget(new QLabel(axes[i], vertex), i, 0);
        auto* e = new TEditReal(vertex);
        e->setObjectName(QString("V%1Edt").arg(axes[i]));
        e->SetFormatString("###.##;;0");
        e->setEnabled(false);
        e->setProperty("Tag", i);
        e->installEventFilter(this);
        // editingFinished also fires when focus leaves an edit the user never changed, so the
        // isModified check keeps an untouched field from moving vertices.
        connect(e, &QLineEdit::editingFinished, this, [this, e, i] {
            if (e->isModified())
                ApplyVertexEdits(1u << i);
        });
        vl->addWidget(e, i, 1);
        VertexEdits[std::size_t(i)] = e;
    }
    VtxMode = new QComboBox(vertex);
    VtxMode->setObjectName("VtxMode");
    VtxMode->addItems({"Relative", "Absolute"});
    VtxMode->setEnabled(false);
    // Only stored here; ApplyVertexEdits passes it to the hub as the transform mode.
    connect(VtxMode, &QComboBox::activated, this, [this](int i) { vertexMode_ = i; });
    vl->addWidget(VtxMode, 3, 0, 1, 2);
    VtxFrameNameEdt = new QLineEdit("-", vertex);
    VtxFrameNameEdt->setObjectName("VtxFrameNameEdt");
    VtxFrameNameEdt->setReadOnly(true);
    vl->addWidget(VtxFrameNameEdt, 4, 0, 1, 2);
    vl->setRowStretch(5, 1);
    ToolNotebook->addWidget(vertex);

    // TriangleProps.
    auto* triangle = new QWidget(this);
    triangle->setObjectName("TriangleProps");
    auto* tl = new QVBoxLayout(triangle);
    TriFrameNameEdt = new QLineEdit("-", triangle);
    TriFrameNameEdt->setObjectName("TriFrameNameEdt");
    TriFrameNameEdt->setReadOnly(true);
    tl->addWidget(TriFrameNameEdt);
    tl->addStretch(1);
    ToolNotebook->addWidget(triangle);

    // PaintProps.
    auto* paint = new QWidget(this);
    paint->setObjectName("PaintProps");
    auto* pl = new QVBoxLayout(paint);
    auto* paintBar = new QWidget(paint);
    paintBar->setObjectName("PaintToolBar");
    auto* pbl = new QHBoxLayout(paintBar);
    pbl->setContentsMargins(0, 0, 0, 0);
    // Unlike the group buttons, these tags (3 pen, 4 dropper, 5 fill) are the tool numbers
    // themselves.
    paintGroup_ = new QButtonGroup(this);
    ToolButton8 = toolButton(paintBar, "Pen tool", 3, paintGroup_);
    ToolButton9 = toolButton(paintBar, "Dropper tool", 4, paintGroup_);
    ToolButton14 = toolButton(paintBar, "Fill tool", 5, paintGroup_);
    for (QAbstractButton* b : paintGroup_->buttons())
        pbl->addWidget(b);
    pl->addWidget(paintBar);
    QuakePalette = new TWinGPaletteEdit(paint);
    QuakePalette->setObjectName("QuakePalette");
    QuakePalette->SetWidthCount(16);
    QuakePalette->SetCellWidth(12);
    QuakePalette->SetCellHeight(12);
    QuakePalette->SetAutoSize(true);
    QuakePalette->SetAutoSizeZoomPctg(100);
    QuakePalette->BackgroundColor = RGB(0, 0, 0);
    QuakePalette->SetBitmapFitting(bfNone);
    // In a layout the surface takes the size it is given: the bitmap's, one to one.
    QuakePalette->setFixedSize(QuakePalette->BitmapWidth(), QuakePalette->BitmapHeight());
    QuakePalette->SetShowAllColors(true);
    QuakePalette->SetMarkUnusedColors(false);
    QuakePalette->SetObserveMDL(true);
    // The palette starts on the hub's current colour.
    QuakePalette->SetColorIndex(MDLEditor().CurrentColor);
    QuakePalette->Loaded();
    pl->addWidget(QuakePalette);
    auto* sizeRow = new QHBoxLayout;
    PenSizeLabel = new QLabel("Size", paint);
    PenSizeBox = new QComboBox(paint);
    PenSizeBox->setObjectName("PenSizeBox");
    for (int i = 1; i <= 9; ++i)
        PenSizeBox->addItem(QString::number(i));
    // Combo index 0 holds "1", so the pen size is the index plus one; picking "4" (index 3) sets
    // PenSize to 4.
    connect(PenSizeBox, &QComboBox::activated, this, [](int i) { MDLEditor().PenSize = i + 1; });
    sizeRow->addWidget(PenSizeLabel);
    sizeRow->addWidget(PenSizeBox);
    pl->addLayout(sizeRow);
    SkinNameEdt = new QLineEdit(paint);
    SkinNameEdt->setObjectName("SkinNameEdt");
    SkinNameEdt->setReadOnly(true);
    pl->addWidget(SkinNameEdt);
    SkinColorsBtn = new QToolButton(paint);
    SkinColorsBtn->setObjectName("SkinColorsBtn");
    SkinColorsBtn->setText("Edit Skin Colors");
    SkinColorsBtn->setToolTip("Edit Skin Colors");
    connect(SkinColorsBtn, &QToolButton::clicked, this, &TToolBoxViewer::SkinColorsBtnClick);
    PaintTrianglesBtn = new QToolButton(paint);
    PaintTrianglesBtn->setObjectName("PaintTrianglesBtn");
    PaintTrianglesBtn->setText("Paint triangles");
    PaintTrianglesBtn->setToolTip("Paint triangles on the current skin");
    connect(PaintTrianglesBtn, &QToolButton::clicked, this, &TToolBoxViewer::PaintTrianglesBtnClick);
    pl->addWidget(SkinColorsBtn);
    pl->addWidget(PaintTrianglesBtn);
    pl->addStretch(1);
    ToolNotebook->addWidget(paint);

    // ObjectProps.
    auto* object = new QWidget(this);
    object->setObjectName("ObjectProps");
    auto* ol = new QGridLayout(object);
    auto* objectBar = new QWidget(object);
    objectBar->setObjectName("ObjectToolBar");
    auto* obl = new QHBoxLayout(objectBar);
    obl->setContentsMargins(0, 0, 0, 0);
    objectGroup_ = new QButtonGroup(this);
    // Object tool tags 6 to 9; tag 9 is the inverse kinematics tool, which ShowTool and
    // UpdateControlTimer treat apart.
    ToolButton10 = toolButton(objectBar, "Move object", 6, objectGroup_);
    ToolButton11 = toolButton(objectBar, "Rotate object", 7, objectGroup_);
    ToolButton12 = toolButton(objectBar, "Scale object", 8, objectGroup_);
    ToolButton13 = toolButton(objectBar, "Move object with Inverse Kinematics", 9, objectGroup_);
    for (QAbstractButton* b : objectGroup_->buttons())
        obl->addWidget(b);
    // Grid rows: 0 holds the object tool bar, 1 to 3 the combos, 4 the name, 5 to 13 the nine
    // channels, and row 14 stretches.
    ol->addWidget(objectBar, 0, 0, 1, 5);
    auto combo = [object](const char* name, const QStringList& items) {
        auto* c = new QComboBox(object);
        c->setObjectName(name);
        c->addItems(items);
        return c;
    };
    ScopeBox = combo("ScopeBox", {"Frame", "Rest of Scene", "Whole Scene", "All Scenes"});
    ModeBox = combo("ModeBox", {"Relative", "Absolute"});
    ModeBox->setEnabled(false);
    SubjectBox = combo("SubjectBox", {"Object", "Pivot"});
    const char* comboLabels[3] = {"Scope", "Mode", "Subject"};
    QComboBox* combos[3] = {ScopeBox, ModeBox, SubjectBox};
    for (int i = 0; i < 3; ++i) {
        ScopeLabels[std::size_t(i)] = new QLabel(comboLabels[i], object);
        ol->addWidget(ScopeLabels[std::size_t(i)], 1 + i, 0);
        ol->addWidget(combos[i], 1 + i, 1, 1, 4);
    }
    // The choice goes both to the hub and to a member, so ShowTool can restore it to the hub after
    // the inverse kinematics tool has zeroed it. Mode can only be chosen for scopes other than
    // "Frame" (index 0).
    connect(ScopeBox, &QComboBox::activated, this, [this](int i) {
        scope_ = i;
        MDLEditor().ToolScope = i;
        ModeBox->setEnabled(i != 0);
    });
    connect(ModeBox, &QComboBox::activated, this, [this](int i) {
        mode_ = i;
        MDLEditor().ToolMode = i;
    });
    connect(SubjectBox, &QComboBox::activated, this, [this](int i) {
        subject_ = i;
        MDLEditor().ToolSubject = i;
    });
    ObjectNameEdt = new QLineEdit(object);
    ObjectNameEdt->setObjectName("ObjectNameEdt");
    ObjectNameEdt->installEventFilter(this);
    connect(ObjectNameEdt, &QLineEdit::editingFinished, this, [this] {
        if (ObjectNameEdt->isModified())
            ApplyObjectEdits(0);
    });
    ol->addWidget(ObjectNameEdt, 4, 0, 1, 5);
    const char* const* names = ChannelNames;
    // The channel index picks the editor: 0 to 2 move as reals, 3 to 5 rotation as whole degrees,
    // 6 to 8 scale as reals held to -20..20 and starting at 1. editValue and UpdateControlTimer
    // cast back to the matching type by the same rule.
    for (int c = 0; c < 9; ++c) {
        QLineEdit* e = nullptr;
        if (IsRotation(c)) {
            auto* ie = new TEditInteger(object);
            ie->SetFormatString("###;;0");
            e = ie;
        } else {
            auto* re = new TEditReal(object);
            re->SetFormatString("###.##;;0");
            if (c >= 6) {
                re->MinValue = -20;
                re->MaxValue = 20;
                re->SetValidate(true);
                re->SetValue(1);
            }
            e = re;
        }
        e->setObjectName(QString("%1Edt").arg(names[c]));
        e->setProperty("Tag", c);
        e->installEventFilter(this);
        // The mask names the changed channel; for example, RZ (c = 5) gives 1 << 5 = 32.
        connect(e, &QLineEdit::editingFinished, this, [this, e, c] {
            if (e->isModified())
                ApplyObjectEdits(1u << c);
        });
        ChannelEdits[std::size_t(c)] = e;
        auto* pivot = new QToolButton(object);
        pivot->setObjectName(QString("%1btn").arg(QString(names[c]).toLower()));
        pivot->setCheckable(true);
        pivot->setToolTip("Make this pivot animatable");
        pivot->setText("A");
        // The "A" button sets whether the current object's channel is animatable. It then notifies
        // the joint change and marks the model modified. It does nothing when there is no current
        // object.
        connect(pivot, &QToolButton::clicked, this, [this, c](bool down) {
            TMDLObject* o = MDLEditor().GetCurrentObject();
            if (!o)
                return;
            o->SetAnimatable(c, down);
            MDLEditor().NotifyJointsChange();
            MDLEditor().SetModified(true);
        });
        auto* limits = new QToolButton(object);
        limits->setObjectName(QString("SpeedButton%1").arg(c + 1));
        limits->setToolTip("Pivot min and max values");
        connect(limits, &QToolButton::clicked, this, [this, c, limits] {
            TMDLObject* o = MDLEditor().GetCurrentObject();
            if (!o)
                return;
            lastChannel_ = c;
            // Opens the min/max chooser at the button with the object's current limits. A callback
            // from a form that is still visible only hides it. The call that follows reaches
            // limitsChosen, which reads the chosen pair.
            TMinMaxSelectForm::Popup(limits, o->MinLimit(c), o->MaxLimit(c), [this, c](QObject* sender) {
                if (auto* form = qobject_cast<QWidget*>(sender); form && form->isVisible()) {
                    // The hide that follows calls back once more; the values are the same.
                    form->hide();
                    return;
                }
                limitsChosen(c);
            });
        });
        auto* lock = new QToolButton(object);
        lock->setObjectName(QString("SpeedButton%1").arg(c + 10));
        lock->setCheckable(true);
        lock->setToolTip("Lock pivot");
        lock->setText("L");
        connect(lock, &QToolButton::clicked, this, [this, c](bool down) {
            lastChannel_ = c;
            if (TMDLObject* o = MDLEditor().GetCurrentObject())
                o->SetLocked(c, down);
        });
        PivotBtns[std::size_t(c)] = pivot;
        LimitBtns[std::size_t(c)] = limits;
        LockBtns[std::size_t(c)] = lock;
        ol->addWidget(new QLabel(names[c], object), 5 + c, 0);
        ol->addWidget(e, 5 + c, 1);
        ol->addWidget(pivot, 5 + c, 2);
        ol->addWidget(limits, 5 + c, 3);
        ol->addWidget(lock, 5 + c, 4);
    }
    ol->setRowStretch(14, 1);
    ToolNotebook->addWidget(object);

    // The 10 ms single-shot timer gathers a burst of observer notifications into one
    // UpdateControlTimer run (see ScheduleUpdate).
    UpdateControl = new QTimer(this);
    UpdateControl->setInterval(10);
    UpdateControl->setSingleShot(true);
    connect(UpdateControl, &QTimer::timeout, this, &TToolBoxViewer::UpdateControlTimer);

    MDLObserver.Owner = this;
    auto schedule = [this](TMDLObserver*) { ScheduleUpdate(); };
    using TEvent = TMDLObserver::TNotifyEvent TMDLObserver::*;
    // Each listed event, set through a pointer to member, gets the same handler, which only
    // schedules a refresh. A tool change is handled apart because it must switch pages and button
    // states at once.
    for (TEvent ev : {&TMDLObserver::OnCurrentFrameChange, &TMDLObserver::OnCurrentObjectChange,
                     &TMDLObserver::OnCurrentSceneChange, &TMDLObserver::OnCurrentSkinChange,
                     &TMDLObserver::OnCurrentSkinNameChange, &TMDLObserver::OnCurrentVertexChange,
                     &TMDLObserver::OnFrameCountChange, &TMDLObserver::OnMDLChange, &TMDLObserver::OnModifyChange,
                     &TMDLObserver::OnObjectCountChange, &TMDLObserver::OnObjectNamesChange,
                     &TMDLObserver::OnPaletteChange, &TMDLObserver::OnSceneCountChange,
                     &TMDLObserver::OnSkinCountChange})
        MDLObserver.*ev = schedule;
    MDLObserver.OnCurrentToolChange = [this](TMDLObserver*) { ShowTool(MDLEditor().CurrentTool); };
    MDLObserver.Attach();
    MDLObserver.Enabled = true;

    // Syncs buttons and page with the hub's tool; ShowTool also fills the fields right away.
    ShowTool(MDLEditor().CurrentTool);
    ToolBoxViewer = this;
}

TToolBoxViewer::~TToolBoxViewer()
{
    // Disabling the observer first keeps its handlers, which capture this, from running while the
    // viewer is being torn down.
    MDLObserver.Enabled = false;
    if (ToolBoxViewer == this)
        ToolBoxViewer = nullptr;
}

// Shows the page and checks the buttons for a tool number. The scope, mode and subject rows are
// hidden only for the inverse kinematics tool (9). For tool 9 the hub's three settings are zeroed.
// For tools 6 to 8 the values last picked in the combos are pushed back to the hub. Tools 0 to 5
// leave them as they are. Only the pen tool (3) shows the pen size. Ends with an immediate refresh
// rather than a scheduled one, so the new page never shows stale values.
void TToolBoxViewer::ShowTool(int tool)
{
    TMDLEditor& hub = MDLEditor();
    const bool objectScope = tool >= 6 && tool <= 8;
    for (QLabel* l : ScopeLabels)
        l->setVisible(tool != 9);
    for (QComboBox* c : {ScopeBox, ModeBox, SubjectBox})
        c->setVisible(tool != 9);
    if (objectScope) {
        hub.ToolScope = scope_;
        hub.ToolMode = mode_;
        hub.ToolSubject = subject_;
    } else if (tool == 9) {
        hub.ToolScope = hub.ToolMode = hub.ToolSubject = 0;
    }
    // Indexed by tool number: main holds the top-row button and sub holds the button in the page's
    // own row, or null. For example, tool 4 (dropper) checks "Paint tools" and "Dropper tool". A
    // number outside 0..9 checks nothing, and the page uses the clamped number.
    QToolButton* main[10] = {ToolButton1, ToolButton2, ToolButton3, ToolButton4, ToolButton4,
                             ToolButton4, ToolButton7, ToolButton7, ToolButton7, ToolButton7};
    QToolButton* sub[10] = {nullptr,      nullptr,      nullptr,      ToolButton8,  ToolButton9,
                            ToolButton14, ToolButton10, ToolButton11, ToolButton12, ToolButton13};
    if (tool >= 0 && tool <= 9) {
        main[tool]->setChecked(true);
        if (sub[tool])
            sub[tool]->setChecked(true);
    }
    shownTool_ = tool;
    ToolNotebook->setCurrentIndex(PageOfTool(std::clamp(tool, 0, 9)));
    PenSizeLabel->setVisible(tool == 3);
    PenSizeBox->setVisible(tool == 3);
    UpdateControlTimer();
}

// A click on a group button re-enters the sub-tool last checked in that group. For example,
// "Object tools" with "Rotate object" checked sends 7, not the button's own tag 6. The page
// changes only once the hub reports the new tool back through OnCurrentToolChange.
void TToolBoxViewer::toolButtonClick(QToolButton* button)
{
    int tool = button->property("Tag").toInt();
    if (button == ToolButton4 && paintGroup_->checkedButton())
        tool = paintGroup_->checkedButton()->property("Tag").toInt();
    else if (button == ToolButton7 && objectGroup_->checkedButton())
        tool = objectGroup_->checkedButton()->property("Tag").toInt();
    MDLEditor().SetCurrentTool(std::uint8_t(tool));
}

// Starts the timer only when it is idle, so further notifications within the 10 ms window add no
// refresh and do not push the first one back.
void TToolBoxViewer::ScheduleUpdate()
{
    if (!UpdateControl->isActive())
        UpdateControl->start();
}

double TToolBoxViewer::channelValue(const TMDLMesh& mesh, int c) const { return mesh.Channel(c); }

// The static casts rely on the constructor's choice of editor per channel: integer edits for
// rotations 3 to 5, real edits for the rest.
double TToolBoxViewer::editValue(int c) const
{
    QLineEdit* e = ChannelEdits[std::size_t(c)];
    if (IsRotation(c))
        return static_cast<TEditInteger*>(e)->Value();
    return double(static_cast<TEditReal*>(e)->Value());
}

// Stops the timer first, so a direct call also cancels a refresh still pending. Only the page of
// the shown tool is filled. Each edit it writes gets its modified flag cleared, so values set here
// are never taken for user input on the next editingFinished. Nothing is filled while the hub
// reports no usable model.
void TToolBoxViewer::UpdateControlTimer()
{
    UpdateControl->stop();
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable())
        return;
    const int tool = shownTool_;
    TMDLFrame* frame = hub.GetCurrentFrame();
    const QString frameName = frame ? QString::fromStdString(frame->GetName()) : "-";
    if (tool == 1) {
        VtxFrameNameEdt->setText(frameName);
        // The vertex fields are live only when the frame exists and the current vertex index lies
        // within its vertex count.
        const bool has = frame && hub.CurrentVertexIndex >= 0 && hub.CurrentVertexIndex < frame->VertexCount();
        for (int i = 0; i < 3; ++i) {
            TEditReal* e = VertexEdits[std::size_t(i)];
            e->setModified(false);
            if (has) {
                const TMDLFrameVertex& v = frame->Vertex(hub.CurrentVertexIndex);
                e->setEnabled(true);
                e->SetValue(i == 0 ? v.x : i == 1 ? v.y : v.z);
            } else if (e->isEnabled()) {
                e->SetValue(0);
                e->setEnabled(false);
            }
        }
        VtxMode->setEnabled(has);
    } else if (tool == 2) {
        TriFrameNameEdt->setText(frameName);
    } else if (tool >= 3 && tool <= 5) {
        SkinNameEdt->setText(QString::fromStdString(hub.GetCurrentSkinName()));
    } else if (tool >= 6 && tool <= 9) {
        TMDLObject* o = hub.GetCurrentObject();
        // With no current object, the name, flags, limits and channel values keep what they last
        // showed.
        if (!o)
            return;
        ObjectNameEdt->setText(QString::fromStdString(hub.GetObjectName(hub.CurrentObjectIndex)));
        ObjectNameEdt->setModified(false);
        for (int c = 0; c < 9; ++c) {
            const bool anim = o->Animatable(c);
            PivotBtns[std::size_t(c)]->setChecked(anim);
            LockBtns[std::size_t(c)]->setChecked(o->Locked(c));
            LockBtns[std::size_t(c)]->setEnabled(anim);
            // "%.f" prints no decimals, so limits -180.4 and 179.6 show as "-180,180".
            LimitBtns[std::size_t(c)]->setText(QString::fromStdString(
                Format("%.f,%.f", {double(o->MinLimit(c)), double(o->MaxLimit(c))})));
            LimitBtns[std::size_t(c)]->setEnabled(anim);
            // Under inverse kinematics (tool 9) only animatable channels can be edited; the other
            // object tools allow every channel.
            ChannelEdits[std::size_t(c)]->setEnabled(anim || tool != 9);
        }
        if (TMDLMesh* mesh = hub.GetCurrentMesh())
            for (int c = 0; c < 9; ++c) {
                QLineEdit* e = ChannelEdits[std::size_t(c)];
                // Rotations are rounded to whole degrees for the integer edit; 44.6 shows as 45.
                if (IsRotation(c))
                    static_cast<TEditInteger*>(e)->SetValue(int(Round(mesh->Channel(c))));
                else
                    static_cast<TEditReal*>(e)->SetValue(mesh->Channel(c));
                e->setModified(false);
            }
    }
}

// First checks every axis named in the mask: its text must parse and fit the model's coordinate
// range. On the first failure, all three modified flags are cleared and a refresh is scheduled to
// restore the shown values. An error names the axis, and nothing moves. With a current vertex,
// each axis delta (edit value minus stored coordinate) goes to the hub with the mask and the
// vertex mode.
void TToolBoxViewer::ApplyVertexEdits(unsigned mask)
{
    TMDLEditor& hub = MDLEditor();
    TMDLFrame* frame = hub.GetCurrentFrame();
    // A coordinate past the games' world moves nothing: the edits show the vertex again.
    for (int i = 0; i < 3; ++i) {
        const auto v = TextToFloat(VertexEdits[std::size_t(i)]->text().trimmed().toStdString());
        if ((mask & (1u << i)) && (!v || !ModelCoordinateFits(*v))) {
            for (TEditReal* e : VertexEdits)
                e->setModified(false);
            ScheduleUpdate();
            // The axis letter is taken from "XYZ" by index, for example i = 2 gives "Z".
            Application().ShowException(Exception(Format("Vertex %s must be a number from %d to %d.",
                                                         {std::string(1, "XYZ"[i]), -MaxModelCoordinate,
                                                          MaxModelCoordinate})));
            return;
        }
    }
    if (frame && hub.CurrentVertexIndex >= 0 && hub.CurrentVertexIndex < frame->VertexCount()) {
        const TMDLFrameVertex v = frame->Vertex(hub.CurrentVertexIndex);
        // The stored coordinate is rounded to the two decimals the edit shows, so the delta is
        // measured from what the user saw. Stored 10.004 gives Round(1000.4) = 1000, times 0.01 =
        // 10.00; typing 12 gives a delta of 2.00 rather than 1.996.
        auto delta = [this](int i, float at) {
            return float(double(VertexEdits[std::size_t(i)]->Value()) - double(Round(double(at) * 100)) * 0.01);
        };
        try {
            hub.TransformSelectedVertices(std::uint8_t(mask), vertexMode_, delta(0, v.x), delta(1, v.y),
                                          delta(2, v.z));
        } catch (const Exception& e) {
            // Another selected vertex would leave the model's coordinates: nothing moved.
            for (TEditReal* edit : VertexEdits)
                edit->setModified(false);
            ScheduleUpdate();
            Application().ShowException(e);
            return;
        }
    }
    // Cleared on success too, so the next focus change does not apply the same edit again.
    for (TEditReal* e : VertexEdits)
        e->setModified(false);
}

// A changed name takes priority: only the object is renamed and no channel is applied, even if
// channel edits were also changed. Otherwise each channel in the mask is checked against its
// bounds, scale against its edit's own -20..20 and the rest against the model coordinate range.
// Any failure restores every field and reports the channel. Once all pass, deltas for all nine
// channels go to the hub with the mask. After that, the current frame's bounds and lighting
// normals are recomputed and the model is marked modified.
void TToolBoxViewer::ApplyObjectEdits(unsigned mask)
{
    TMDLEditor& hub = MDLEditor();
    if (ObjectNameEdt->isModified()) {
        hub.SetObjectName(hub.CurrentObjectIndex, ObjectNameEdt->text().toStdString());
    } else if (TMDLMesh* mesh = hub.GetCurrentMesh()) {
        // A value past what the fields hold moves nothing: the edits show the object again.
        for (int c = 0; c < 9; ++c) {
            if (!(mask & (1u << c)))
                continue;
            QLineEdit* e = ChannelEdits[std::size_t(c)];
            const auto v = TextToFloat(e->text().trimmed().toStdString());
            const bool scale = c >= 6;
            const long double lo = scale ? static_cast<TEditReal*>(e)->MinValue : -MaxModelCoordinate;
            const long double hi = scale ? static_cast<TEditReal*>(e)->MaxValue : MaxModelCoordinate;
            if (!v || !(*v >= lo && *v <= hi)) {
                ObjectNameEdt->setModified(false);
                for (QLineEdit* edit : ChannelEdits)
                    edit->setModified(false);
                ScheduleUpdate();
                // For example, a scale of 30 typed into SX reports "SX must be a number from -20
                // to 20."
                Application().ShowException(Exception(Format(
                    "%s must be a number from %d to %d.",
                    {std::string(ChannelNames[c]), std::int64_t(lo), std::int64_t(hi)})));
                return;
            }
        }
        float d[9];
        for (int c = 0; c < 9; ++c)
            d[c] = float(editValue(c) - channelValue(*mesh, c));
        // The arguments are reordered: the move deltas, then scale (d[6] to d[8]), then rotation
        // (d[3] to d[5]).
        hub.ApplyObjectDelta(hub.CurrentObjectIndex, std::uint16_t(mask), d[0], d[1], d[2], d[6], d[7], d[8], d[3],
                             d[4], d[5]);
        if (TMDLFrame* frame = hub.GetCurrentFrame()) {
            frame->UpdateBounds();
            frame->CalcLightNormals();
        }
        hub.SetModified(true);
    }
    ObjectNameEdt->setModified(false);
    for (QLineEdit* e : ChannelEdits)
        e->setModified(false);
}

// Copies the chooser's CurrentMinimum and CurrentMaximum into the channel's limits. It then
// notifies the joint change and marks the model modified. It refreshes at once, so the limit
// button's text shows the new pair.
void TToolBoxViewer::limitsChosen(int channel)
{
    TMDLObject* o = MDLEditor().GetCurrentObject();
    if (!o)
        return;
    o->SetMinLimit(channel, CurrentMinimum);
    o->SetMaxLimit(channel, CurrentMaximum);
    MDLEditor().NotifyJointsChange();
    MDLEditor().SetModified(true);
    UpdateControlTimer();
}

// Escape is consumed and only schedules a refresh, which puts the model's values back into every
// field, not just the watched one. Enter applies a changed edit, then returns false so the edit
// still handles the key itself. Because ApplyVertexEdits and ApplyObjectEdits clear the modified
// flags, the editingFinished that follows applies nothing twice.
bool TToolBoxViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return TFormEx::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        // Escape puts the model's values back.
        ScheduleUpdate();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter applies the edit as leaving it would.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || !edit->isModified())
            return false;
        const int tag = edit->property("Tag").toInt();
        // The edit's Tag is its axis for vertex edits and its channel for object edits, so the
        // same shift builds either mask.
        if (std::find(VertexEdits.begin(), VertexEdits.end(), edit) != VertexEdits.end())
            ApplyVertexEdits(1u << tag);
        else if (edit == ObjectNameEdt)
            ApplyObjectEdits(0);
        else if (std::find(ChannelEdits.begin(), ChannelEdits.end(), edit) != ChannelEdits.end())
            ApplyObjectEdits(1u << tag);
        return false;
    }
    return TFormEx::eventFilter(watched, event);
}

// The dialog is deleted on both paths; an exception from Execute is passed on after the delete.
void TToolBoxViewer::SkinColorsBtnClick()
{
    auto* dlg = new TColorViewer(this);
    try {
        dlg->Execute();
    } catch (...) {
        delete dlg;
        throw;
    }
    delete dlg;
}

void TToolBoxViewer::PaintTrianglesBtnClick() { MDLEditor().PaintTrianglesOnSkin(); }

} // namespace mirel
