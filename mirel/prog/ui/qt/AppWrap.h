#pragma once
// The application object's event slots (idle, message, activation, exceptions, help,
// hints, minimise, restore) and the wrapper that takes them over once and fans every
// event out to any number of TAppObserver components, in registration order.
#include <QApplication>
#include <QObject>
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <exception>
#include <functional>
#include <vector>

class QEvent;
class QMessageBox;
class QPainter;
class QWidget;

namespace mirel {

class TAppObserver;

using TNotifyEvent = std::function<void(QObject* sender)>;
using TExceptionEvent = std::function<void(QObject* sender, const std::exception& e)>;
using THelpEvent = std::function<bool(quint16 command, qint32 data, bool& callHelp)>;
using TIdleEvent = std::function<void(QObject* sender, bool& done)>;
using TMessageEvent = std::function<void(QEvent* msg, bool& handled)>;
using TFileDropEvent =
    std::function<void(QObject* sender, const QStringList& files, int x, int y, bool& handled)>;

// The process-wide application object: its settings and event slots. The Qt side
// (InstallApplicationHooks) turns Qt's events into calls of the Do... operations.
class TApplication : public QObject {
    Q_OBJECT
public:
    QString Title;
    QColor HintColor;
    int HintPause = 500;
    bool ShowHint = true;
    bool UpdateFormatSettings = true;
    QWidget* MainForm = nullptr;

    TNotifyEvent OnActivate, OnDeactivate, OnHint, OnMinimize, OnRestore;
    TExceptionEvent OnException;
    THelpEvent OnHelp;
    TIdleEvent OnIdle;
    TMessageEvent OnMessage;
    // The hint text last shown (status tip of the control under the mouse).
    QString Hint;
    // The application window's drop hook: the wrapper installs it.
    std::function<void(const QStringList& files, int x, int y)> DropOnApplication;
    // The minimised application's icon: the wrapper's hook paints it on the canvas and
    // answers whether anyone did.
    std::function<bool(QPainter& canvas, const QRect& area)> PaintIconHook;

    void DoActivate() { if (OnActivate) OnActivate(this); }
    void DoDeactivate() { if (OnDeactivate) OnDeactivate(this); }
    void DoHint(const QString& text);
    void DoMinimize() { if (OnMinimize) OnMinimize(this); }
    void DoRestore() { if (OnRestore) OnRestore(this); }
    // While the main form is minimised its window icon is the painted one; restoring puts
    // its own icon back.
    void DoPaintIcon();
    void DoRestoreIcon();
    bool DoIdle(); // returns Done
    bool DoMessage(QEvent* msg);
    bool DoHelp(quint16 command, qint32 data, bool& callHelp) { return OnHelp ? OnHelp(command, data, callHelp) : false; }
    // An exception that no handler took: the OnException slot, else the standard box.
    void HandleException(QObject* sender, const std::exception& e);
    void ShowException(const std::exception& e);
    // Replaceable for tests: shows the standard exception message box.
    std::function<void(const QString&)> ExceptionBox;

private:
    QIcon ownIcon_;
    bool iconPainted_ = false;
};

TApplication& Application();

// Widens a message box, once its texts and buttons are set, so that the window manager's title
// bar shows its whole title: a box sized by a short text cut its title off.
void FitMessageBoxTitle(QMessageBox& box);

// Connects Qt's application events to Application(): activation, idle passes, the main
// window's minimise and restore, status tips as hints.
void InstallApplicationHooks();

// The program's QApplication: an exception that leaves an event handler goes to
// Application().HandleException instead of unwinding through Qt.
class TQtApplication : public QApplication {
public:
    TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* e) override;
};

class TAppWrapper {
public:
    TAppWrapper();
    ~TAppWrapper();

    bool AcceptFiles() const { return acceptFiles_; }
    void SetAcceptFiles(bool value);
    QColor HintColor() const { return app_->HintColor; }
    void SetHintColor(const QColor& c);
    int HintPause() const { return app_->HintPause; }
    void SetHintPause(int ms) { app_->HintPause = ms; }
    bool ShowHint() const { return app_->ShowHint; }
    void SetShowHint(bool on) { app_->ShowHint = on; }
    bool UpdateFormatSettings() const { return app_->UpdateFormatSettings; }
    void SetUpdateFormatSettings(bool on) { app_->UpdateFormatSettings = on; }

    void AddObserver(TAppObserver* o);
    void RemoveObserver(TAppObserver* o);
    const std::vector<TAppObserver*>& Observers() const { return observers_; }

    void AppIdle(QObject* sender, bool& done);
    void AppMessage(QEvent* msg, bool& handled);
    // Files dropped on the application window (or forwarded by a form).
    void FilesDropped(const QStringList& files, int x, int y);
    // Asks the observers in order until one paints the minimised application's icon.
    bool PaintIcon(QPainter& canvas, const QRect& area);
    int IdleChainCount() const { return static_cast<int>(idleChain_.size()); }

private:
    TApplication* app_;
    bool acceptFiles_ = false;
    std::vector<TIdleEvent> idleChain_;
    std::vector<TMessageEvent> messageChain_;
    std::vector<TAppObserver*> observers_;
};

// The one wrapper, made on first call; null after it has been freed at program end.
TAppWrapper* AppWrapper();
void FreeAppWrapper();

class TAppObserver : public QObject {
    Q_OBJECT
public:
    explicit TAppObserver(QObject* owner = nullptr);
    ~TAppObserver() override;

    bool AcceptFiles() const;
    void SetAcceptFiles(bool v);
    QColor HintColor() const;
    void SetHintColor(const QColor& c);
    int HintPause() const;
    void SetHintPause(int ms);
    bool ShowHint() const;
    void SetShowHint(bool v);
    bool UpdateFormatSettings() const;
    void SetUpdateFormatSettings(bool v);

    TNotifyEvent OnActivate, OnDeactivate, OnHint, OnMinimize, OnRestore, OnPaintIcon;
    TExceptionEvent OnException;
    THelpEvent OnHelp;
    TFileDropEvent OnFilesDropped;
    // Exists only while OnPaintIcon runs.
    QPainter* Canvas = nullptr;
};

} // namespace mirel
