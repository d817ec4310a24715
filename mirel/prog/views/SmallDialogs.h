#pragma once
// The model editor's small modal dialogs: rendering performance, memory usage, About,
// plug-ins and where a rendered skin goes.
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>
#include <string>

#include "mirel/prog/frame/core/MdlFrameCore.h"
#include "mirel/prog/views/LinkMenu.h"

namespace mirel {

class TFileDialogs;
class TFileDialog;

// "Rendering Performance": the stage times of a pane's last paint.
class TPerformanceForm : public QDialog {
    Q_OBJECT
public:
    explicit TPerformanceForm(QWidget* owner = nullptr);

    QLabel* FrameRateLbl;
    QLabel* FrameChangeLbl;
    QLabel* SurfacePaintLbl;
    QLabel* FramePaintingLbl;
    QLabel* TrianglePaintingLbl;
    QLabel* ScanConvertingTextureMappingLbl;
    QLabel* PerformanceCounter0Lbl;
    QLabel* PerformanceCounter1Lbl;
    QLabel* PerformanceCounter2Lbl;
    QLabel* PerformanceCounter3Lbl;
    QLabel* TotalCyclesLbl;
    QLabel* NameLbl;
    QPushButton* OKBtn;

    // Puts a pane's figures on the labels; zero times keep the "?" placeholders.
    void ShowFigures(const TPerformanceInfo& info);
    // The colour the frame rate is shown in (green up to 100 ms a frame, maroon above).
    QColor FrameRateColor() const;
};

// Kilobytes as the memory dialog shows them: bytes / 1024 rounded half to even, " Kb".
QString KbText(std::uint64_t bytes);
// Thousands grouped with "," ("#,##0").
QString GroupedNumber(std::int64_t value);

// The process's memory figures, in bytes.
struct TMemoryFigures {
    std::uint64_t TotalAddrSpace = 0, TotalUncommitted = 0, TotalCommitted = 0, TotalAllocated = 0, TotalFree = 0,
                  FreeSmall = 0, FreeBig = 0, Unused = 0, Overhead = 0;
};
// Read from the allocator (mallinfo2) and the system (/proc/self/status).
TMemoryFigures ReadMemoryFigures();

class TMemUsageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMemUsageDialog(QWidget* owner = nullptr);
    void ShowFigures(const TMemoryFigures& f);

    QLabel *TotalAddrSpaceLbl, *TotalUncommittedLbl, *TotalCommittedLbl, *TotalAllocatedLbl, *TotalFreeLbl,
        *FreeSmallLbl, *FreeBigLbl, *UnusedLbl, *OverheadLbl;
    QPushButton* CloseBtn;
};

class TLabelEffect;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // The link targets are read from "about.ini" beside the program (section [Links]:
    // Author, News, Sales, Corbane, Credits); a label without a target is plain text.
    explicit TAboutBox(QWidget* owner = nullptr, const std::string& programDir = {});
    TLabelEffect* LabelEffect1;
    QPushButton* OKBtn;
    QList<QLabel*> LinkLabels;
    QLabel* CreditLbl;
    QString CreditTarget;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class TPluginDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPluginDialog(QWidget* owner = nullptr);
    ~TPluginDialog() override;
    QListWidget* Lbx;
    QLabel* NoteLbl;
    QPushButton *OKBtn, *CancelBtn, *LoadBtn;
    TFileDialogs* PluginFiles;
    TFileDialog* PluginOpen;

public slots:
    void LoadBtnClick();
    void PluginFilesLoad(const std::string& fileName);
};

// "Rendered Skin": asks where a skin rendered in a frame pane goes.
class TTextureDestinationDialog : public QDialog {
    Q_OBJECT
public:
    enum TDestination { InsertNew, ReplaceCurrent, Discard };
    explicit TTextureDestinationDialog(QWidget* owner = nullptr);
    QRadioButton *InsertBtn, *ReplaceBtn, *DiscardBtn;
    QPushButton* CloseBtn;
    // The choice after the modal run: anything but the Close button is Discard.
    TDestination Destination() const;
    // Runs the dialog and answers the choice.
    static TDestination Ask(QWidget* owner);
};

} // namespace mirel
