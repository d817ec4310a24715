/*
 * Tests the process-wide application wrapper, its observers and the TFormEx form extensions
 * against one shared TApplication. Observers register with the wrapper and get its events in
 * registration order; some events stop at the first observer that answers, and some fall back to
 * the application's own slot. Because every test shares one wrapper, tests that build a second
 * wrapper hold an AppSlotsBack, which saves the global wrapper's slots and puts them back at scope
 * end. Tests that set MainForm, ExceptionBox or StartupShowState reset them before returning.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTest>

#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/FormEx.h"

using namespace mirel;

// The wrapper is process-wide: these tests share it, as the program's forms do.

namespace {

// A second wrapper takes the application's slots and clears them at its end; this puts back the
// global wrapper's, so that the tests after it, in any order, find the global one at work.
struct AppSlotsBack {
    // The comma operator calls AppWrapper() first, so the global wrapper has taken the
    // application's slots before the members below copy them.
    TApplication& a = (AppWrapper(), Application()); // the global wrapper first, so its slots are kept
    // Each member copies one slot at construction. Members initialise in declaration order, so `a`
    // is bound before any copy.
    decltype(a.DropOnApplication) drop = a.DropOnApplication;
    decltype(a.OnActivate) activate = a.OnActivate, deactivate = a.OnDeactivate, hint = a.OnHint,
                           minimize = a.OnMinimize, restore = a.OnRestore;
    decltype(a.OnException) exception = a.OnException;
    decltype(a.OnHelp) help = a.OnHelp;
    decltype(a.OnIdle) idle = a.OnIdle;
    decltype(a.OnMessage) message = a.OnMessage;
    // Writes back every copied slot. This undoes both a second wrapper taking the slots and that
    // wrapper clearing them when it ends.
    ~AppSlotsBack()
    {
        a.DropOnApplication = drop;
        a.OnActivate = activate;
        a.OnDeactivate = deactivate;
        a.OnHint = hint;
        a.OnMinimize = minimize;
        a.OnRestore = restore;
        a.OnException = exception;
        a.OnHelp = help;
        a.OnIdle = idle;
        a.OnMessage = message;
    }
};

} // namespace

TEST(AppWrapper, ExceptionsGoToObserversOrElseToTheStandardBox)
{
    TApplication& app = Application();
    QStringList boxes;
    app.ExceptionBox = [&](const QString& t) { boxes << t; };
    // Makes sure the global wrapper exists, so HandleException goes through it.
    AppWrapper();
    // With no observer handling exceptions, the message goes to ExceptionBox.
    app.HandleException(nullptr, std::runtime_error("no observer"));
    EXPECT_EQ(boxes, QStringList{"no observer"});

    TAppObserver o;
    std::string seen;
    o.OnException = [&](QObject*, const std::exception& e) { seen = e.what(); };
    // Once an observer has OnException, it takes the exception and the box is not called, so
    // `boxes` stays at one entry.
    app.HandleException(nullptr, std::runtime_error("taken"));
    EXPECT_EQ(seen, "taken");
    EXPECT_EQ(boxes.size(), 1);
    // ExceptionBox captures locals of this test, so it is cleared before they go out of scope.
    app.ExceptionBox = nullptr;
}

TEST(AppWrapper, HelpStopsAtTheFirstObserverThatAnswers)
{
    TAppObserver a, b, c;
    int calls = 0;
    a.OnHelp = [&](quint16, qint32, bool&) { ++calls; return false; };
    b.OnHelp = [&](quint16, qint32, bool&) { ++calls; return true; };
    c.OnHelp = [&](quint16, qint32, bool&) { ++calls; return true; };
    bool callHelp = true;
    // a returns false and the loop goes on; b returns true and the loop stops, so c never runs and
    // calls is 2.
    EXPECT_TRUE(Application().DoHelp(1, 2, callHelp));
    EXPECT_EQ(calls, 2);
}

TEST(AppWrapper, ObserversShareOneWrapperAndOneSetOfSettings)
{
    TAppObserver a;
    TAppObserver b;
    const auto count = AppWrapper()->Observers().size();
    // The observers registered themselves when constructed, so adding `a` again leaves the count
    // unchanged.
    AppWrapper()->AddObserver(&a); // at most once
    EXPECT_EQ(AppWrapper()->Observers().size(), count);
    // Hint settings are held once for the whole application. A change through one observer shows
    // through every other observer and in Application().ShowHint.
    a.SetShowHint(false);
    EXPECT_FALSE(b.ShowHint());
    EXPECT_FALSE(Application().ShowHint);
    b.SetShowHint(true);
    EXPECT_TRUE(a.ShowHint());
    b.SetHintPause(500);
    EXPECT_EQ(a.HintPause(), 500);
}

TEST(AppWrapper, FanOutInRegistrationOrderAndMinimiseTakesTheMainCaption)
{
    QWidget main;
    main.setWindowTitle("Mirel - cube.mdo");
    Application().MainForm = &main;
    TAppObserver a, b;
    std::vector<std::string> order;
    // Each handler checks that it gets its own observer as sender, which shows that the fan-out
    // passes each observer in turn.
    a.OnActivate = [&](QObject* s) { order.push_back(s == &a ? "a" : "?"); };
    b.OnActivate = [&](QObject* s) { order.push_back(s == &b ? "b" : "?"); };
    a.OnMinimize = [&](QObject*) { order.push_back("min"); };
    Application().DoActivate();
    Application().DoMinimize();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "min"}));
    // DoMinimize copies MainForm's window title into Application().Title.
    EXPECT_EQ(Application().Title, "Mirel - cube.mdo");
    Application().MainForm = nullptr;
}

TEST(AppWrapper, IdleAndMessageChainsKeepTheHandlersFoundBeforeTheTakeOver)
{
    // A separate wrapper over the application object's slots as they were.
    TApplication& app = Application();
    auto savedIdle = app.OnIdle;
    int idleCalls = 0;
    bool leaveDone = true;
    // Makes sure the global wrapper has taken its slots before `back` records them.
    TAppWrapper* global = AppWrapper();
    (void)global;
    AppSlotsBack back;
    // Installed before `w` is built, so `w` finds this handler and chains it; IdleChainCount is 1.
    app.OnIdle = [&](QObject*, bool& done) {
        ++idleCalls;
        done = leaveDone;
    };
    app.OnMessage = [&](QEvent*, bool& handled) { handled = true; };
    {
        TAppWrapper w;
        EXPECT_EQ(w.IdleChainCount(), 1);
        bool done = true;
        // `done` comes out true only if it was true on entry and the chained handler leaves it
        // true. The three calls trace true/true gives true, true/false gives false, and false/true
        // gives false.
        w.AppIdle(nullptr, done);
        EXPECT_TRUE(done);
        leaveDone = false;
        done = true;
        w.AppIdle(nullptr, done);
        EXPECT_FALSE(done);
        leaveDone = true;
        done = false; // not done on entry stays not done
        w.AppIdle(nullptr, done);
        EXPECT_FALSE(done);
        EXPECT_EQ(idleCalls, 3);
        // The chained OnMessage marks the event handled, so DoMessage returns true.
        EXPECT_TRUE(app.DoMessage(nullptr));
    }
    // The wrapper's end clears the slots it took.
    EXPECT_FALSE(static_cast<bool>(app.OnIdle));
    // Restores the handler that was there before. Then `back`, at scope end, puts back every slot
    // it recorded.
    app.OnIdle = savedIdle;
}

TEST(FormEx, UnhandledDropsReachTheApplicationObserversAndHandledOnesDoNot)
{
    // A wrapper of its own, in place of the global one while the test runs.
    AppSlotsBack back;
    // Constructed after `back`, so it ends first and `back` restores the global wrapper's slots
    // afterwards.
    TAppWrapper wrapper;
    struct Obs : TAppObserver {} ;
    int appCalls = 0;
    QStringList appFiles;
    TAppObserver* obs = nullptr;
    // Observers register with AppWrapper(); register by hand with ours too.
    TFileDropEvent onApp = [&](QObject* sender, const QStringList& f, int, int, bool&) {
        EXPECT_EQ(sender, &Application());
        ++appCalls;
        appFiles = f;
    };
    struct Manual : QObject {} owner;
    // Owned by `owner` through the QObject parent, so it is deleted when `owner` goes out of
    // scope. Its constructor registers it with the global wrapper; `wrapper` needs it added by
    // hand.
    obs = new TAppObserver(&owner);
    obs->OnFilesDropped = onApp;
    wrapper.AddObserver(obs);

    TFormEx form;
    const QStringList three{"/m/a.mdo", "/m/b.mdo", "/m/c.mdl"};
    // Drops are ignored while AcceptFiles is off, so no observer runs.
    form.FilesDroppedOnForm(three, 5, 5); // AcceptFiles off: ignored
    EXPECT_EQ(appCalls, 0);
    // Turning AcceptFiles on also turns on Qt's acceptDrops.
    form.SetAcceptFiles(true);
    EXPECT_TRUE(form.acceptDrops());
    // With no form handler, the drop is unhandled and goes on to the observer, with the
    // application object as sender.
    form.FilesDroppedOnForm(three, 5, 5);
    EXPECT_EQ(appCalls, 1);
    EXPECT_EQ(appFiles, three);

    QStringList formFiles;
    form.OnFilesDropped = [&](QObject*, const QStringList& f, int, int, bool&) { formFiles = f; };
    // handled enters the form's handler as true, so a handler that leaves it alone stops the drop,
    // and appCalls stays 1.
    form.FilesDroppedOnForm(three, 5, 5); // assigned handler: handled unless it says otherwise
    EXPECT_EQ(formFiles, three);
    EXPECT_EQ(appCalls, 1);
    form.OnFilesDropped = [&](QObject*, const QStringList&, int, int, bool& handled) { handled = false; };
    // A handler that sets handled to false passes the drop on, so appCalls reaches 2.
    form.FilesDroppedOnForm(three, 5, 5);
    EXPECT_EQ(appCalls, 2);
    // Removed while `wrapper` and `obs` are both still alive.
    wrapper.RemoveObserver(obs);
}

TEST(FormEx, TrackLimitsApplyOnlyWithTheirOption)
{
    TFormEx f;
    const int sysMaxW = f.maximumWidth();
    f.SetMinTrackSizeWidth(300);
    // A track size is stored without effect until its option bit is set.
    EXPECT_EQ(f.minimumWidth(), 0); // no option yet
    f.SetTrackSizeOptions(mmMinTrackSizeWidth);
    EXPECT_EQ(f.minimumWidth(), 300);
    EXPECT_EQ(f.minimumHeight(), 0);
    EXPECT_EQ(f.maximumWidth(), sysMaxW);
    // resize cannot go below the minimum width, so 100 becomes 300.
    f.resize(100, 100);
    EXPECT_EQ(f.width(), 300);

    TFormExWrapper w(&f);
    w.SetMaxTrackSizeWidth(300);
    w.SetFixedTrackWidth(true);
    EXPECT_TRUE(w.FixedTrackWidth());
    // FixedTrackWidth pins the maximum width to the max track width of 300.
    EXPECT_EQ(f.maximumWidth(), 300);
    w.SetFixedTrackWidth(false);
    // Clearing FixedTrackWidth leaves no option bit set, so the minimum width of 300 is dropped
    // too.
    EXPECT_EQ(f.TrackSizeOptions(), 0);
    EXPECT_EQ(f.minimumWidth(), 0);
}

TEST(FormEx, EmbeddedFormFillsItsHostAndFollowsItsSize)
{
    QWidget host;
    host.resize(300, 200);
    host.show();
    // The second argument embeds the form as a child that fills its host and follows the host's
    // resizes.
    TFormEx page(&host, true);
    EXPECT_TRUE(page.Embedded());
    EXPECT_FALSE(page.isWindow());
    EXPECT_EQ(page.geometry(), QRect(0, 0, 300, 200));
    host.resize(420, 180);
    EXPECT_EQ(page.geometry(), QRect(0, 0, 420, 180));
    // An embedded form needs a host widget; nullptr throws std::bad_cast.
    EXPECT_THROW(TFormEx(nullptr, true), std::bad_cast);
}

TEST(FormEx, MainFormShowsWithTheStartupStateOnlyTheFirstTime)
{
    TFormEx main;
    Application().MainForm = &main;
    TFormEx::StartupShowState = Qt::WindowMaximized;
    main.show();
    // The first show of the main form applies StartupShowState.
    EXPECT_TRUE(main.windowState() & Qt::WindowMaximized);
    main.hide();
    main.setWindowState(Qt::WindowNoState);
    main.show();
    // Later shows leave the window state alone.
    EXPECT_FALSE(main.windowState() & Qt::WindowMaximized);
    // Reset because StartupShowState is shared by every TFormEx.
    TFormEx::StartupShowState = Qt::WindowNoState;
    Application().MainForm = nullptr;
}

TEST(FormEx, WrapperOnAPlainFormComplainsWithTheClassName)
{
    class TPlainForm : public QWidget {};
    QLabel plain;
    TFormExWrapper w(&plain);
    QString shown;
    w.ErrorBox = [&](const QString& t) { shown = t; };
    // The wrapper finds a QLabel, not a TFormEx, so Loaded reports through ErrorBox with the class
    // name.
    w.Loaded();
    EXPECT_EQ(shown, "FormExWrapper in QLabel used without FromEx form class");
    // With no TFormEx to forward to, AcceptFiles is kept in the wrapper itself.
    w.SetAcceptFiles(true); // kept in the wrapper's own copy
    EXPECT_TRUE(w.AcceptFiles());

    TFormEx ex;
    TFormExWrapper ok(&ex);
    shown.clear();
    ok.ErrorBox = [&](const QString& t) { shown = t; };
    ok.Loaded();
    EXPECT_TRUE(shown.isEmpty());
    ok.SetAcceptFiles(true);
    // With a TFormEx behind it, the wrapper forwards the setting to the form.
    EXPECT_TRUE(ex.AcceptFiles());

    TFormExWrapper none(nullptr);
    none.ErrorBox = [&](const QString& t) { shown = t; };
    none.Loaded();
    // A null form is named "[nil]" in the same message.
    EXPECT_EQ(shown, "FormExWrapper in [nil] used without FromEx form class");
}

TEST(AppWrapper, QtEventsReachTheObserversThroughTheHooks)
{
    // The hooks turn Qt events into the wrapper's Hint, Minimize and Restore events.
    InstallApplicationHooks();
    AppSlotsBack back;
    TAppWrapper wrapper;
    QWidget main;
    main.setWindowTitle("Mirel");
    Application().MainForm = &main;
    struct Owner : QObject {} owner;
    auto* o = new TAppObserver(&owner);
    wrapper.AddObserver(o);
    std::vector<std::string> seen;
    o->OnHint = [&](QObject*) { seen.push_back("hint:" + Application().Hint.toStdString()); };
    o->OnMinimize = [&](QObject*) { seen.push_back("min"); };
    o->OnRestore = [&](QObject*) { seen.push_back("restore"); };

    QStatusTipEvent tip("Open a model");
    // A status tip sent to the main window sets Application().Hint before OnHint runs.
    QApplication::sendEvent(&main, &tip);
    main.show();
    main.setWindowState(Qt::WindowMinimized);
    // The window state change is delivered through the event loop, so events are processed after
    // each change.
    QApplication::processEvents();
    main.setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"hint:Open a model", "min", "restore"}));
    // The minimise copies MainForm's title into Title, as DoMinimize does.
    EXPECT_EQ(Application().Title, "Mirel");
    wrapper.RemoveObserver(o);
    Application().MainForm = nullptr;
}

TEST(FormEx, MaximisedSizeOptionsSetOnlyTheirValues)
{
    TFormEx f;
    f.show();
    // Only the width option is set, so maximising fixes the width at 500 and leaves the height to
    // the window system; the height is only checked to be positive.
    f.MaximizedSizeOptions = mmMaximizedSizeWidth;
    f.MaximizedSizeWidth = 500;
    f.showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(f.width(), 500);
    EXPECT_GT(f.height(), 0);
}
