#pragma once
// The "Tracks" page of the main window's bottom area: one row per animatable channel of an
// object, one column per frame of the current scene; each cell is a key set by the user or a
// tween computed between keys.
#include <QComboBox>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "orvik/hub/MDLEdit.h"
#include "mirel/prog/ui/qt/RZNEdit.h"
#include "mirel/prog/ui/qt/TimersQt.h"
#include "orvik/model/Tracks.h"

namespace mirel {

class TTrackViewer : public QWidget {
    Q_OBJECT
public:
    explicit TTrackViewer(QWidget* parent = nullptr);
    ~TTrackViewer() override;

    QToolButton* LinearBtn = nullptr;
    QToolButton* TweenBtn = nullptr;
    QToolButton* GridSmallerBtn = nullptr;
    QToolButton* GridBiggerBtn = nullptr;
    QToolButton* AutoUpdateBtn = nullptr;
    QToolButton* RecalcAllBtn = nullptr;
    QToolButton* RecalcRowsBtn = nullptr;
    QComboBox* FilterCombo = nullptr;
    QToolButton* NewFrameBtn = nullptr;
    QToolButton* DeleteFrameBtn = nullptr;
    TEditReal* ValueEdit = nullptr;
    QTableWidget* Grid = nullptr;
    TOneShotTimer* SelectFrameTimer = nullptr;
    orvik::TMDLObserver MDLObserver;

    int ColumnWidth = 64;
    orvik::TMDLTrackList& Tracks() { return *tracks_; }

    void Fill();
    void UpdateButtons();
    void ApplyGridEdits();
    void RecalcAll();
    void RecalcRows();
    void ReadSettings();
    void WriteSettings();
    // Key (true) or tween of a data cell.
    bool IsKeyCell(int column, int row) const;
    // The typed text for the selected cells, as typing into the grid gives it.
    void GridKeyPress(QChar key);

public slots:
    void ToggleBtnClick();
    void GridDoubleClick();
    void GridClick();
    void GridSelectedCellChange();
    void ValueEditExit();
    void SelectFrameTimerTimer();
    void NewFrameBtnClick();
    void DeleteFrameBtnClick();
    void GridSmallerBtnClick();
    void GridBiggerBtnClick();
    void FilterComboClick();

protected:
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dataCell(int column, int row) const;
    orvik::TMDLMesh* meshOf(int column, int row) const;
    void setKinds(int mode); // 0 tween, 1 key, 2 opposite of the top-left
    void paintCell(int column, int row);
    void recalc(int first, int last);
    QList<QTableWidgetSelectionRange> ranges() const { return Grid->selectedRanges(); }

    std::unique_ptr<orvik::TMDLTrackList> tracks_;
    std::vector<QStringList> snapshot_;
    QString pending_;
    bool settingsLoaded_ = false;
    bool filling_ = false;
};

extern TTrackViewer* TrackViewer;

} // namespace mirel
