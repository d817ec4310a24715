#include "mirel/prog/views/ColorView.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <bitset>

#include "orvik/foundation/core/OrvikErrors.h"

namespace mirel {

using namespace orvik;

TColorViewer* ColorViewer = nullptr;

namespace {
constexpr int CellSize = 12;

// The current skin's usage counts, recounted so they match its pixels.
const std::array<std::uint32_t, 256>* SkinUsage()
{
    TMDLEditor& hub = MDLEditor();
    TMDLBitmap* skin = hub.ModelUsable() ? hub.GetCurrentSkin() : nullptr;
    if (!skin)
        return nullptr;
    skin->CountColorUsage();
    return &skin->ColorUsage;
}
} // namespace

TSkinPaletteGrid::TSkinPaletteGrid(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16 * CellSize, 16 * CellSize);
}

void TSkinPaletteGrid::SetShowAllColors(bool value)
{
    showAll_ = value;
    update();
}

QRect TSkinPaletteGrid::CellRect(int index) const
{
    return QRect((index % 16) * CellSize, (index / 16) * CellSize, CellSize, CellSize);
}

TColor TSkinPaletteGrid::GetColor(int index) const
{
    return MDLEditor().GetCurrentColorMap().Palette().ColorRef(index & 255);
}

void TSkinPaletteGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const auto* usage = SkinUsage();
    for (int i = 0; i < 256; ++i) {
        const bool used = !usage || (*usage)[std::size_t(i)] != 0;
        if (!used && !showAll_)
            continue;
        const TColor c = GetColor(i);
        const QRect r = CellRect(i).adjusted(1, 1, -1, -1);
        p.fillRect(r, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        if (!used) {
            // Unused colours carry a cross.
            p.setPen(Qt::black);
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomLeft());
        }
    }
    p.setPen(Qt::white);
    p.drawRect(CellRect(ColorIndex).adjusted(0, 0, -1, -1));
}

void TSkinPaletteGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int col = pos.x() / CellSize, row = pos.y() / CellSize;
    if (col < 0 || col > 15 || row < 0 || row > 15)
        return;
    ColorIndex = row * 16 + col;
    MDLEditor().SetCurrentColor(std::uint8_t(ColorIndex));
    update();
}

void TSkinPaletteGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
    if (OnDblClick)
        OnDblClick();
}

TColorViewer::TColorViewer(QWidget* parent) : QDialog(parent)
{
    setObjectName("ColorViewer");
    setWindowTitle("Skin Colors");
    resize(431, 265);
    auto* layout = new QHBoxLayout(this);
    auto* ranges = new QVBoxLayout;
    ranges->addWidget(new QLabel("Ranges", this));
    auto* boxes = new QGridLayout;
    static const char* const captions[16] = {"0-15",    "Shirt",   "32-47",   "48-63",   "64-79",   "80-95",
                                             "Pants",   "112-127", "128-143", "144-159", "160-175", "176-191",
                                             "192-207", "208-223", "224-239", "240-255"};
    for (int r = 0; r < 16; ++r) {
        auto* box = new QCheckBox(captions[r], this);
        box->setObjectName(QString("CheckBox%1").arg(r + 1));
        box->setProperty("Tag", r);
        box->setLayoutDirection(Qt::RightToLeft);
        box->setChecked(true);
        connect(box, &QCheckBox::clicked, this, &TColorViewer::ExcludeClick);
        CheckBox[r] = box;
        boxes->addWidget(box, r % 8, r / 8);
    }
    ranges->addLayout(boxes);
    ranges->addStretch(1);
    layout->addLayout(ranges);

    auto* colors = new QVBoxLayout;
    colors->addWidget(new QLabel("Colors", this));
    QuakePalette = new TSkinPaletteGrid(this);
    QuakePalette->setObjectName("QuakePalette");
    QuakePalette->ColorIndex = 0;
    QuakePalette->OnDblClick = [this] { QuakePaletteDblClick(); };
    QuakePalette->setContextMenuPolicy(Qt::CustomContextMenu);
    PalettePopup = new QMenu(this);
    PalettePopup->setObjectName("PalettePopup");
    Replace1 = PalettePopup->addAction("Replace");
    Replace1->setObjectName("Replace1");
    connect(Replace1, &QAction::triggered, this, &TColorViewer::QuakePaletteDblClick);
    connect(PalettePopup, &QMenu::aboutToShow, this, &TColorViewer::PalettePopupPopup);
    connect(QuakePalette, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PalettePopup->popup(QuakePalette->mapToGlobal(p)); });
    colors->addWidget(QuakePalette);
    ShowColorsCheck = new QCheckBox("Show Unused Colors", this);
    ShowColorsCheck->setObjectName("ShowColorsCheck");
    ShowColorsCheck->setChecked(true);
    connect(ShowColorsCheck, &QCheckBox::clicked, this, &TColorViewer::ShowColorsCheckClick);
    colors->addWidget(ShowColorsCheck);
    colors->addStretch(1);
    layout->addLayout(colors);

    auto* buttons = new QVBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    RevertBtn = new QPushButton("Revert", this);
    RevertBtn->setObjectName("RevertBtn");
    RevertBtn->setAutoDefault(false);
    connect(RevertBtn, &QPushButton::clicked, this, &TColorViewer::RevertBtnClick);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(RevertBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    ChooseColor = [this](TColor start, TColor& chosen) {
        const QColor c = QColorDialog::getColor(QColor(GetRValue(start), GetGValue(start), GetBValue(start)), this);
        if (!c.isValid())
            return false;
        chosen = RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
        return true;
    };

    MDLObserver.Owner = this;
    auto change = [this](TMDLObserver*) { MDLChange(); };
    MDLObserver.OnCurrentColorChange = change;
    MDLObserver.OnCurrentSkinChange = change;
    MDLObserver.OnMDLChange = change;
    MDLObserver.Attach();
    MDLObserver.Enabled = true;
    ColorViewer = this;
}

TColorViewer::~TColorViewer()
{
    MDLObserver.Enabled = false;
    if (ColorViewer == this)
        ColorViewer = nullptr;
}

bool TColorViewer::Begin()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable() || !hub.GetCurrentSkin())
        return false;
    backup_ = std::make_unique<TMemoryStream>();
    hub.GetCurrentSkin()->SavePixels(*backup_);
    RevertBtn->setEnabled(false);
    RefreshRanges();
    return true;
}

void TColorViewer::restoreBackup()
{
    TMDLEditor& hub = MDLEditor();
    TMDLBitmap* skin = hub.GetCurrentSkin();
    if (!backup_ || !skin)
        return;
    backup_->Seek(0, 0);
    skin->LoadPixels(*backup_);
    skin->CountColorUsage();
    // Every skin view repaints.
    hub.SetShirtColor(hub.ShirtColor);
}

void TColorViewer::Finish(int result)
{
    if (result != QDialog::Accepted)
        restoreBackup();
    backup_.reset();
}

int TColorViewer::Execute()
{
    if (!Begin())
        return QDialog::Rejected;
    int result = QDialog::Rejected;
    try {
        result = exec();
    } catch (...) {
        Finish(QDialog::Rejected);
        throw;
    }
    Finish(result);
    return result;
}

void TColorViewer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RefreshRanges();
}

QCheckBox* TColorViewer::FindRangeBox(int range) const
{
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box->property("Tag").isValid() && box->property("Tag").toInt() == range)
            return box;
    throw Exception("Checkbox not found");
}

void TColorViewer::RefreshRanges()
{
    TMDLEditor& hub = MDLEditor();
    const bool usable = hub.ModelUsable() && hub.GetCurrentSkin();
    setWindowTitle(usable ? QString::fromStdString("Skin Colors - " + hub.GetCurrentSkinName()) : "Skin Colors");
    ++updateCount_;
    if (const auto* usage = usable ? SkinUsage() : nullptr) {
        for (int r = 0; r < 16; ++r) {
            std::uint64_t sum = 0;
            for (int i = 0; i < 16; ++i)
                sum += (*usage)[std::size_t(r * 16 + i)];
            FindRangeBox(r)->setChecked(sum != 0);
        }
    }
    --updateCount_;
    QuakePalette->update();
}

void TColorViewer::ExcludeClick()
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (updateCount_ == 0 && box && !box->isChecked())
        ExcludeRanges();
}

void TColorViewer::ExcludeRanges()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable() || !hub.GetCurrentSkin())
        return;
    ++updateCount_;
    MDLObserver.Enabled = false;
    try {
        std::bitset<256> set;
        for (int r = 0; r < 16; ++r)
            if (!FindRangeBox(r)->isChecked())
                for (int i = 0; i < 16; ++i)
                    set.set(std::size_t(r * 16 + i));
        hub.GetCurrentSkin()->ReplaceColors(set);
        hub.SetModified(true);
        RefreshRanges();
    } catch (...) {
        MDLObserver.Enabled = true;
        --updateCount_;
        throw;
    }
    MDLObserver.Enabled = true;
    --updateCount_;
    RevertBtn->setEnabled(true);
}

bool TColorViewer::currentColorUsed() const
{
    const auto* usage = SkinUsage();
    return usage && (*usage)[MDLEditor().CurrentColor] != 0;
}

void TColorViewer::PalettePopupPopup() { Replace1->setEnabled(currentColorUsed()); }

void TColorViewer::QuakePaletteDblClick()
{
    if (!currentColorUsed())
        return;
    TColor chosen = 0;
    if (ChooseColor && ChooseColor(QuakePalette->GetColor(QuakePalette->ColorIndex), chosen))
        ColorSelected(chosen);
}

void TColorViewer::ColorSelected(TColor selected)
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable() || !hub.GetCurrentSkin())
        return;
    const int index = hub.GetCurrentColorMap().Palette().NearestIndex(selected & 0xFFFFFF);
    hub.ReplaceSkinColor(std::uint8_t(QuakePalette->ColorIndex), std::uint8_t(index));
    RefreshRanges();
}

void TColorViewer::ShowColorsCheckClick() { QuakePalette->SetShowAllColors(ShowColorsCheck->isChecked()); }

void TColorViewer::RevertBtnClick()
{
    if (!backup_)
        return;
    restoreBackup();
    QuakePalette->SetShowAllColors(QuakePalette->ShowAllColors());
    RefreshRanges();
    RevertBtn->setEnabled(false);
}

void TColorViewer::MDLChange()
{
    QuakePalette->ColorIndex = MDLEditor().CurrentColor;
    RefreshRanges();
}

} // namespace mirel
