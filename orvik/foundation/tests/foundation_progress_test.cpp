/*
 * Tests the shared progress reporter returned by Progressor(): nested Start/Finish pairs, the busy
 * cursor set through a TCursorHost, abort handling, and notifications to a TProgressObserver. Host
 * records the cursor and reports whether the program is closing. Counts attaches handlers that
 * tally each kind of notification. Because the reporter is shared, each test returns it to an idle
 * state at the end.
 */
#include <gtest/gtest.h>

#include "orvik/foundation/core/Progress.h"

using namespace orvik;

namespace {
struct Host : TCursorHost {
    // Starting cursor value, checked again after the outermost Finish.
    int cursor = 7;
    bool closing = false;
    int GetCursor() override { return cursor; }
    void SetCursor(int c) override { cursor = c; }
    bool Terminating() override { return closing; }
};
struct Counts {
    int start = 0, finish = 0, desc = 0;
    std::vector<int> positions;
    void attach(TProgressObserver& o)
    {
        o.OnStart = [this](TProgressObserver*) { ++start; };
        o.OnFinish = [this](TProgressObserver*) { ++finish; };
        o.OnDescriptionChange = [this](TProgressObserver*) { ++desc; };
        o.OnProgressChange = [this](TProgressObserver* s) { positions.push_back(s->GetPosition()); };
    }
};
} // namespace

TEST(Progress, NestedTasksRestoreState)
{
    Host host;
    Progressor().SetCursorHost(&host);
    TProgressObserver obs;
    Counts n;
    n.attach(obs);

    Progressor().Start(0, "Loading...");
    EXPECT_EQ(host.cursor, crHourGlass);
    Progressor().SetPosition(40);
    Progressor().Start(0, "Exporting...");
    Progressor().SetPosition(90);
    // Finishing the inner task restores the outer description and position without calling
    // OnFinish.
    Progressor().Finish();
    EXPECT_EQ(Progressor().GetDescription(), "Loading...");
    EXPECT_EQ(Progressor().Position(), 40);
    EXPECT_EQ(host.cursor, crHourGlass);
    EXPECT_TRUE(Progressor().Running());
    EXPECT_EQ(n.finish, 0);
    Progressor().Finish();
    // The outermost Finish puts back the cursor that was saved at the first Start.
    EXPECT_EQ(host.cursor, 7);
    EXPECT_FALSE(Progressor().Running());
    EXPECT_EQ(n.start, 1);
    EXPECT_EQ(n.finish, 1);

    // Abort lasts until the next outermost start; the terminating program counts too.
    Progressor().Start(0, "A...");
    Progressor().Abort();
    EXPECT_TRUE(Progressor().Aborted());
    Progressor().Finish();
    Progressor().Start(0, "B...");
    // The new outermost Start cleared the earlier abort.
    EXPECT_FALSE(Progressor().Aborted());
    host.closing = true;
    // Aborted also turns true while the host reports that it is closing.
    EXPECT_TRUE(Progressor().Aborted());
    Progressor().Finish();
    // Detaches the host, a local that is about to go out of scope.
    Progressor().SetCursorHost(nullptr);
}

TEST(Progress, ObserverAccuracyAndEnabled)
{
    Progressor().SetPosition(0);
    TProgressObserver obs;
    Counts n;
    n.attach(obs);
    for (int p : {0, 3, 4, 5, 9, 10})
        Progressor().SetPosition(p);
    // Only 5 and 10 are reported; the expected list implies that 3, 4 and 9 lie too close to the
    // last reported position.
    EXPECT_EQ(n.positions, (std::vector<int>{5, 10}));

    Progressor().SetDescription("x");
    Progressor().SetDescription("x");
    // Setting the same description again sends no second notification.
    EXPECT_EQ(n.desc, 1);

    obs.SetAccuracy(0);
    // Accuracy is kept within 1 to 50: 0 becomes 1 and 80 becomes 50.
    EXPECT_EQ(obs.Accuracy(), 1);
    obs.SetAccuracy(80);
    EXPECT_EQ(obs.Accuracy(), 50);

    obs.Enabled = false;
    Progressor().SetDescription("y");
    Progressor().SetPosition(99);
    // A disabled observer receives neither kind of notification.
    EXPECT_EQ(n.desc, 1);
    EXPECT_EQ(n.positions.size(), 2u);
    // Resets the shared reporter for later tests.
    Progressor().SetDescription("");
    Progressor().SetPosition(0);
}
