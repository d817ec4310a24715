#pragma once
// The process-wide progress reporter: nested tasks with a description and a position
// 0..100, a busy cursor while any task runs, observers told of each change, and the
// user's abort request. The GUI supplies the screen cursor through TCursorHost.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orvik/foundation/core/OrvikErrors.h"
#include "orvik/foundation/core/StrUtils.h"

namespace orvik {

class EUserAbort : public Exception {
public:
    using Exception::Exception;
};

inline constexpr int crDefault = 0;
inline constexpr int crHourGlass = -11;

// The screen side: the current cursor and whether the program is closing.
class TCursorHost {
public:
    virtual ~TCursorHost() = default;
    virtual int GetCursor() = 0;
    virtual void SetCursor(int cursor) = 0;
    virtual bool Terminating() { return false; }
};

class TProgressObserver;

class TProgressor {
public:
    TProgressor() = default;
    void Start(int position, const std::string& description);
    void Finish();
    void SetDescription(const std::string& text);
    void SetPosition(int value);
    const std::string& GetDescription() const { return description_; }
    int Position() const { return position_; }
    bool Running() const { return running_; }
    void Abort() { abortRequested_ = true; }
    bool Aborted() const;
    int BusyCursor() const { return busyCursor_; }
    void SetBusyCursor(int cursor);
    void AddObserver(TProgressObserver* observer);
    void RemoveObserver(TProgressObserver* observer);
    // Null restores the built-in host that only remembers the cursor.
    void SetCursorHost(TCursorHost* host);
    TCursorHost& CursorHost();

private:
    template <class F>
    void notify(F f);
    bool abortRequested_ = false;
    int busyCursor_ = crHourGlass;
    TIntList positions_;
    std::vector<std::string> descriptions_;
    TIntList cursors_;
    std::string description_;
    std::vector<TProgressObserver*> observers_;
    int savedCursor_ = crDefault;
    int position_ = 0;
    bool running_ = false;
    TCursorHost* host_ = nullptr;
};

// The global reporter, made on first use.
TProgressor& Progressor();

class TProgressObserver {
public:
    using TNotifyEvent = std::function<void(TProgressObserver* sender)>;
    TProgressObserver();
    ~TProgressObserver();
    TProgressObserver(const TProgressObserver&) = delete;
    TProgressObserver& operator=(const TProgressObserver&) = delete;

    int Accuracy() const { return accuracy_; }
    void SetAccuracy(int n) { accuracy_ = n < 1 ? 1 : n > 50 ? 50 : n; }
    int BusyCursor() const { return Progressor().BusyCursor(); }
    void SetBusyCursor(int c) { Progressor().SetBusyCursor(c); }
    std::string GetDescription() const { return Progressor().GetDescription(); }
    int GetPosition() const { return Progressor().Position(); }

    bool Enabled = true;
    TNotifyEvent OnDescriptionChange, OnFinish, OnProgressChange, OnStart;

private:
    friend class TProgressor;
    int accuracy_ = 5;
    int lastPosition_ = 0;
};

} // namespace orvik
