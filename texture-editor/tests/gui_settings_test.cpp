// Settings in the registry and the window restorer.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindow>

#include "platform/core/registry.h"
#include "texture-editor/tests/gui_support.h"

using namespace dappen_gui_test;

namespace {

// Joins the settings path and a section name with a backslash to address one section of the
// registry.
plat::RegistryKey Section(const std::string& name)
{
    return plat::RegistryKey(std::string(SettingsKeyPath) + "\\" + name);
}

} // namespace

// A Session with no windows and nothing stored: the settings hold their defaults in memory, and
// the registry is written only by SettingsShutdown.
TEST(DappenSettings, FirstStartUsesDefaultsAndWritesEveryValueAtExit)
{
    {
        Session s(false);
        EXPECT_EQ(ApplicationProperties->Version, "1.0.1");
        EXPECT_TRUE(MainFormProperties->DiscardBitmapOnPaste);
        // The default palette path is palette.lmp in the program folder, which Session points at
        // dir/bin.
        EXPECT_EQ(MainFormProperties->GlobalPalettePath, (s.dir.path() / "bin" / "palette.lmp").string());
        EXPECT_EQ(BrowserProperties->DisplayGraphicWidth, 128);
        EXPECT_EQ(BrowserProperties->UseWadPalette, 2);
        EXPECT_EQ(EditorProperties->ZoomRate, 2);
        EXPECT_EQ(EditorProperties->TileVerticalCount, 3);
        // Nothing reaches the registry before the end.
        EXPECT_FALSE(plat::RegistryKey(SettingsKeyPath).exists());
        // Each value is stored as a string. A true flag becomes "1" and a window state becomes
        // "0".
        SettingsShutdown();
        EXPECT_EQ(Section("Application Information").readString("Version", ""), "1.0.1");
        EXPECT_EQ(Section("Application Properties").readString("DiscardBitmapOnPaste", ""), "1");
        EXPECT_EQ(Section("Application Properties").readString("WindowWidth", ""), "256");
        EXPECT_EQ(Section("Browser Properties").readString("BackGroundColor", ""), "-2147483643");
        EXPECT_EQ(Section("Browser Properties").readString("DisplayMaxZoomFactor", ""), "3");
        EXPECT_EQ(Section("Editor Properties").readString("TileHorizontalCount", ""), "3");
        EXPECT_EQ(Section("Editor Properties").readString("WindowState", ""), "0");
        // Starts the settings again so that the Session destructor's SettingsShutdown runs on
        // loaded settings.
        SettingsStartup();
    }
}

// Values are parsed as integers: 0x and 0X prefixes are read as hex and a leading minus is
// allowed. Text, an empty string or trailing letters fall back to the key's default.
TEST(DappenSettings, StoredValuesAreReadAsTheRegistryHoldsThem)
{
    Session s(false);
    Section("Application Information").writeString("Version", "2.0");
    // The value read, or 0 for the default.
    struct Case {
        const char* stored;
        int expected;
    };
    // Trace: "0x100" reads as 256 and "-5" as -5. "12abc" is refused, so the width becomes its
    // default of 256 and the graphic width 128.
    const Case cases[] = {{"0x100", 256}, {"0X20", 32}, {"abc", 0}, {"-5", -5}, {"", 0}, {"12abc", 0}};
    for (const Case& c : cases) {
        Section("Application Properties").writeString("WindowWidth", c.stored);
        Section("Browser Properties").writeString("DisplayGraphicWidth", c.stored);
        // Startup re-reads the registry on each pass with no shutdown in between.
        SettingsStartup();
        // An expected value of 0 stands for the default, 256 here and 128 on the next line.
        EXPECT_EQ(MainFormProperties->Window.WindowWidth, c.expected ? c.expected : 256) << c.stored;
        EXPECT_EQ(BrowserProperties->DisplayGraphicWidth, c.expected ? c.expected : 128) << c.stored;
    }
    Section("Application Properties").writeString("DiscardBitmapOnPaste", "0");
    Section("Editor Properties").writeString("BackGroundColor", "255");
    SettingsStartup();
    EXPECT_FALSE(MainFormProperties->DiscardBitmapOnPaste);
    // A stored 255 comes back as full red with no green or blue.
    EXPECT_EQ(ColorFromStored(EditorProperties->BackGroundColor), QColor(255, 0, 0));
    EXPECT_EQ(ApplicationProperties->Version, "2.0");
    SettingsShutdown();
    // A stored version survives startup and shutdown rather than being replaced by the default
    // "1.0.1".
    EXPECT_EQ(Section("Application Information").readString("Version", ""), "2.0");
    SettingsStartup();
}

// Shutdown deletes the obsolete key and leaves unrelated keys under Software alone.
TEST(DappenSettings, ObsoleteKeysGoAtExit)
{
    Session s(false);
    plat::RegistryKey("Furlo - MipMap Texture Tool").writeString("x", "1");
    plat::RegistryKey("Software\\Other").writeString("y", "2");
    SettingsShutdown();
    EXPECT_FALSE(plat::RegistryKey("Furlo - MipMap Texture Tool").exists());
    EXPECT_TRUE(plat::RegistryKey("Software\\Other").exists());
    SettingsStartup();
}

TEST(DappenWinRestorer, DefaultSetWithDefaultIsRefused)
{
    try {
        // A default set that contains wrDefault throws EWinRestorer with exactly the text below.
        TWinRestorer r(wrDefault | wrSize);
        FAIL() << "no error";
    } catch (const EWinRestorer& e) {
        EXPECT_STREQ(e.what(), "Attempt to initialize default window position paramaters with set  containing "
                               "[default] item.  Default params may contain only members of [size, location, "
                               "state].  ");
    }
}

TEST(DappenWinRestorer, RestoreAppliesStoredGeometryAndState)
{
    Session s;
    auto* browser = new TFormBrowser;
    QMdiSubWindow* sub = s.main->AddChild(browser);
    sub->setGeometry(10, 20, 300, 260);
    TWinRestorer r(wrSize | wrLocation | wrState);
    // Field order is state, width, height, top, left, so this stores a 400 by 300 window at left
    // 40, top 30.
    BrowserProperties->Window = {0, 400, 300, 30, 40};

    // Location alone moves and keeps the size.
    r.RestoreWindow(*browser, wrLocation);
    // Moved to (40, 30) while keeping the 300 by 260 size set above.
    EXPECT_EQ(sub->geometry(), QRect(40, 30, 300, 260));
    // States 0 and 4 leave the state alone, yet move and size.
    for (int state : {0, 4}) {
        // With state 0 or 4, the window keeps whatever state it is in.
        sub->showMaximized();
        BrowserProperties->Window.WindowState = state;
        r.RestoreWindow(*browser, wrDefault);
        EXPECT_TRUE(sub->isMaximized()) << state;
    }
    sub->showNormal();
    // State 2 restores a normal window and applies both location and size.
    BrowserProperties->Window.WindowState = 2;
    r.RestoreWindow(*browser, wrDefault);
    EXPECT_FALSE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), QRect(40, 30, 400, 300));
    // State 3 maximises the window.
    BrowserProperties->Window.WindowState = 3;
    r.RestoreWindow(*browser, wrDefault);
    EXPECT_TRUE(sub->isMaximized());
}

// The main window's stored left and top are where its frame begins, as the window manager
// draws it: at the first start (0, 0) its title bar is on the screen, not above it, and a
// saved workspace comes back where it was.
TEST(DappenWinRestorer, MainWindowLocationIsItsFrames)
{
    Session s;
    TWinRestorer r(wrSize | wrLocation | wrState);
    // Normal state, 600 by 400, at left 0 and top 0.
    MainFormProperties->Window = {2, 600, 400, 0, 0};
    s.main->show();
    r.RestoreWindow(*s.main, wrDefault);
    QApplication::processEvents();
    const QMargins frame = s.main->windowHandle() ? s.main->windowHandle()->frameMargins() : QMargins();
    // Without frame margins, frame and client positions coincide and the check would prove
    // nothing, so the test stops here.
    ASSERT_FALSE(frame.isNull()) << "the test platform draws no frame";
    EXPECT_EQ(s.main->frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(s.main->size(), QSize(600, 400));

    // In Qt, move on a top-level window places its frame, so SaveWindow must store the frame's
    // left and top, 50 and 60.
    s.main->move(50, 60);
    QApplication::processEvents();
    r.SaveWindow(*s.main, wrDefault);
    EXPECT_EQ(MainFormProperties->Window.WindowLeft, 50);
    EXPECT_EQ(MainFormProperties->Window.WindowTop, 60);
    r.RestoreWindow(*s.main, wrDefault);
    QApplication::processEvents();
    EXPECT_EQ(s.main->frameGeometry().topLeft(), QPoint(50, 60));
}

TEST(DappenWinRestorer, SaveWorkspaceStoresTheLastChildOfEachKind)
{
    Session s;
    auto* b1 = new TFormBrowser;
    auto* b2 = new TFormBrowser;
    s.main->AddChild(b1)->setGeometry(5, 6, 300, 250);
    // The second browser's geometry is the one stored, and a normal window saves state 2.
    s.main->AddChild(b2)->setGeometry(50, 60, 320, 270);
    s.main->SaveWorkspace1Click();
    EXPECT_EQ(BrowserProperties->Window.WindowLeft, 50);
    EXPECT_EQ(BrowserProperties->Window.WindowTop, 60);
    EXPECT_EQ(BrowserProperties->Window.WindowWidth, 320);
    EXPECT_EQ(BrowserProperties->Window.WindowHeight, 270);
    EXPECT_EQ(BrowserProperties->Window.WindowState, 2);
    EXPECT_EQ(MainFormProperties->Window.WindowWidth, s.main->width());
    // A window of no stored class, and a frame that is not one, are handled.
    QWidget plain;
    TWinRestorer r(wrSize);
    // A widget of no stored class is ignored without error.
    r.SaveWindow(plain, wrDefault);
    try {
        // SaveChildren and RestoreChildren both throw when the widget is not an MDI parent.
        r.SaveChildren(plain, wrDefault);
        FAIL();
    } catch (const EWinRestorer& e) {
        EXPECT_STREQ(e.what(), "Attempting to save window sizes of children for a non MDI parent window.");
    }
    EXPECT_THROW(r.RestoreChildren(plain, wrDefault), EWinRestorer);
}
