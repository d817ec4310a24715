/*
 * Drives the shared timer pool from one 50 ms QTimer owned by the application object, and wraps
 * pool timers in components. Changing Enabled or Interval calls UpdateTimer, which each subclass
 * maps to replaceTimer, one-shot or not. replaceTimer kills any current pool timer and registers a
 * new one when enabled, keeping its handle so the destructor can kill it.
 */
#include "mirel/prog/ui/qt/TimersQt.h"

#include <QCoreApplication>

#include "mirel/prog/ui/qt/AppWrap.h"

namespace mirel {

void EnsureTimerPoolDriver()
{
    // Static, so every component shares one driver; the destroyed connection resets it so that a
    // later call builds a new one.
    static QTimer* driver = nullptr;
    if (driver)
        return;
    driver = new QTimer(QCoreApplication::instance());
    driver->setInterval(50);
    QObject::connect(driver, &QTimer::timeout, [] {
        // A handler's exception ends this tick and goes to the application's exception
        // handling; it must not unwind through the event loop.
        try {
            if (TTimerPool* pool = TimerPool())
                pool->Tick();
        } catch (const std::exception& e) {
            Application().HandleException(driver, e);
        }
    });
    QObject::connect(driver, &QObject::destroyed, [] { driver = nullptr; });
    driver->start();
}

TTimerPoolComponent::TTimerPoolComponent(QObject* owner) : QObject(owner)
{
    EnsureTimerPoolDriver();
}

TTimerPoolComponent::~TTimerPoolComponent()
{
    if (handle_ != -1)
        if (TTimerPool* pool = TimerPool())
            pool->Kill(this, handle_);
}

void TTimerPoolComponent::SetEnabled(bool value)
{
    enabled_ = value;
    UpdateTimer();
}

void TTimerPoolComponent::SetInterval(int value)
{
    interval_ = value;
    UpdateTimer();
}

void TTimerPoolComponent::PoolTimer(TPoolTimer*, int handle)
{
    // The pool must call back with the handle this component holds; any other handle throws
    // ETimerPoolError.
    if (handle != handle_)
        throw ETimerPoolError("Timer pool handles do not match");
    if (OnTimer)
        OnTimer(this);
}

void TTimerPoolComponent::replaceTimer(bool oneShot)
{
    TTimerPool* pool = TimerPool();
    // Without a pool nothing changes, not even the stored handle.
    if (!pool)
        return;
    if (handle_ != -1) {
        pool->Kill(this, handle_);
        handle_ = -1;
    }
    if (enabled_) {
        auto cb = [this](TPoolTimer* s, int h) { PoolTimer(s, h); };
        // Because the old timer is killed first, every enable or interval change restarts the
        // countdown from the full interval.
        handle_ = oneShot ? pool->AddOneShot(interval_, this, cb) : pool->AddDelay(interval_, this, cb);
    }
}

TOneShotTimer::TOneShotTimer(QObject* owner) : TTimerPoolComponent(owner) {}

void TOneShotTimer::SetEnabled(bool value)
{
    // An enabled one-shot that may not be retriggered keeps its running countdown.
    if (value && enabled_ && !Retriggerable)
        return;
    TTimerPoolComponent::SetEnabled(value);
}

} // namespace mirel
