/*
 * Shows the animation tracks of the current scene as a grid. Row 0 holds frame numbers, column 0
 * holds track names, and each cell holds one track's channel value in one frame. Cells are painted
 * red for keys and green for tweens. Typed digits (pending_) or the value box only change cell
 * text. The model takes those values only when recalc runs ApplyGridEdits, which writes key cells
 * back, and then the track list interpolates the tweens. That happens on Enter, on leaving a cell
 * or on leaving the value box while Auto is on, or through All and Rows. Observer events rebuild
 * the grid through Fill. A click makes the clicked frame and object current after a short timer.
 * Column width, filter and Auto are kept in the registry.
 */
#include "mirel/prog/views/TrackView.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "orvik/model/Mdl.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/ui/core/FloatFmt.h"
#include "platform/core/registry.h"

namespace mirel {

using namespace orvik;

// Set at the end of the constructor and cleared by the destructor only while it still points at
// that viewer.
TTrackViewer* TrackViewer = nullptr;

namespace {
// Uses the same "###.##;;0" format as the value box, so cell text and box text match for one
// value.
QString CellText(float v) { return QString::fromStdString(FormatFloat("###.##;;0", v)); }

// Cells show selection by their own colours (key red, tween green), not the style's.
class TCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The selected state is removed so the key/tween colours that paintCell sets on the item are
    // not covered by the style's selection highlight.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};
} // namespace

TTrackViewer::TTrackViewer(QWidget* parent) : QWidget(parent), tracks_(std::make_unique<TMDLTrackList>())
{
    setObjectName("TrackViewer");
    setWindowTitle("Tracks");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget(this);
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(2, 1, 2, 1);
    auto button = [this, top, tl](const char* name, const char* hint, const char* text, bool toggle) {
        auto* b = new QToolButton(top);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setText(text);
        b->setCheckable(toggle);
        tl->addWidget(b);
        return b;
    };
    // Key and Tween are auto-exclusive, so exactly one shows checked. UpdateButtons sets that one
    // from the current cell's kind, and setKinds applies it to the selected cells.
    LinearBtn = button("LinearBtn", "Change selected cells into key values", "Key", true);
    TweenBtn = button("TweenBtn", "Change selected cells into tween values", "Tween", true);
    LinearBtn->setAutoExclusive(true);
    TweenBtn->setAutoExclusive(true);
    connect(LinearBtn, &QToolButton::clicked, this, &TTrackViewer::ToggleBtnClick);
    connect(TweenBtn, &QToolButton::clicked, this, &TTrackViewer::ToggleBtnClick);
    GridSmallerBtn = button("GridSmallerBtn", "Make grid smaller", "<", false);
    GridBiggerBtn = button("GridBiggerBtn", "Make grid wider", ">", false);
    connect(GridSmallerBtn, &QToolButton::clicked, this, &TTrackViewer::GridSmallerBtnClick);
    connect(GridBiggerBtn, &QToolButton::clicked, this, &TTrackViewer::GridBiggerBtnClick);
    // Auto makes Enter, leaving a cell and leaving the value box recalculate all tweens. It starts
    // checked until ReadSettings loads the stored choice.
    AutoUpdateBtn = button("AutoUpdateBtn", "Automatic recalculation of tween values", "Auto", true);
    AutoUpdateBtn->setChecked(true);
    RecalcAllBtn = button("RecalcAllBtn", "Recalculate all tween values", "All", false);
    RecalcRowsBtn = button("RecalcRowsBtn", "Recalculate tween values for selected rows", "Rows", false);
    connect(RecalcAllBtn, &QToolButton::clicked, this, &TTrackViewer::RecalcAll);
    connect(RecalcRowsBtn, &QToolButton::clicked, this, &TTrackViewer::RecalcRows);
    tl->addWidget(new QLabel("Show", top));
    FilterCombo = new QComboBox(top);
    FilterCombo->setObjectName("FilterCombo");
    FilterCombo->addItems({"All Tracks", "Object Tree Tracks", "Object Tracks"});
    FilterCombo->setFixedWidth(120);
    connect(FilterCombo, &QComboBox::activated, this, &TTrackViewer::FilterComboClick);
    tl->addWidget(FilterCombo);
    NewFrameBtn = button("NewFrameBtn", "New frame", "New", false);
    DeleteFrameBtn = button("DeleteFrameBtn", "Delete frame", "Delete", false);
    connect(NewFrameBtn, &QToolButton::clicked, this, &TTrackViewer::NewFrameBtnClick);
    connect(DeleteFrameBtn, &QToolButton::clicked, this, &TTrackViewer::DeleteFrameBtnClick);
    ValueEdit = new TEditReal(top);
    ValueEdit->setObjectName("ValueEdit");
    ValueEdit->SetFormatString("###.##;;0");
    ValueEdit->installEventFilter(this);
    connect(ValueEdit, &QLineEdit::editingFinished, this, &TTrackViewer::ValueEditExit);
    tl->addWidget(ValueEdit);
    tl->addStretch(1);
    layout->addWidget(top);

    Grid = new QTableWidget(this);
    Grid->setObjectName("Grid");
    Grid->horizontalHeader()->hide();
    Grid->verticalHeader()->hide();
    // Items are never edited in place: keys reach GridKeyPress through eventFilter instead.
    // Contiguous selection keeps what is typed aimed at one block.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Grid->installEventFilter(this);
    Grid->setItemDelegate(new TCellDelegate(Grid));
    // Clicking a frame number selects that column below the titles, and clicking a track name
    // selects that row right of the titles. The corner cell changes nothing.
    connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // A title selects its whole row or column.
        if (row == 0 && column >= 1) {
            Grid->clearSelection();
            Grid->setRangeSelected(QTableWidgetSelectionRange(1, column, Grid->rowCount() - 1, column), true);
        } else if (column == 0 && row >= 1) {
            Grid->clearSelection();
            Grid->setRangeSelected(QTableWidgetSelectionRange(row, 1, row, Grid->columnCount() - 1), true);
        }
        GridClick();
    });
    connect(Grid, &QTableWidget::cellDoubleClicked, this, &TTrackViewer::GridDoubleClick);
    connect(Grid, &QTableWidget::currentCellChanged, this, &TTrackViewer::GridSelectedCellChange);
    layout->addWidget(Grid, 1);

    // GridClick enables this timer after each click; when it fires, SelectFrameTimerTimer makes
    // the current cell's frame and object current in the hub.
    SelectFrameTimer = new TOneShotTimer(this);
    SelectFrameTimer->setObjectName("SelectFrameTimer");
    SelectFrameTimer->SetInterval(100);
    SelectFrameTimer->Retriggerable = true;
    SelectFrameTimer->OnTimer = [this](TTimerPoolComponent*) { SelectFrameTimerTimer(); };

    MDLObserver.Owner = this;
    auto refill = [this](TMDLObserver*) { Fill(); };
    using TEvent = TMDLObserver::TNotifyEvent TMDLObserver::*;
    for (TEvent ev : {&TMDLObserver::OnCurrentSceneChange, &TMDLObserver::OnCurrentSceneNameChange,
                      &TMDLObserver::OnFrameCountChange, &TMDLObserver::OnModifyChange,
                      &TMDLObserver::OnObjectCountChange, &TMDLObserver::OnObjectNamesChange,
                      &TMDLObserver::OnObjectVisibilityChange, &TMDLObserver::OnSceneCountChange})
        MDLObserver.*ev = refill;
    // Digits typed for the model before are no value for another one.
    MDLObserver.OnMDLChange = [this](TMDLObserver*) {
        pending_.clear();
        Fill();
    };
    // Only the "Object Tree Tracks" and "Object Tracks" filters depend on the current object, so
    // "All Tracks" skips the refill.
    MDLObserver.OnCurrentObjectChange = [this](TMDLObserver*) {
        if (FilterCombo->currentIndex() != 0)
            Fill();
    };
    MDLObserver.Attach();
    MDLObserver.Enabled = true;

    ReadSettings();
    Fill();
    TrackViewer = this;
}

TTrackViewer::~TTrackViewer()
{
    MDLObserver.Enabled = false;
    if (TrackViewer == this)
        TrackViewer = nullptr;
}

// The stored filter is clamped to the three combo entries. settingsLoaded_ is set only after every
// read succeeds, so WriteSettings never stores defaults over settings that failed to load.
void TTrackViewer::ReadSettings()
{
    plat::RegistryKey key(std::string(MirelRegistryKey) + "\\Track Editor");
    ColumnWidth = key.readInteger("ColumnWidth", ColumnWidth);
    FilterCombo->setCurrentIndex(std::clamp(key.readInteger("TrackFilter", FilterCombo->currentIndex()), 0, 2));
    AutoUpdateBtn->setChecked(key.readBool("AutoUpdate", AutoUpdateBtn->isChecked()));
    settingsLoaded_ = true;
}

void TTrackViewer::WriteSettings()
{
    if (!settingsLoaded_)
        return;
    plat::RegistryKey key(std::string(MirelRegistryKey) + "\\Track Editor");
    key.writeInteger("ColumnWidth", ColumnWidth);
    key.writeInteger("TrackFilter", FilterCombo->currentIndex());
    key.writeBool("AutoUpdate", AutoUpdateBtn->isChecked());
}

void TTrackViewer::hideEvent(QHideEvent* event)
{
    // A settings store that takes nothing is reported when the program closes (the close
    // handler writes the same values), not on every page switch or again after closing.
    try {
        WriteSettings();
    } catch (const std::exception&) {
    }
    QWidget::hideEvent(event);
}

// Settings are not written while minimized.
void TTrackViewer::closeEvent(QCloseEvent* event)
{
    if (!isMinimized())
        WriteSettings();
    QWidget::closeEvent(event);
}

// A data cell lies past both title lines, within the track rows and within the grid's columns. The
// grid has at least two rows, so with no tracks row 1 exists but is no data cell.
bool TTrackViewer::dataCell(int column, int row) const
{
    return column >= 1 && row >= 1 && row - 1 < tracks_->Count() && column < Grid->columnCount();
}

// A column maps to a model frame from the scene's first one; for example, a scene starting at
// frame 20 puts column 3 on frame 22. Returns null when the model is unusable, the cell is a
// title, or the object index or frame lies outside the model.
TMDLMesh* TTrackViewer::meshOf(int column, int row) const
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable() || !dataCell(column, row))
        return nullptr;
    const TTrackEntry& e = tracks_->Entries(row - 1);
    const int frame = hub.SceneFirstFrame + column - 1;
    if (int(e.ObjectIndex) >= hub.Model->Objects->Count() || frame >= hub.Model->Frames->FrameCount)
        return nullptr;
    return hub.Model->Objects->Objects(int(e.ObjectIndex))->GetMesh(frame);
}

bool TTrackViewer::IsKeyCell(int column, int row) const
{
    const TMDLMesh* mesh = meshOf(column, row);
    return mesh && mesh->IsKey(tracks_->Entries(row - 1).Channel);
}

// Keys are red and tweens green: bright with black text when selected, dark with white text
// otherwise.
void TTrackViewer::paintCell(int column, int row)
{
    QTableWidgetItem* item = Grid->item(row, column);
    if (!item || !dataCell(column, row))
        return;
    const bool key = IsKeyCell(column, row);
    const bool selected = item->isSelected();
    QColor back = key ? (selected ? QColor(255, 0, 0) : QColor(128, 0, 0))
                      : (selected ? QColor(0, 255, 0) : QColor(0, 128, 0));
    item->setBackground(back);
    item->setForeground(selected ? Qt::black : Qt::white);
    QFont f = item->font();
    f.setBold(true);
    item->setFont(f);
}

// Rebuilds the grid from the model. The filter picks the tracks: 0 for the whole object tree from
// the root, 1 for the current object's subtree, 2 for the current object alone. snapshot_ keeps
// each track row's texts for Escape to restore. filling_ holds off GridSelectedCellChange, which
// clearing and selecting would otherwise run mid-rebuild. The earlier current cell and the
// selection ranges that still fit are restored afterwards.
void TTrackViewer::Fill()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable())
        return;
    filling_ = true;
    // A refill after an edit keeps the user's place in the grid.
    const int keepRow = Grid->currentRow(), keepColumn = Grid->currentColumn();
    const QList<QTableWidgetSelectionRange> keepRanges = Grid->selectedRanges();
    TMDLObjectList& objects = *hub.Model->Objects;
    switch (FilterCombo->currentIndex()) {
    case 0:
        if (objects.Root())
            tracks_->BuildFromObjectTree(*objects.Root());
        break;
    case 1:
        if (TMDLObject* o = hub.GetCurrentObject())
            tracks_->BuildFromObjectTree(*o);
        break;
    default:
        if (TMDLObject* o = hub.GetCurrentObject())
            tracks_->BuildFromObject(*o);
        break;
    }
    const int tracks = tracks_->Count();
    const int frames = hub.CurrentSceneFrameCount();
    Grid->clear();
    // The grid keeps at least one data column and row; a scene with 0 frames still gets 2 columns.
    Grid->setColumnCount(std::max(2, frames + 1));
    Grid->setRowCount(std::max(2, tracks + 1));
    QFontMetrics fm(Grid->font());
    int titleWidth = 0;
    for (int t = 0; t < tracks; ++t)
        titleWidth = std::max(titleWidth, fm.horizontalAdvance(QString::fromStdString(tracks_->Entries(t).Name)));
    Grid->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    for (int c = 1; c < Grid->columnCount(); ++c)
        Grid->setColumnWidth(c, ColumnWidth);
    // The name column is as wide as the widest track name plus 16 pixels.
    Grid->setColumnWidth(0, titleWidth + 16);
    auto title = [this](int row, int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(palette().button());
        Grid->setItem(row, column, item);
    };
    title(0, 0, "All");
    QFont bold = Grid->font();
    bold.setBold(true);
    Grid->item(0, 0)->setFont(bold);
    for (int c = 1; c <= frames; ++c)
        title(0, c, QString::number(c));
    for (int t = 0; t < tracks; ++t)
        title(t + 1, 0, QString::fromStdString(tracks_->Entries(t).Name));
    snapshot_.clear();
    for (int t = 0; t < tracks; ++t) {
        QStringList row;
        for (int c = 1; c < Grid->columnCount(); ++c) {
            const TMDLMesh* mesh = meshOf(c, t + 1);
            const QString text = mesh ? CellText(mesh->Channel(tracks_->Entries(t).Channel)) : QString();
            Grid->setItem(t + 1, c, new QTableWidgetItem(text));
            row << text;
        }
        snapshot_.push_back(row);
        for (int c = 1; c < Grid->columnCount(); ++c)
            paintCell(c, t + 1);
    }
    if (keepRow >= 0 && keepColumn >= 0 && keepRow < Grid->rowCount() && keepColumn < Grid->columnCount()) {
        Grid->setCurrentCell(keepRow, keepColumn, QItemSelectionModel::NoUpdate);
        Grid->clearSelection();
        for (const QTableWidgetSelectionRange& r : keepRanges)
            if (r.bottomRow() < Grid->rowCount() && r.rightColumn() < Grid->columnCount())
                Grid->setRangeSelected(r, true);
    }
    // The value box shows what the cell now holds (a typed value may have been clamped).
    if (dataCell(Grid->currentColumn(), Grid->currentRow()) && Grid->currentItem()) {
        bool ok = false;
        const double v = Grid->currentItem()->text().toDouble(&ok);
        ValueEdit->SetValue(ok ? v : 0);
    }
    filling_ = false;
    UpdateButtons();
}

// The buttons and the value box work only with a current data cell and at least one track. Delete
// also needs more than one frame in the scene. Key and Tween follow the current cell's kind. All
// cells are repainted because a selection change alters their colours.
void TTrackViewer::UpdateButtons()
{
    const bool on = dataCell(Grid->currentColumn(), Grid->currentRow()) && tracks_->Count() > 0;
    for (QToolButton* b : {LinearBtn, TweenBtn, GridSmallerBtn, GridBiggerBtn, AutoUpdateBtn, RecalcAllBtn,
                           RecalcRowsBtn, NewFrameBtn})
        b->setEnabled(on);
    ValueEdit->setEnabled(on);
    DeleteFrameBtn->setEnabled(on && MDLEditor().CurrentSceneFrameCount() > 1);
    if (on) {
        const bool key = IsKeyCell(Grid->currentColumn(), Grid->currentRow());
        LinearBtn->setChecked(key);
        TweenBtn->setChecked(!key);
    }
    for (int r = 1; r < Grid->rowCount(); ++r)
        for (int c = 1; c < Grid->columnCount(); ++c)
            paintCell(c, r);
}

// Mode 0 makes the selected cells tweens, mode 1 makes them keys, and mode 2 flips them all to the
// opposite of the first range's top-left cell. For example, a double-click on a key cell turns
// every selected cell into a tween. Rows and columns start at 1, so title cells in a range are
// skipped.
void TTrackViewer::setKinds(int mode)
{
    if (!dataCell(Grid->currentColumn(), Grid->currentRow()) || tracks_->Count() == 0)
        return;
    const auto sel = ranges();
    if (sel.isEmpty())
        return;
    bool make = mode == 1;
    if (mode == 2)
        make = !IsKeyCell(sel.front().leftColumn(), sel.front().topRow());
    // Key flags are saved with the model: a changed one is an edit.
    bool changed = false;
    for (const auto& r : sel)
        for (int row = std::max(1, r.topRow()); row <= r.bottomRow(); ++row)
            for (int col = std::max(1, r.leftColumn()); col <= r.rightColumn(); ++col)
                if (TMDLMesh* mesh = meshOf(col, row)) {
                    const int channel = tracks_->Entries(row - 1).Channel;
                    if (mesh->IsKey(channel) != make) {
                        mesh->SetKey(channel, make);
                        changed = true;
                    }
                }
    if (changed)
        MDLEditor().SetModified(true);
    UpdateButtons();
}

// Any sender other than TweenBtn (that is, LinearBtn) means "make keys".
void TTrackViewer::ToggleBtnClick() { setKinds(sender() == TweenBtn ? 0 : 1); }

void TTrackViewer::GridDoubleClick() { setKinds(2); }

void TTrackViewer::GridClick()
{
    UpdateButtons();
    SelectFrameTimer->SetEnabled(true);
}

// Moving to another cell ends typing: with Auto on, pending digits are applied by RecalcAll.
// Without Auto they stay as cell text until a recalc. The value box then shows the new cell's
// value, or 0 when its text does not parse.
void TTrackViewer::GridSelectedCellChange()
{
    if (filling_)
        return;
    if (!pending_.isEmpty() && AutoUpdateBtn->isChecked())
        RecalcAll();
    QTableWidgetItem* item = Grid->currentItem();
    bool ok = false;
    const double v = item ? item->text().toDouble(&ok) : 0;
    ValueEdit->SetValue(ok ? v : 0);
    pending_.clear();
    UpdateButtons();
}

// Digits, '-' and '.' extend the typed text. Backspace with nothing typed starts from the current
// cell's text, so "12.5" becomes "12.". Enter ends typing and recalculates when Auto is on. Escape
// puts back the selected cells' texts from the last Fill. Other characters are ignored. The typed
// text replaces every selected data cell and the value box, but the model changes only at the next
// recalc.
void TTrackViewer::GridKeyPress(QChar key)
{
    const bool any = tracks_->Count() > 0;
    if (key.isDigit() || key == '-' || key == '.') {
        pending_ += key;
    } else if (key == '\b') {
        if (pending_.isEmpty() && Grid->currentItem())
            pending_ = Grid->currentItem()->text();
        pending_.chop(1);
    } else if (key == '\r') {
        pending_.clear();
        if (AutoUpdateBtn->isChecked())
            RecalcAll();
        return;
    } else if (key == QChar(27)) {
        pending_.clear();
        for (const auto& r : ranges())
            for (int row = std::max(1, r.topRow()); row <= r.bottomRow(); ++row)
                for (int col = std::max(1, r.leftColumn()); col <= r.rightColumn(); ++col)
                    if (dataCell(col, row) && std::size_t(row - 1) < snapshot_.size())
                        Grid->item(row, col)->setText(snapshot_[std::size_t(row - 1)].value(col - 1));
        if (Grid->currentItem())
            ValueEdit->setText(Grid->currentItem()->text());
        return;
    } else {
        return;
    }
    if (!any)
        return;
    for (const auto& r : ranges())
        for (int row = std::max(1, r.topRow()); row <= r.bottomRow(); ++row)
            for (int col = std::max(1, r.leftColumn()); col <= r.rightColumn(); ++col)
                if (dataCell(col, row))
                    Grid->item(row, col)->setText(pending_);
    ValueEdit->setText(pending_);
}

// The modified flag is cleared first, so when Enter has already applied the value, the
// editingFinished from leaving the box later does nothing. The box's text goes into every selected
// data cell, and the whole grid is recalculated when Auto is on.
void TTrackViewer::ValueEditExit()
{
    if (!ValueEdit->isModified())
        return;
    ValueEdit->setModified(false);
    if (dataCell(Grid->currentColumn(), Grid->currentRow()) && tracks_->Count() > 0)
        for (const auto& r : ranges())
            for (int row = std::max(1, r.topRow()); row <= r.bottomRow(); ++row)
                for (int col = std::max(1, r.leftColumn()); col <= r.rightColumn(); ++col)
                    if (dataCell(col, row))
                        Grid->item(row, col)->setText(ValueEdit->text());
    if (AutoUpdateBtn->isChecked())
        RecalcAll();
}

// Writes grid text back into the model for key cells only, since tweens are recomputed by
// interpolation. Unparsable text such as "-" or an empty cell is skipped. A value is clamped to
// the object's channel limits; with limits -45..45, typing 90 stores 45. A channel is written only
// when the float actually differs.
void TTrackViewer::ApplyGridEdits()
{
    TMDLEditor& hub = MDLEditor();
    for (int row = 1; row <= tracks_->Count(); ++row) {
        const TTrackEntry& e = tracks_->Entries(row - 1);
        if (int(e.ObjectIndex) >= hub.Model->Objects->Count())
            continue;
        TMDLObject& object = *hub.Model->Objects->Objects(int(e.ObjectIndex));
        for (int col = 1; col < Grid->columnCount(); ++col) {
            TMDLMesh* mesh = meshOf(col, row);
            if (!mesh || !mesh->IsKey(e.Channel) || !Grid->item(row, col))
                continue;
            bool ok = false;
            double v = Grid->item(row, col)->text().toDouble(&ok);
            if (!ok)
                continue;
            v = std::max(double(object.MinLimit(e.Channel)), std::min(v, double(object.MaxLimit(e.Channel))));
            if (float(v) != mesh->Channel(e.Channel))
                mesh->SetChannel(e.Channel, float(v));
        }
    }
}

// Takes zero-based track indices. Grid edits are always applied first. Interpolation runs only
// with a current scene of more than one frame and a non-empty range. The model is marked modified
// either way.
void TTrackViewer::recalc(int first, int last)
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable())
        return;
    ApplyGridEdits();
    TMDLFrameGroup* scene = hub.GetCurrentScene();
    if (scene && hub.CurrentSceneFrameCount() > 1 && first <= last)
        tracks_->Interpolate(*scene, first, last);
    hub.SetModified(true);
}

void TTrackViewer::RecalcAll() { recalc(0, tracks_->Count() - 1); }

// With no selection, recalc(0, -1) applies grid edits without interpolating. Grid rows are one
// above track indices, and a title row in a range is clamped out. For example, rows 0 to 3 give
// tracks 0 to 2.
void TTrackViewer::RecalcRows()
{
    const auto sel = ranges();
    if (sel.isEmpty()) {
        recalc(0, -1);
        return;
    }
    int first = tracks_->Count(), last = -1;
    for (const auto& r : sel) {
        first = std::min(first, std::max(1, r.topRow()) - 1);
        last = std::max(last, r.bottomRow() - 1);
    }
    recalc(first, std::min(last, tracks_->Count() - 1));
}

// The current column picks the frame and the current row the track's object. Each is set only when
// it differs from the hub's, so an unchanged cell sends no notification.
void TTrackViewer::SelectFrameTimerTimer()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable())
        return;
    const int col = Grid->currentColumn(), row = Grid->currentRow();
    if (col >= 1 && col <= hub.CurrentSceneFrameCount()) {
        const int frame = hub.SceneFirstFrame + col - 1;
        if (frame != hub.CurrentFrameIndex)
            hub.SetCurrentFrame(frame);
    }
    if (row >= 1 && row <= tracks_->Count()) {
        const int object = int(tracks_->Entries(row - 1).ObjectIndex);
        if (object != hub.CurrentObjectIndex)
            hub.SetCurrentObject(object);
    }
}

void TTrackViewer::NewFrameBtnClick() { MDLEditor().DuplicateFrame(1); }

void TTrackViewer::DeleteFrameBtnClick() { MDLEditor().DeleteFrame(); }

// Steps of 10, never narrower than the rows' default height; for example, 40 becomes 30.
void TTrackViewer::GridSmallerBtnClick()
{
    ColumnWidth = std::max(Grid->verticalHeader()->defaultSectionSize(), ColumnWidth - 10);
    for (int c = 1; c < Grid->columnCount(); ++c)
        Grid->setColumnWidth(c, ColumnWidth);
}

// Steps of 10, capped at 256 pixels.
void TTrackViewer::GridBiggerBtnClick()
{
    ColumnWidth = std::min(256, ColumnWidth + 10);
    for (int c = 1; c < Grid->columnCount(); ++c)
        Grid->setColumnWidth(c, ColumnWidth);
}

void TTrackViewer::FilterComboClick() { Fill(); }

// Enter in the value box is consumed and applied. In the grid, Left on the first data column wraps
// to the last and Right on the last wraps to the first. Digits, '-', '.', Enter, Backspace and
// Escape are turned into characters and consumed by GridKeyPress. Any other key goes on to the
// grid, such as arrow navigation.
bool TTrackViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the value box applies it as leaving the box does.
    if (watched == ValueEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ValueEditExit();
            return true;
        }
    }
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const int last = Grid->columnCount() - 1;
        if (k->key() == Qt::Key_Left && Grid->currentColumn() == 1) {
            Grid->setCurrentCell(Grid->currentRow(), last);
            return true;
        }
        if (k->key() == Qt::Key_Right && Grid->currentColumn() == last) {
            Grid->setCurrentCell(Grid->currentRow(), 1);
            return true;
        }
        QChar c;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: c = '\r'; break;
        case Qt::Key_Escape: c = QChar(27); break;
        case Qt::Key_Backspace: c = '\b'; break;
        default:
            if (!k->text().isEmpty())
                c = k->text().at(0);
        }
        if (!c.isNull() && (c.isDigit() || c == '-' || c == '.' || c == '\r' || c == '\b' || c == QChar(27))) {
            GridKeyPress(c);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirel
