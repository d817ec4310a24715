/*
 * Routes Qt application events into the process-wide TApplication and lets a single TAppWrapper
 * take over its slots. ApplicationHooks, installed once on qApp, turns activation, the main form's
 * status tips and its minimise/restore changes into Do... calls. The dispatcher's aboutToBlock
 * drives DoIdle, and TQtApplication::notify sends escaping std::exceptions to HandleException. The
 * wrapper, made lazily and never remade after FreeAppWrapper, replaces the slots with lambdas that
 * fan out over a copy of the observer list. It keeps any idle and message handlers found there in
 * chains.
 */
#include "mirel/prog/ui/qt/AppWrap.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <memory>

namespace mirel {

namespace {
// Function-local statics are created on first use, whatever the order of static initialisation.
std::unique_ptr<TAppWrapper>& wrapperInstance()
{
    static std::unique_ptr<TAppWrapper> w;
    return w;
}
bool& wrapperFreed()
{
    // Once set, AppWrapper answers null instead of making a new wrapper.
    static bool freed = false;
    return freed;
}

class ApplicationHooks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        TApplication& app = Application();
        switch (e->type()) {
        case QEvent::ApplicationActivate:
            // The filter on qApp sees events for every object, so only qApp's own activation
            // events count.
            if (watched == qApp)
                app.DoActivate();
            break;
        case QEvent::ApplicationDeactivate:
            if (watched == qApp)
                app.DoDeactivate();
            break;
        case QEvent::StatusTip:
            if (watched == app.MainForm)
                app.DoHint(static_cast<QStatusTipEvent*>(e)->tip());
            break;
        case QEvent::WindowStateChange:
            if (watched == app.MainForm && app.MainForm) {
                const auto old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
                const bool minNow = app.MainForm->windowState() & Qt::WindowMinimized;
                // Entering minimised runs OnMinimize and then paints the icon. Leaving it puts the
                // icon back before OnRestore. Changes that keep the minimised state do nothing.
                if (minNow && !(old & Qt::WindowMinimized)) {
                    app.DoMinimize();
                    app.DoPaintIcon();
                } else if (!minNow && (old & Qt::WindowMinimized)) {
                    app.DoRestoreIcon();
                    app.DoRestore();
                }
            }
            break;
        default:
            break;
        }
        // Returning false lets every event go on to its target.
        return false;
    }
};
} // namespace

// ---- TApplication

TApplication& Application()
{
    // Never deleted, so it outlives the wrapper, whose destructor still writes its slots.
    static TApplication* app = new TApplication;
    return *app;
}

void TApplication::DoHint(const QString& text)
{
    Hint = text;
    if (OnHint)
        OnHint(this);
}

void TApplication::DoPaintIcon()
{
    if (!MainForm || !PaintIconHook)
        return;
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    bool painted = false;
    {
        // The painter is scoped so it ends before the pixmap becomes the icon.
        QPainter canvas(&icon);
        painted = PaintIconHook(canvas, icon.rect());
    }
    if (!painted)
        return;
    // The form's own icon is saved only on the first paint; otherwise a repaint would save the
    // painted icon as its own.
    if (!iconPainted_)
        ownIcon_ = MainForm->windowIcon();
    iconPainted_ = true;
    MainForm->setWindowIcon(QIcon(icon));
}

void TApplication::DoRestoreIcon()
{
    if (!iconPainted_)
        return;
    iconPainted_ = false;
    if (MainForm)
        MainForm->setWindowIcon(ownIcon_);
}

bool TApplication::DoIdle()
{
    // With no OnIdle the idle pass counts as done.
    bool done = true;
    if (OnIdle)
        OnIdle(this, done);
    return done;
}

bool TApplication::DoMessage(QEvent* msg)
{
    bool handled = false;
    if (OnMessage)
        OnMessage(msg, handled);
    return handled;
}

void TApplication::HandleException(QObject* sender, const std::exception& e)
{
    if (OnException)
        OnException(sender, e);
    else
        ShowException(e);
}

void FitMessageBoxTitle(QMessageBox& box)
{
    // The title bar's font is the desktop's, commonly the bold form of the application's; the
    // bar also holds the window icon and three buttons.
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Six line heights allow for the icon and three buttons; e.g. a 200-pixel title at 15-pixel
    // lines needs 290. A spacer across all columns in a new bottom row holds the grid at least
    // that wide; other layouts are left alone.
    const int needed = metrics.horizontalAdvance(box.windowTitle()) + 6 * metrics.height();
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void TApplication::ShowException(const std::exception& e)
{
    const QString text = QString::fromLocal8Bit(e.what());
    if (ExceptionBox) {
        ExceptionBox(text);
        return;
    }
    // An empty Title falls back to the application's display name.
    QMessageBox box(QMessageBox::Critical, Title.isEmpty() ? QApplication::applicationDisplayName() : Title, text,
                    QMessageBox::Ok, MainForm);
    FitMessageBoxTitle(box);
    box.exec();
}

bool TQtApplication::notify(QObject* receiver, QEvent* e)
{
    try {
        return QApplication::notify(receiver, e);
    } catch (const std::exception& ex) {
        Application().HandleException(receiver, ex);
    }
    // An event whose handler threw counts as not handled.
    return false;
}

void InstallApplicationHooks()
{
    static ApplicationHooks* hooks = nullptr;
    // Installs at most once, and only once the QApplication exists; the hooks are children of
    // qApp.
    if (hooks || !qApp)
        return;
    hooks = new ApplicationHooks(qApp);
    qApp->installEventFilter(hooks);
    if (auto* d = QAbstractEventDispatcher::instance())
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, hooks, [] { Application().DoIdle(); });
}

// ---- TAppWrapper

TAppWrapper::TAppWrapper() : app_(&Application())
{
    TApplication& a = *app_;
    a.DropOnApplication = [this](const QStringList& files, int x, int y) { FilesDropped(files, x, y); };
    a.OnActivate = [this](QObject*) {
        // Iterating a copy lets a handler add or remove observers without breaking the loop.
        for (TAppObserver* o : std::vector(observers_))
            if (o->OnActivate)
                o->OnActivate(o);
    };
    a.OnDeactivate = [this](QObject*) {
        for (TAppObserver* o : std::vector(observers_))
            if (o->OnDeactivate)
                o->OnDeactivate(o);
    };
    a.OnHint = [this](QObject*) {
        for (TAppObserver* o : std::vector(observers_))
            if (o->OnHint)
                o->OnHint(o);
    };
    a.OnRestore = [this](QObject*) {
        for (TAppObserver* o : std::vector(observers_))
            if (o->OnRestore)
                o->OnRestore(o);
    };
    a.OnException = [this](QObject* sender, const std::exception& e) {
        // With no observer handler it shows the box directly; calling HandleException would
        // re-enter this slot.
        bool any = false;
        for (TAppObserver* o : std::vector(observers_))
            if (o->OnException) {
                any = true;
                o->OnException(sender, e);
            }
        if (!any)
            app_->ShowException(e);
    };
    a.OnHelp = [this](quint16 command, qint32 data, bool& callHelp) {
        for (TAppObserver* o : std::vector(observers_))
            if (o->OnHelp && o->OnHelp(command, data, callHelp))
                return true;
        return false;
    };
    // An OnIdle set before the wrapper is kept at the head of the chain, so it still runs.
    if (a.OnIdle)
        idleChain_.push_back(a.OnIdle);
    a.OnIdle = [this](QObject* sender, bool& done) { AppIdle(sender, done); };
    if (a.OnMessage)
        messageChain_.push_back(a.OnMessage);
    a.OnMessage = [this](QEvent* msg, bool& handled) { AppMessage(msg, handled); };
    a.PaintIconHook = [this](QPainter& canvas, const QRect& area) { return PaintIcon(canvas, area); };
    a.OnMinimize = [this](QObject*) {
        // Records the window title before observers hear of the minimise; ShowException uses
        // Title.
        if (app_->MainForm)
            app_->Title = app_->MainForm->windowTitle();
        for (TAppObserver* o : std::vector(observers_))
            if (o->OnMinimize)
                o->OnMinimize(o);
    };
}

TAppWrapper::~TAppWrapper()
{
    TApplication& a = *app_;
    // Every slot set by the constructor is cleared, including the chains holding earlier idle and
    // message handlers.
    a.OnActivate = a.OnDeactivate = a.OnHint = a.OnMinimize = a.OnRestore = nullptr;
    a.OnException = nullptr;
    a.OnHelp = nullptr;
    a.OnIdle = nullptr;
    a.OnMessage = nullptr;
    a.DropOnApplication = nullptr;
    a.PaintIconHook = nullptr;
}

void TAppWrapper::SetAcceptFiles(bool value)
{
    // Repeated values are skipped; the change reaches only a main form that exists now.
    if (value == acceptFiles_)
        return;
    acceptFiles_ = value;
    if (app_->MainForm)
        app_->MainForm->setAcceptDrops(value);
}

void TAppWrapper::SetHintColor(const QColor& c)
{
    app_->HintColor = c;
    // An invalid colour is stored but leaves the tooltip palette as it was.
    if (qApp && c.isValid()) {
        QPalette p = QToolTip::palette();
        p.setColor(QPalette::ToolTipBase, c);
        QToolTip::setPalette(p);
    }
}

void TAppWrapper::AddObserver(TAppObserver* o)
{
    // Adding an observer twice keeps a single entry.
    if (std::find(observers_.begin(), observers_.end(), o) == observers_.end())
        observers_.push_back(o);
}

void TAppWrapper::RemoveObserver(TAppObserver* o)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void TAppWrapper::AppIdle(QObject* sender, bool& done)
{
    // Each handler sees done as the previous one left it. The result is true only if the entry
    // value and every handler's output were true: entry true, outputs false then true give false.
    const bool entry = done;
    bool all = true;
    for (auto& h : idleChain_) {
        h(sender, done);
        all = all && done;
    }
    done = entry && all;
}

void TAppWrapper::AppMessage(QEvent* msg, bool& handled)
{
    // Handled is true if any handler set it, even if a later one cleared it.
    handled = false;
    bool any = false;
    for (auto& h : messageChain_) {
        h(msg, handled);
        any = any || handled;
    }
    handled = any;
}

void TAppWrapper::FilesDropped(const QStringList& files, int x, int y)
{
    bool handledAny = false;
    for (TAppObserver* o : std::vector(observers_)) {
        if (!o->OnFilesDropped)
            continue;
        bool handled = false;
        // Each observer gets its own flag starting false, with the application as sender.
        o->OnFilesDropped(app_, files, x, y, handled);
        handledAny = handledAny || handled;
    }
    (void)handledAny; // nothing depends on it
}

bool TAppWrapper::PaintIcon(QPainter& canvas, const QRect& area)
{
    // Only the first observer with OnPaintIcon paints, on the area filled with the window colour;
    // later ones are never asked.
    for (TAppObserver* o : std::vector(observers_)) {
        if (!o->OnPaintIcon)
            continue;
        // The canvas is the observer's only while its handler runs, also when it throws.
        struct CanvasScope {
            TAppObserver* o;
            ~CanvasScope() { o->Canvas = nullptr; }
        } scope{o};
        o->Canvas = &canvas;
        canvas.setBrush(QApplication::palette().color(QPalette::Window));
        canvas.fillRect(area, canvas.brush());
        o->OnPaintIcon(o);
        return true;
    }
    return false;
}

TAppWrapper* AppWrapper()
{
    // Made on the first call, unless it has already been freed.
    if (!wrapperInstance() && !wrapperFreed())
        wrapperInstance() = std::make_unique<TAppWrapper>();
    return wrapperInstance().get();
}

void FreeAppWrapper()
{
    wrapperFreed() = true;
    wrapperInstance().reset();
}

// ---- TAppObserver

TAppObserver::TAppObserver(QObject* owner) : QObject(owner)
{
    if (TAppWrapper* w = AppWrapper())
        w->AddObserver(this);
}

TAppObserver::~TAppObserver()
{
    // Reads the instance directly so that destroying an observer never makes a wrapper.
    if (TAppWrapper* w = wrapperInstance().get())
        w->RemoveObserver(this);
}

// Setters and AcceptFiles go through AppWrapper and may create it; after freeing, AcceptFiles
// answers false and setters do nothing. The other getters read Application directly.
bool TAppObserver::AcceptFiles() const { return AppWrapper() && AppWrapper()->AcceptFiles(); }
void TAppObserver::SetAcceptFiles(bool v) { if (auto* w = AppWrapper()) w->SetAcceptFiles(v); }
QColor TAppObserver::HintColor() const { return Application().HintColor; }
void TAppObserver::SetHintColor(const QColor& c) { if (auto* w = AppWrapper()) w->SetHintColor(c); }
int TAppObserver::HintPause() const { return Application().HintPause; }
void TAppObserver::SetHintPause(int ms) { if (auto* w = AppWrapper()) w->SetHintPause(ms); }
bool TAppObserver::ShowHint() const { return Application().ShowHint; }
void TAppObserver::SetShowHint(bool v) { if (auto* w = AppWrapper()) w->SetShowHint(v); }
bool TAppObserver::UpdateFormatSettings() const { return Application().UpdateFormatSettings; }
void TAppObserver::SetUpdateFormatSettings(bool v) { if (auto* w = AppWrapper()) w->SetUpdateFormatSettings(v); }

} // namespace mirel
