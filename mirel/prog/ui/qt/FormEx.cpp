/*
 * Implements TFormEx on top of QWidget. A program-wide event filter swallows tool tips whenever
 * hints are off for the main form or for the nearest form around a control. Drag-size limits
 * become widget minimum and maximum sizes, but only for the flags set in trackOptions_. Local
 * files dropped on the form go first to OnFilesDropped and then to the application's
 * DropOnApplication. A maximised geometry override is applied after each maximise, and embedded
 * forms follow their host's size. TFormExWrapper keeps its own copy of each drop and size setting
 * and forwards every change to the attached form when it is a TFormEx.
 */
#include "mirel/prog/ui/qt/FormEx.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <typeinfo>

namespace mirel {

// Qt::WindowNoState means showEvent leaves the main form's first show untouched.
Qt::WindowState TFormEx::StartupShowState = Qt::WindowNoState;

namespace {
QSize screenSize()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->size();
    // Used when there is no primary screen, so the default maximum sizes still get a value.
    return QSize(1024, 768);
}
// Drops the tool-tip events of controls whose hints are off, before any control sees them.
class THintFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Returning true consumes the event, so no tool tip appears; only widgets are checked
        // because HintAllowed walks parentWidget.
        if (e->type() == QEvent::ToolTip && watched->isWidgetType() && !HintAllowed(static_cast<QWidget*>(watched)))
            return true;
        return QObject::eventFilter(watched, e);
    }
};

// A plain widget carrying this dynamic property is treated by HintAllowed as a form boundary, just
// like a TFormEx.
const char* const ShowHintProperty = "ShowHint";
} // namespace

bool FormShowHint(const QWidget* form)
{
    // A null form counts as hints on; this is what makes MainFormShowHint on while there is no
    // main form.
    if (!form)
        return true;
    if (auto* f = qobject_cast<const TFormEx*>(form))
        return f->ShowHint();
    const QVariant v = form->property(ShowHintProperty);
    // An invalid QVariant means the property was never set, which counts as on.
    return !v.isValid() || v.toBool();
}

void SetFormShowHint(QWidget* form, bool on)
{
    if (!form)
        return;
    // A non-TFormEx gets the dynamic property, which is what FormShowHint and HintAllowed later
    // read.
    if (auto* f = qobject_cast<TFormEx*>(form))
        f->SetShowHint(on);
    else
        form->setProperty(ShowHintProperty, on);
}

bool MainFormShowHint() { return FormShowHint(Application().MainForm); }

bool HintAllowed(const QWidget* control)
{
    if (!Application().ShowHint || !MainFormShowHint())
        return false;
    // The first TFormEx or widget with the property, walking up from the control, decides. For
    // example, a button in a dialog whose ShowHint is false gets no tip, even though the main
    // form's hints are on.
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (qobject_cast<const TFormEx*>(w) || w->property(ShowHintProperty).isValid())
            return FormShowHint(w);
    // No form was found on the way up, so the two global switches alone decide.
    return true;
}

void InstallHintFilter()
{
    // QPointer becomes null when the filter is destroyed with qApp, so a later call can install a
    // new one.
    static QPointer<THintFilter> filter;
    if (filter || !qApp)
        return;
    filter = new THintFilter(qApp);
    qApp->installEventFilter(filter);
}

void TFormEx::initValues()
{
    // Called by both constructors; only the first call installs the filter.
    InstallHintFilter();
    const QSize s = screenSize();
    // The maximum drag size and the maximised size both default to the primary screen's size.
    MaximizedSizeWidth = maxW_ = static_cast<quint16>(s.width());
    MaximizedSizeHeight = maxH_ = static_cast<quint16>(s.height());
}

// Qt::Window keeps the form a top-level window even when it has an owner.
TFormEx::TFormEx(QWidget* owner) : QWidget(owner, Qt::Window) { initValues(); }

// The bool only selects this overload; its value is never read.
TFormEx::TFormEx(QWidget* host, bool) : QWidget(nullptr)
{
    // Refused before any setup, so no filter or state is touched for a null host.
    if (!host)
        throw std::bad_cast();
    initValues();
    embedded_ = true;
    // Reparenting with Qt::Widget makes the form a frameless child of the host.
    setParent(host, Qt::Widget);
    setGeometry(host->rect());
    // eventFilter keeps the form filling the host on later resizes.
    host->installEventFilter(this);
}

TFormEx::~TFormEx() { SetAcceptFiles(false); }

void TFormEx::SetAcceptFiles(bool flag)
{
    if (flag == acceptFiles_)
        return;
    acceptFiles_ = flag;
    setAcceptDrops(flag);
}

void TFormEx::SetTrackSizeOptions(int set)
{
    trackOptions_ = set;
    applyTrack();
}

void TFormEx::applyTrack()
{
    // Only the limits whose option is set are ours; the others stay the system's.
    setMinimumWidth(trackOptions_ & mmMinTrackSizeWidth ? minW_ : 0);
    // Example: trackOptions_ = mmMinTrackSizeWidth|mmMaxTrackSizeHeight (9), minW_ 200 and maxH_
    // 600 give a minimum of 200 by 0 and a maximum of QWIDGETSIZE_MAX by 600.
    setMinimumHeight(trackOptions_ & mmMinTrackSizeHeight ? minH_ : 0);
    setMaximumWidth(trackOptions_ & mmMaxTrackSizeWidth ? maxW_ : QWIDGETSIZE_MAX);
    setMaximumHeight(trackOptions_ & mmMaxTrackSizeHeight ? maxH_ : QWIDGETSIZE_MAX);
}

void TFormEx::DoFilesDropped(const QStringList& files, int x, int y, bool& handled)
{
    // Whenever a handler is assigned, handled starts true, so a handler that leaves it alone
    // claims the drop. Without a handler the drop goes on to the application.
    handled = static_cast<bool>(OnFilesDropped);
    if (OnFilesDropped)
        OnFilesDropped(this, files, x, y, handled);
}

void TFormEx::FilesDroppedOnForm(const QStringList& files, int x, int y)
{
    // dropEvent always calls this, so this check is what ignores drops while accepting files is
    // off.
    if (!acceptFiles_)
        return;
    bool handled = false;
    DoFilesDropped(files, x, y, handled);
    if (!handled && Application().DropOnApplication)
        Application().DropOnApplication(files, x, y);
}

void TFormEx::dragEnterEvent(QDragEnterEvent* e)
{
    // Drags without URLs are not accepted, so Qt refuses the drop.
    if (acceptFiles_ && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void TFormEx::dropEvent(QDropEvent* e)
{
    QStringList files;
    // Non-local URLs are skipped; an empty list is still passed on.
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            files << u.toLocalFile();
    const QPoint p = e->position().toPoint();
    e->acceptProposedAction();
    FilesDroppedOnForm(files, p.x(), p.y());
}

void TFormEx::showEvent(QShowEvent* e)
{
    // Only the first show applies the start-up state; later shows keep whatever the user chose.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (this == Application().MainForm && StartupShowState != Qt::WindowNoState)
            setWindowState(StartupShowState);
    }
    QWidget::showEvent(e);
}

void TFormEx::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The maximised place and size: each value only when its option is set; the window
    // system's choice stays for the others.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized) && MaximizedSizeOptions) {
        // Example: with MaximizedSizeOptions = mmMaximizedPosLeft|mmMaximizedSizeWidth (5), left 0
        // and width 800, the left edge moves to 0 and the width becomes 800. The top and height
        // stay as the window system set them.
        QRect g = geometry();
        if (MaximizedSizeOptions & mmMaximizedPosLeft)
            g.moveLeft(MaximizedPosLeft);
        if (MaximizedSizeOptions & mmMaximizedPosTop)
            g.moveTop(MaximizedPosTop);
        if (MaximizedSizeOptions & mmMaximizedSizeWidth)
            g.setWidth(MaximizedSizeWidth);
        if (MaximizedSizeOptions & mmMaximizedSizeHeight)
            g.setHeight(MaximizedSizeHeight);
        // Skipping an unchanged geometry avoids a needless resize.
        if (g != geometry())
            setGeometry(g);
    }
}

bool TFormEx::eventFilter(QObject* watched, QEvent* e)
{
    // The filter is installed on the host only by the embedded constructor; resizes of anything
    // else pass through.
    if (embedded_ && watched == parentWidget() && e->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

// ---- TFormExWrapper

TFormExWrapper::TFormExWrapper(QWidget* owner) : QObject(owner)
{
    // The default shows a critical message box with no parent and an empty title.
    ErrorBox = [](const QString& text) { QMessageBox::critical(nullptr, QString(), text); };
    Attach(owner);
}

TFormExWrapper::~TFormExWrapper() { Attach(nullptr); }

void TFormExWrapper::Attach(QWidget* form)
{
    // The current values are read through the getters before detaching, so they come from the old
    // form if it is a TFormEx. Only files acceptance and the drop handler carry over to the new
    // form.
    const bool accept = AcceptFiles();
    TFileDropEvent handler = OnFilesDropped();
    if (TFormEx* f = formEx()) {
        // The old form stops taking drops and loses its handler.
        f->SetAcceptFiles(false);
        f->OnFilesDropped = nullptr;
    }
    form_ = form;
    SetAcceptFiles(accept);
    SetOnFilesDropped(handler);
}

void TFormExWrapper::Loaded()
{
    // Only a form that is not a TFormEx is reported; with ErrorBox empty nothing is shown.
    if (!formEx()) {
        // The message names the form class the wrapper was put on.
        const QString cls = form_ ? QString::fromLatin1(form_->metaObject()->className()).section("::", -1) : "[nil]";
        if (ErrorBox)
            ErrorBox(QString("FormExWrapper in %1 used without FromEx form class").arg(cls));
    }
}

// The getter reads the TFormEx when one is attached and the wrapper's copy otherwise. The setter
// always updates the copy as well.
#define FORWARD(Type, Name, field)                                           \
    Type TFormExWrapper::Name() const { return formEx() ? formEx()->Name() : field; } \
    void TFormExWrapper::Set##Name(Type v)                                     \
    {                                                                        \
        field = v;                                                           \
        if (TFormEx* f = formEx())                                           \
            f->Set##Name(v);                                                 \
    }
FORWARD(bool, AcceptFiles, acceptFiles_)
FORWARD(int, TrackSizeOptions, trackOptions_)
FORWARD(quint16, MinTrackSizeWidth, minW_)
FORWARD(quint16, MaxTrackSizeWidth, maxW_)
FORWARD(quint16, MinTrackSizeHeight, minH_)
FORWARD(quint16, MaxTrackSizeHeight, maxH_)
#undef FORWARD

TFileDropEvent TFormExWrapper::OnFilesDropped() const { return formEx() ? formEx()->OnFilesDropped : onFilesDropped_; }

// Same rule as the forwarded properties: the copy is kept and the form is updated when it is a
// TFormEx.
void TFormExWrapper::SetOnFilesDropped(TFileDropEvent e)
{
    onFilesDropped_ = e;
    if (TFormEx* f = formEx())
        f->OnFilesDropped = e;
}

bool TFormExWrapper::FixedTrackWidth() const
{
    const int o = TrackSizeOptions();
    // Example: options 5 (both width flags) with limits 300 and 300 give true; the same options
    // with 300 and 400 give false.
    return (o & mmMinTrackSizeWidth) && (o & mmMaxTrackSizeWidth) && MinTrackSizeWidth() == MaxTrackSizeWidth();
}

void TFormExWrapper::SetFixedTrackWidth(bool v)
{
    const int both = mmMinTrackSizeWidth | mmMaxTrackSizeWidth;
    // Only the two flags change and the limits stay as they are, so the width is held fixed only
    // when the minimum already equals the maximum.
    SetTrackSizeOptions(v ? TrackSizeOptions() | both : TrackSizeOptions() & ~both);
}

bool TFormExWrapper::FixedTrackHeight() const
{
    const int o = TrackSizeOptions();
    return (o & mmMinTrackSizeHeight) && (o & mmMaxTrackSizeHeight) && MinTrackSizeHeight() == MaxTrackSizeHeight();
}

void TFormExWrapper::SetFixedTrackHeight(bool v)
{
    const int both = mmMinTrackSizeHeight | mmMaxTrackSizeHeight;
    // Changes both height flags the same way; the limits are untouched.
    SetTrackSizeOptions(v ? TrackSizeOptions() | both : TrackSizeOptions() & ~both);
}

} // namespace mirel
