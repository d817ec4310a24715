#pragma once
// The forms' side of the timer pool: the 50 ms window-system timer that drives it, and
// the components TOneShotTimer and TDelayTimer that own one pool timer each.
#include <QObject>
#include <QTimer>
#include <functional>

#include "mirel/prog/ui/core/Timers.h"

namespace mirel {

// Starts the one 50 ms timer that drives TimerPool()->Tick on the main thread.
// Created on first use by any pool component.
void EnsureTimerPoolDriver();

class TTimerPoolComponent : public QObject {
    Q_OBJECT
public:
    explicit TTimerPoolComponent(QObject* owner = nullptr);
    ~TTimerPoolComponent() override;

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool value);
    int Interval() const { return interval_; }
    void SetInterval(int value);
    int Handle() const { return handle_; }

    std::function<void(TTimerPoolComponent* sender)> OnTimer;

protected:
    virtual void PoolTimer(TPoolTimer* sender, int handle);
    virtual void UpdateTimer() = 0;
    void replaceTimer(bool oneShot);

    bool enabled_ = false;
    int handle_ = -1;
    int interval_ = 1000;
};

class TOneShotTimer : public TTimerPoolComponent {
    Q_OBJECT
public:
    explicit TOneShotTimer(QObject* owner = nullptr);
    void SetEnabled(bool value) override;
    bool Retriggerable = true;

protected:
    void UpdateTimer() override { replaceTimer(true); }
};

class TDelayTimer : public TTimerPoolComponent {
    Q_OBJECT
public:
    using TTimerPoolComponent::TTimerPoolComponent;

protected:
    void UpdateTimer() override { replaceTimer(false); }
};

} // namespace mirel
