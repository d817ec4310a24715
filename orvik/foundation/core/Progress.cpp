/*
 * Implements the process-wide progress reporter as a singleton made on first use. Start pushes the
 * current position, description and cursor onto three parallel stacks when a task is already
 * running, and Finish pops them, so a nested task hands its parent's state back. Only the
 * outermost Start saves the screen cursor, shows the busy cursor and fires OnStart. A Finish with
 * empty stacks restores the saved cursor and fires OnFinish. Observers add themselves to the
 * singleton when constructed and remove themselves when destroyed. Cursor calls go to the host set
 * by SetCursorHost, or to a built-in host that only stores the value.
 */
#include "orvik/foundation/core/Progress.h"

#include <algorithm>

namespace orvik {

namespace {
class TMemoCursorHost : public TCursorHost {
public:
    int GetCursor() override { return cursor_; }
    void SetCursor(int c) override { cursor_ = c; }

private:
    int cursor_ = crDefault;
};
TMemoCursorHost gMemoHost;
} // namespace

TProgressor& Progressor()
{
    // A function-local static, made on the first call.
    static TProgressor p;
    return p;
}

TCursorHost& TProgressor::CursorHost() { return host_ ? *host_ : gMemoHost; }
void TProgressor::SetCursorHost(TCursorHost* host) { host_ = host; }

template <class F>
void TProgressor::notify(F f)
{
    // An observer may detach itself (or another) while being told.
    const std::vector<TProgressObserver*> copy = observers_;
    // Each observer in the copy is checked again against the live list, so one removed during an
    // earlier callback is not called. Disabled observers are skipped.
    for (TProgressObserver* o : copy)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end() && o->Enabled)
            f(o);
}

void TProgressor::Start(int position, const std::string& description)
{
    const bool wasRunning = running_;
    // While an abort is pending, a nested Start pushes nothing.
    if (running_ && !abortRequested_) {
        positions_.Add(position_);
        descriptions_.push_back(description_);
        cursors_.Add(CursorHost().GetCursor());
    }
    // wasRunning was read before running_ is set, so the block below runs only for the outermost
    // Start.
    running_ = true;
    SetDescription(description);
    SetPosition(position);
    if (!wasRunning) {
        // The abort request is cleared only when a new outermost task begins.
        abortRequested_ = false;
        savedCursor_ = CursorHost().GetCursor();
        CursorHost().SetCursor(busyCursor_);
        notify([this](TProgressObserver* o) {
            if (o->OnStart)
                o->OnStart(o);
        });
    }
}

void TProgressor::Finish()
{
    // The stacks decide whether work remains. Finish with empty stacks ends the whole run even if
    // it is called when nothing was running.
    running_ = positions_.Count() > 0;
    if (running_) {
        const int last = positions_.Count() - 1;
        int pos = positions_.Items(last);
        int cursor = cursors_.Items(last);
        std::string desc = descriptions_.back();
        positions_.Delete(last);
        cursors_.Delete(last);
        descriptions_.pop_back();
        // The parent's cursor, description and position are restored through the setters, which
        // notify observers only when a value actually changes.
        CursorHost().SetCursor(cursor);
        SetDescription(desc);
        SetPosition(pos);
    } else {
        CursorHost().SetCursor(savedCursor_);
        notify([](TProgressObserver* o) {
            if (o->OnFinish)
                o->OnFinish(o);
        });
    }
}

void TProgressor::SetDescription(const std::string& text)
{
    if (text == description_)
        return;
    description_ = text;
    notify([](TProgressObserver* o) {
        if (o->OnDescriptionChange)
            o->OnDescriptionChange(o);
    });
}

void TProgressor::SetPosition(int value)
{
    if (value == position_)
        return;
    position_ = value;
    notify([value](TProgressObserver* o) {
        // Events are quantised by integer division by the accuracy. With accuracy 5 and a last
        // position of 10, a new value of 12 gives 2 == 2 and no event, while 15 gives 3 and fires
        // OnProgressChange.
        if (o->lastPosition_ / o->accuracy_ != value / o->accuracy_) {
            o->lastPosition_ = value;
            if (o->OnProgressChange)
                o->OnProgressChange(o);
        }
    });
}

// CursorHost() is non-const, hence the const_cast. The host's Terminating also counts as an abort.
bool TProgressor::Aborted() const { return abortRequested_ || const_cast<TProgressor*>(this)->CursorHost().Terminating(); }

void TProgressor::SetBusyCursor(int cursor)
{
    busyCursor_ = cursor;
    // A new busy cursor takes effect at once while a task runs.
    if (running_)
        CursorHost().SetCursor(cursor);
}

void TProgressor::AddObserver(TProgressObserver* observer)
{
    // Adding the same observer twice keeps a single entry.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TProgressor::RemoveObserver(TProgressObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Every observer registers itself on construction, which also creates the singleton if needed.
TProgressObserver::TProgressObserver() { Progressor().AddObserver(this); }
TProgressObserver::~TProgressObserver() { Progressor().RemoveObserver(this); }

} // namespace orvik
