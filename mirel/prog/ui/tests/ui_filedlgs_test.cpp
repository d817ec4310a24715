/*
 * Tests the recent-files list and the file-dialog helper built on it, driving them through
 * scripted prompts, a private registry store and Qt menus instead of real dialogs. ModelDialogs
 * wires a TFileDialogs to two TFileDialog objects and to callbacks that record loads, stores and
 * clears, so each test reads its outcome from plain vectors and counters. Registry tests need
 * PrivateRegistry to point XDG_CONFIG_HOME at a fresh temp folder before any list touches its key.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <cstdlib>

#include "mirel/prog/ui/qt/Filedlgs.h"
#include "platform/core/registry.h"
#include "testsupport/testsupport.h"

using namespace mirel;

namespace {
// Every test gets its own registry store.
struct PrivateRegistry {
    testsupport::TempDir dir;
    // Declared after dir so the folder exists before its path is exported; members are destroyed
    // in reverse, so the variable is put back before the folder goes.
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", dir.path().string()};
};

// Separators come out as "-" so a whole menu layout compares as one list.
QStringList texts(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? "-" : a->text());
    return out;
}

// The main window's model list.
struct ModelDialogs {
    // Hands out queued answers and file choices in order and records each question asked.
    plat::ScriptedPrompts prompts;
    TFileDialog open, save;
    TFileDialogs fd;
    bool modified = false;
    std::vector<std::string> loaded, stored;
    int clears = 0;
    // AutoSave is turned off so the list keeps out of the registry unless a test turns it on; the
    // lambdas capture this, so a ModelDialogs must stay where it was built.
    ModelDialogs()
    {
        fd.AutoSave = false;
        fd.AutoSaveName = "\\Software\\Ondrel\\Mirel\\3.10";
        fd.AutoSaveKey = "Model Files";
        fd.SetOpenDialog(&open);
        fd.SetSaveDialog(&save);
        fd.SetDescription("Model");
        fd.SetExtension("mdo");
        fd.SetMaximum(9);
        fd.Prompts = &prompts;
        fd.OnCheckModified = [this](QObject*, bool& m) { m = modified; };
        fd.OnClear = [this](QObject*) { ++clears; };
        fd.OnLoad = [this](QObject*, const std::string& f) { loaded.push_back(f); };
        fd.OnStore = [this](QObject*, const std::string& f) { stored.push_back(f); };
    }
};
} // namespace

TEST(MRUFileList, AddingMatchesWithoutCaseAndTrimsToMaximum)
{
    TMRUFileList l;
    l.AutoSave = false;
    l.AddFile("A");
    l.AddFile("B");
    l.AddFile("C");
    // "a" matches the existing "A" regardless of case: that entry moves to the front and keeps its
    // first spelling, giving A, C, B.
    l.AddFile("a");
    EXPECT_EQ(l.Entries(), (std::vector<std::string>{"A", "C", "B"}));
    l.SetMaximum(9);
    for (int i = 0; i < 10; ++i)
        l.AddFile("f" + std::to_string(i));
    EXPECT_EQ(l.Entries().size(), 9u);
    EXPECT_EQ(l.Entries().front(), "f9");
    l.SetMaximum(2);
    EXPECT_EQ(l.Entries(), (std::vector<std::string>{"f9", "f8"}));
}

TEST(MRUFileList, RegistryKeepsOnlyTheCurrentEntriesAndTheFolder)
{
    PrivateRegistry reg;
    {
        ModelDialogs m;
        for (const char* f : {"/m/1.mdo", "/m/2.mdo", "/m/3.mdo", "/m/4.mdo", "/m/5.mdo"})
            m.fd.AddFile(f);
        m.fd.InitialDir = "/m/";
        // The first save writes F0 to F4 newest first; the second, after the maximum drops to two,
        // leaves only F0 and F1, so values past the list are deleted.
        m.fd.SaveToRegistry();
        m.fd.SetMaximum(2);
        m.fd.SaveToRegistry();
    }
    // The key is AutoSaveName without its leading backslash plus AutoSaveKey; the folder is kept
    // in an InitialDir subkey under the value Path.
    plat::RegistryKey key("Software\\Ondrel\\Mirel\\3.10\\Model Files");
    EXPECT_EQ(key.valueNames(), (std::vector<std::string>{"F0", "F1"}));
    EXPECT_EQ(key.readString("F0", ""), "/m/5.mdo");
    EXPECT_EQ(key.subKey("InitialDir").readString("Path", ""), "/m/");

    // A longer list written by someone else is read in full, empty values skipped; the
    // next addition trims it.
    plat::RegistryKey big("Software\\Ondrel\\Mirel\\3.10\\Model Files");
    for (int i = 0; i < 12; ++i)
        big.writeString("F" + std::to_string(i), i == 3 ? "" : "/x/" + std::to_string(i));
    ModelDialogs m;
    m.fd.AutoSave = true;
    // Loading ignores the maximum of nine: F0 to F11 minus the empty F3 gives eleven entries, and
    // InitialDir is the one saved above.
    m.fd.Loaded();
    EXPECT_EQ(m.fd.Entries().size(), 11u);
    EXPECT_EQ(m.fd.Entries()[0], "/x/0");
    EXPECT_EQ(m.fd.InitialDir, "/m/");
    m.fd.AddFile("/x/new");
    EXPECT_EQ(m.fd.Entries().size(), 9u);
}

TEST(MRUFileList, MainWindowMenuIsANumberedSubmenuBeforeSave)
{
    QMenu file;
    file.addAction("&Open...");
    QAction* saveItem = file.addAction("&Save");
    file.addAction("Save &As...");
    TFileDialogs fd;
    fd.AutoSave = false;
    fd.SetMaximum(9);
    fd.UseSubmenu = true;
    fd.SubmenuName = "&Reopen Model";
    // With UseSubmenu on, the list builds one submenu named SubmenuName and inserts it before the
    // graft action, here Save.
    fd.SubMenuGraftMenu = saveItem;
    for (int i = 1; i <= 10; ++i)
        fd.AddFile("/m/" + std::to_string(i) + ".mdo");
    EXPECT_EQ(texts(&file), (QStringList{"&Open...", "&Reopen Model", "&Save", "Save &As..."}));
    QMenu* sub = file.actions()[1]->menu();
    ASSERT_NE(sub, nullptr);
    QStringList items = texts(sub);
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items[0], "&1 /m/10.mdo");
    // Ten files under a maximum of nine run from 10.mdo as &1 to 2.mdo as &9; 1.mdo has dropped
    // out.
    EXPECT_EQ(items[8], "&9 /m/2.mdo");
    // Rebuilding does not pile up submenus.
    fd.AddFile("/m/5.mdo");
    EXPECT_EQ(texts(&file).count("&Reopen Model"), 1);

    // A click removes the entry and reopens the file.
    std::vector<std::string> loaded;
    fd.OnLoad = [&](QObject*, const std::string& f) { loaded.push_back(f); };
    plat::ScriptedPrompts p;
    fd.Prompts = &p;
    file.actions()[1]->menu()->actions()[2]->trigger(); // "&3 /m/9.mdo"
    EXPECT_EQ(loaded, (std::vector<std::string>{"/m/9.mdo"}));
    // Loading the clicked file adds it again, so it ends up first rather than gone.
    EXPECT_EQ(fd.Entries().front(), "/m/9.mdo");
}

TEST(MRUFileList, SeparatorAndFlatItemsAtTheEndOfASubmenu)
{
    QMenu bar;
    QMenu* fileMenu = bar.addMenu("&File");
    fileMenu->addAction("&Exit");
    TMRUFileList l;
    l.AutoSave = false;
    l.CreateBreak = true;
    // UseSubmenu is left alone here and the items land flat at the end of the menu behind the
    // graft action, with CreateBreak adding the separator before them.
    l.SubMenuGraftMenu = fileMenu->menuAction();
    l.AddFile("one");
    l.AddFile("two");
    EXPECT_EQ(texts(fileMenu), (QStringList{"&Exit", "-", "&1 two", "&2 one"}));
    std::string clicked;
    l.OnMRUItemClick = [&](QObject*, const std::string& f) { clicked = f; };
    l.RemoveOnClick = false;
    // ItemClick takes the shown number, so 2 picks "one"; with RemoveOnClick off the list keeps
    // both entries.
    l.ItemClick(2);
    EXPECT_EQ(clicked, "one");
    EXPECT_EQ(l.Entries().size(), 2u);
}

TEST(FileDialogs, DialogTextsFollowDescriptionAndExtension)
{
    ModelDialogs m;
    EXPECT_EQ(m.open.Title, "Open Model");
    EXPECT_EQ(m.save.Title, "Save Model");
    // "Open " or "Save " plus the description gives the titles, and "<description>
    // Files|*.<extension>" the filter; the extension is cut to three characters.
    EXPECT_EQ(m.open.Filter, "Model Files|*.mdo");
    EXPECT_EQ(m.save.DefaultExt, "mdo");
    m.fd.SetExtension("abcd");
    EXPECT_EQ(m.fd.Extension(), "abc");
}

TEST(FileDialogs, NewAsksAboutChangesAndReportsTheAnswer)
{
    ModelDialogs m;
    m.fd.SetFileName("/m/a.mdo");
    m.modified = true;

    // Yes, then the save dialog is cancelled: the document stays.
    m.prompts.answers = {plat::PromptAnswer::Yes};
    // Yes leads to Save, which SaveAsRequired sends to the save dialog; the scripted cancel makes
    // New return 2 without clearing.
    m.fd.SaveAsRequired = true;
    m.prompts.files = {std::nullopt};
    EXPECT_EQ(m.fd.New(), 2);
    EXPECT_EQ(m.clears, 0);
    ASSERT_EQ(m.prompts.asked.size(), 1u);
    // The question is the description followed by " modified, save changes ?", asked with Yes, No
    // and Cancel.
    EXPECT_EQ(m.prompts.asked[0].text, "Model modified, save changes ?");
    EXPECT_EQ(m.prompts.asked[0].buttons, plat::PromptButtons::YesNoCancel);

    m.prompts.answers = {plat::PromptAnswer::No};
    m.fd.SetFileName("/m/a.mdo");
    // No skips saving, clears the document, empties the file name and returns 7.
    EXPECT_EQ(m.fd.New(), 7);
    EXPECT_EQ(m.clears, 1);
    EXPECT_EQ(m.fd.FileName(), "");

    m.prompts.answers = {plat::PromptAnswer::Cancel};
    // Cancel returns 2; an unmodified document asks nothing and returns 1, as does CheckModified
    // alone.
    EXPECT_EQ(m.fd.New(), 2);
    m.modified = false;
    EXPECT_EQ(m.fd.New(), 1);
    EXPECT_EQ(m.fd.CheckModified(), 1);
}

TEST(FileDialogs, SaveAsRequiredAlwaysOpensTheSaveDialog)
{
    ModelDialogs m;
    m.fd.DefaultFileName = "untitled.mdo";
    m.fd.SetFileName("/m/imported.mdl");
    m.fd.SaveAsRequired = true;
    m.prompts.files = {std::nullopt};
    // SaveAsRequired opens the dialog although a name is set, prefilled with DefaultFileName;
    // cancelling returns 2, leaves the file name empty and stores nothing.
    EXPECT_EQ(m.fd.Save(), 2);
    EXPECT_EQ(m.fd.FileName(), "");
    EXPECT_EQ(m.save.FileName, "untitled.mdo");
    EXPECT_TRUE(m.stored.empty());

    m.fd.SaveAsRequired = false;
    m.prompts.files = {std::string("/m/out")};
    // With no file name Save still needs the dialog; "/m/out" gets the extension appended, is
    // stored, goes to the list front, and its folder with the slash becomes InitialDir.
    EXPECT_EQ(m.fd.Save(), 1);
    EXPECT_EQ(m.fd.FileName(), "/m/out.mdo");
    EXPECT_EQ(m.stored, (std::vector<std::string>{"/m/out.mdo"}));
    EXPECT_EQ(m.fd.Entries().front(), "/m/out.mdo");
    EXPECT_EQ(m.fd.InitialDir, "/m/");
    // Save with a name stores without asking.
    EXPECT_EQ(m.fd.Save(), 1);
    EXPECT_EQ(m.stored.size(), 2u);
}

TEST(FileDialogs, OpenLoadsAddsToTheListAndFailuresKeepTheName)
{
    ModelDialogs m;
    std::vector<std::string> names;
    m.fd.OnFileNameChange = [&](QObject*) { names.push_back(m.fd.FileName()); };
    m.prompts.files = {std::string("/m/a.mdo")};
    // A successful Open loads the file, adds it to the list and announces the new name once.
    EXPECT_EQ(m.fd.Open(), 1);
    EXPECT_EQ(m.loaded, (std::vector<std::string>{"/m/a.mdo"}));
    EXPECT_EQ(m.fd.Entries(), (std::vector<std::string>{"/m/a.mdo"}));
    EXPECT_EQ(names, (std::vector<std::string>{"/m/a.mdo"}));

    m.fd.OnLoad = [](QObject*, const std::string&) { throw std::runtime_error("bad file"); };
    // The name is set before OnLoad runs, so a failing load keeps it, but the file is not added to
    // the list and the exception reaches the caller.
    EXPECT_THROW(m.fd.Load("/m/b.mdo"), std::runtime_error);
    EXPECT_EQ(m.fd.FileName(), "/m/b.mdo");
    EXPECT_EQ(m.fd.Entries().size(), 1u);

    m.prompts.files = {std::nullopt};
    EXPECT_EQ(m.fd.Open(), 2);

    TFileDialogs bare;
    bare.AutoSave = false;
    plat::ScriptedPrompts p;
    bare.Prompts = &p;
    try {
        bare.Open();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No OpenDialog connected");
    }
    try {
        bare.SaveAs();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No SaveDialog connected");
    }
}

TEST(FileDialogs, SeveralFilesChosenLoadOnceUnderTheFirstName)
{
    ModelDialogs m;
    // With multi-select every chosen name lands in the open dialog's Files, but only the first is
    // loaded, named, listed and used for InitialDir.
    m.open.AllowMultiSelect = true;
    m.prompts.fileLists = {{"/m/b2.lwo", "/m/a.lwo", "/n/b1.lwo"}};
    EXPECT_EQ(m.fd.Open(), 1);
    EXPECT_EQ(m.open.Files, (std::vector<std::string>{"/m/b2.lwo", "/m/a.lwo", "/n/b1.lwo"}));
    EXPECT_EQ(m.loaded, (std::vector<std::string>{"/m/b2.lwo"}));
    EXPECT_EQ(m.fd.FileName(), "/m/b2.lwo");
    EXPECT_EQ(m.fd.Entries(), (std::vector<std::string>{"/m/b2.lwo"}));
    EXPECT_EQ(m.fd.InitialDir, "/m/");

    // Cancelled: nothing loaded, the last choice kept.
    m.prompts.fileLists = {{}};
    // An empty list counts as cancel: 2 is returned and Files keeps the previous three names.
    EXPECT_EQ(m.fd.Open(), 2);
    EXPECT_EQ(m.loaded.size(), 1u);
    EXPECT_EQ(m.open.Files.size(), 3u);

    // A one-file dialog lists the one file.
    m.open.AllowMultiSelect = false;
    m.prompts.files = {std::string("/m/c.mdo")};
    EXPECT_EQ(m.fd.Open(), 1);
    EXPECT_EQ(m.open.Files, (std::vector<std::string>{"/m/c.mdo"}));
}

TEST(MRUFileList, ListIsWrittenBackAtTheEndOnlyWhenItWasReadAtStart)
{
    PrivateRegistry reg;
    // A TMRUFileList left at its defaults reads and writes this key.
    plat::RegistryKey key("Software\\My Application\\MRU Items");
    key.writeString("F0", "/keep/me.mdo");
    {
        TMRUFileList never; // settings made, but never loaded
        // Never loaded, so its destructor leaves the stored F0 untouched even though the list
        // changed.
        never.AddFile("/other.mdo");
    }
    EXPECT_EQ(key.readString("F0", ""), "/keep/me.mdo");
    {
        TMRUFileList l;
        // Loaded reads F0; the addition puts /new.mdo first, and the destructor writes both back
        // as F0 and F1.
        l.Loaded();
        EXPECT_EQ(l.Entries(), (std::vector<std::string>{"/keep/me.mdo"}));
        l.AddFile("/new.mdo");
    }
    EXPECT_EQ(key.valueNames(), (std::vector<std::string>{"F0", "F1"}));
    EXPECT_EQ(key.readString("F0", ""), "/new.mdo");
}
