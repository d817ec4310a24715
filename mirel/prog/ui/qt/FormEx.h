#pragma once
// The form from which the model editor's main window, viewers and option pages derive:
// optional limits on the size the user can drag to, files dropped from the desktop (what
// the form does not take goes on to the application observers), an embedded mode in
// which the form fills a host control without a frame, and the start-up show state.
#include <QStringList>
#include <QWidget>
#include <functional>

#include "mirel/prog/ui/qt/AppWrap.h"

namespace mirel {

enum TMaximizedSizeOption { mmMaximizedPosLeft = 1, mmMaximizedPosTop = 2, mmMaximizedSizeWidth = 4, mmMaximizedSizeHeight = 8 };
enum TTrackSizeOption { mmMinTrackSizeWidth = 1, mmMinTrackSizeHeight = 2, mmMaxTrackSizeWidth = 4, mmMaxTrackSizeHeight = 8 };

class TFormEx : public QWidget {
    Q_OBJECT
public:
    explicit TFormEx(QWidget* owner = nullptr);
    // The form as a borderless child filling `host`; a null host is refused.
    TFormEx(QWidget* host, bool embedded);
    ~TFormEx() override;

    TFileDropEvent OnFilesDropped;
    bool AcceptFiles() const { return acceptFiles_; }
    void SetAcceptFiles(bool flag);
    bool Embedded() const { return embedded_; }

    // Whether the form's controls pop up their hints (tool tips).
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on) { showHint_ = on; }

    int MaximizedSizeOptions = 0; // set of TMaximizedSizeOption
    int TrackSizeOptions() const { return trackOptions_; }
    void SetTrackSizeOptions(int set);
    quint16 MaximizedPosLeft = 0, MaximizedPosTop = 0;
    quint16 MaximizedSizeHeight, MaximizedSizeWidth;
    quint16 MaxTrackSizeWidth() const { return maxW_; }
    quint16 MaxTrackSizeHeight() const { return maxH_; }
    quint16 MinTrackSizeWidth() const { return minW_; }
    quint16 MinTrackSizeHeight() const { return minH_; }
    void SetMaxTrackSizeWidth(quint16 v) { maxW_ = v; applyTrack(); }
    void SetMaxTrackSizeHeight(quint16 v) { maxH_ = v; applyTrack(); }
    void SetMinTrackSizeWidth(quint16 v) { minW_ = v; applyTrack(); }
    void SetMinTrackSizeHeight(quint16 v) { minH_ = v; applyTrack(); }

    // The show state the program was started with; applied to the main form's first show.
    static Qt::WindowState StartupShowState;

    virtual void DoFilesDropped(const QStringList& files, int x, int y, bool& handled);
    // A drop as the desktop delivers it: offered to the form, then to the application.
    void FilesDroppedOnForm(const QStringList& files, int x, int y);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void initValues();
    void applyTrack();
    bool acceptFiles_ = false;
    bool shownOnce_ = false;
    bool embedded_ = false;
    bool showHint_ = true;
    int trackOptions_ = 0;
    quint16 maxW_, maxH_, minW_ = 0, minH_ = 0;
};

// The hint switch of any window: a TFormEx's own flag, else the widget's "ShowHint"
// property (on while unset).
bool FormShowHint(const QWidget* form);
void SetFormShowHint(QWidget* form, bool on);
// The main window's hint switch; on without a main window.
bool MainFormShowHint();
// Whether a control's tool tip may pop up: the main window's hints, and those of the
// nearest form around the control, are on.
bool HintAllowed(const QWidget* control);
// Holds back, once for the whole program, the tool tips HintAllowed refuses.
void InstallHintFilter();

// Sets a form's settings from outside, keeping its own copy when the form is no TFormEx.
class TFormExWrapper : public QObject {
    Q_OBJECT
public:
    explicit TFormExWrapper(QWidget* owner);
    ~TFormExWrapper() override;

    bool AcceptFiles() const;
    void SetAcceptFiles(bool v);
    TFileDropEvent OnFilesDropped() const;
    void SetOnFilesDropped(TFileDropEvent e);
    int TrackSizeOptions() const;
    void SetTrackSizeOptions(int set);
    quint16 MinTrackSizeWidth() const;
    void SetMinTrackSizeWidth(quint16 v);
    quint16 MaxTrackSizeWidth() const;
    void SetMaxTrackSizeWidth(quint16 v);
    quint16 MinTrackSizeHeight() const;
    void SetMinTrackSizeHeight(quint16 v);
    quint16 MaxTrackSizeHeight() const;
    void SetMaxTrackSizeHeight(quint16 v);
    bool FixedTrackWidth() const;
    void SetFixedTrackWidth(bool v);
    bool FixedTrackHeight() const;
    void SetFixedTrackHeight(bool v);
    bool DisableAutoScroll = true;
    bool DisableScaling = true;

    // After the owner form is built: complains when it is no TFormEx.
    void Loaded();
    // Shown by Loaded; tests replace it.
    std::function<void(const QString&)> ErrorBox;
    void Attach(QWidget* form);

private:
    TFormEx* formEx() const { return qobject_cast<TFormEx*>(form_); }
    QWidget* form_ = nullptr;
    bool acceptFiles_ = false;
    TFileDropEvent onFilesDropped_;
    int trackOptions_ = 0;
    quint16 minW_ = 0, maxW_ = 0, minH_ = 0, maxH_ = 0;
};

} // namespace mirel
