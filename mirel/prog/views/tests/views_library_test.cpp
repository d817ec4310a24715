// The model and motion libraries over a folder tree made here: which folders and files are
// listed, titles and pictures, use, the folder choice and the stored base folder.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "orvik/hub/MDLEdit.h"
#include "orvik/model/Mdl.h"
#include "mirel/prog/views/ModelLibView.h"
#include "mirel/prog/views/MotionLibView.h"
#include "orvik/model/Tracks.h"
#include "platform/core/registry.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;
using mirel::TModelLibViewer;
using mirel::TMotionLibViewer;

namespace {

// Runs `act` on the folder browser once it is open.
void libraryWhenBrowserOpens(std::function<void(QFileDialog*)> act)
{
    // The polling timer is created before the button click, because the click then waits inside
    // the dialog's modal loop; it has no parent, so it lives on after this function returns.
    auto* t = new QTimer;
    t->setInterval(20);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        // Each 20 ms tick checks the active modal widget; until it is a QFileDialog the tick does
        // nothing and polling goes on.
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopping the timer and scheduling its deletion from inside its own timeout makes
            // `act` run once only.
            t->stop();
            t->deleteLater();
            // The 150 ms delay gives the dialog time to finish setting up; because the dialog is
            // the context object, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(150, d, [d, act] { act(d); });
        }
    });
    t->start();
}

// Returns the first button with the accept role in the dialog's button box, or null if there is
// none; the dialog is expected to have a button box.
QAbstractButton* libraryOkButton(QFileDialog* d)
{
    auto* box = d->findChild<QDialogButtonBox*>();
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
            return b;
    return nullptr;
}

// The fixture builds a library tree under the temp folder, points both library registry paths at
// it, and names a separate program folder through SUITE_PROGRAM_DIR.
class LibraryTest : public views_test::HubTest {
protected:
    void SetUp() override
    {
        HubTest::SetUp();
        lib = temp.path() / "lib";
        programDir = temp.path() / "prog";
        std::filesystem::create_directories(programDir);
        // The environment override is held in an optional so that TearDown can restore it before
        // the hub's own teardown.
        programEnv.emplace("SUITE_PROGRAM_DIR", programDir.string());
        // Each folder covers a case that the tests check: Help, DEMOS and .hidden are never
        // listed, pics holds only a TXT, and weapons/old holds only a track file.
        for (const char* d : {"weapons", "Help", "DEMOS", ".hidden", "pics", "weapons/old"})
            std::filesystem::create_directories(lib / d);
        // The two-dot name checks how a title is derived; the test expects this model to be listed
        // as "a".
        temp.copyFixture("mdl/armor.mdl", "lib/weapons/a.b.mdl");
        temp.copyFixture("mdl/armor.mdl", "lib/weapons/armor2.mdl");
        // The companion title file has an upper-case extension, and only its first line, "Shiny
        // Armor", becomes the node text.
        testsupport::writeText(lib / "weapons" / "armor2.TXT", "Shiny Armor\r\nsecond line\r\n");
        // An external convert program writes a 20 x 20 companion picture, so this model's node
        // gets an icon while "a" has none.
        ASSERT_EQ(testsupport::runProgram({"convert", "-size", "20x20", "xc:blue", "BMP3:" + (lib / "weapons" / "armor2.BMP").string()}), 0);
        temp.copyFixture("mdl/armor.mdl", "lib/Help/inhelp.mdl");
        temp.copyFixture("mdl/armor.mdl", "lib/DEMOS/demo.mdl");
        temp.copyFixture("mdl/armor.mdl", "lib/.hidden/hidden.mdl");
        testsupport::writeText(lib / "pics" / "only.TXT", "x");
        // A plain file at the root is no model; the folder-browser test also uses it as an entry
        // that is not a folder.
        testsupport::writeText(lib / "readme.txt", "x");
        WriteTrackFile(mdl(), (lib / "weapons" / "old" / "walk.jtr").string(), 0, 1);
        // Both viewers read their base folder from these registry values.
        plat::RegistryKey("Software\\Ondrel\\Mirel\\3.10\\Model Library").writeString("ModelLibraryPath", lib.string());
        plat::RegistryKey("Software\\Ondrel\\Mirel\\3.10\\Motion Library").writeString("MotionLibraryPath", lib.string());
    }
    void TearDown() override
    {
        programEnv.reset();
        HubTest::TearDown();
    }
    std::optional<testsupport::ScopedEnv> programEnv;
    // Flattens the tree depth first into slash-joined paths, so a top node "weapons" with a child
    // "a" yields "weapons" then "weapons/a"; the comparisons therefore also check the order.
    static std::vector<std::string> listing(QTreeWidget* tree)
    {
        std::vector<std::string> out;
        // The lambda is held in a std::function so that it can call itself by reference.
        std::function<void(QTreeWidgetItem*, const std::string&)> walk = [&](QTreeWidgetItem* item, const std::string& at) {
            const std::string path = at + item->text(0).toStdString();
            out.push_back(path);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), path + "/");
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), "");
        return out;
    }
    // Returns the first exact text match at any depth, or null, so the node titles used by the
    // tests must be unique.
    static QTreeWidgetItem* find(QTreeWidget* tree, const QString& text)
    {
        auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    std::filesystem::path lib, programDir;
};

TEST_F(LibraryTest, ModelLibraryListsModelsWithTitlesAndSkipsHiddenAndHelpFolders)
{
    TModelLibViewer viewer;
    viewer.show();
    EXPECT_EQ(viewer.windowTitle(), "Model Library");
    // Only weapons is listed at the top: the skipped folders and pics have no listed models, and
    // weapons/old holds no model.
    EXPECT_EQ(listing(viewer.Tree), (std::vector<std::string>{"weapons", "weapons/a", "weapons/Shiny Armor"}));
    // The name field shows the base folder with a trailing slash.
    EXPECT_EQ(viewer.NameEdt->text().toStdString(), lib.string() + "/");
    EXPECT_FALSE(find(viewer.Tree, "Shiny Armor")->icon(0).isNull());
    EXPECT_TRUE(find(viewer.Tree, "a")->icon(0).isNull());

    // A folder node is no file; the model node merges into the current model.
    viewer.Tree->setCurrentItem(find(viewer.Tree, "weapons"));
    // Selecting a folder node leaves SelectedFile empty, so the Use call after it has no file to
    // merge.
    EXPECT_TRUE(viewer.SelectedFile.empty());
    viewer.Use();
    const int skins = mdl().Skins->SkinCount;
    viewer.Tree->setCurrentItem(find(viewer.Tree, "Shiny Armor"));
    // The titled node maps back to its .mdl file, not to the TXT that gave it its title.
    EXPECT_EQ(viewer.SelectedFile, (lib / "weapons" / "armor2.mdl").string());
    viewer.UseBtn->click();
    // Merging armor2.mdl adds to the current model, so skins plus objects rise above the baseline
    // skin count plus one.
    EXPECT_GT(mdl().Skins->SkinCount + mdl().Objects->Count(), skins + 1);
    EXPECT_TRUE(testsupport::saveScreenshot(&viewer, testsupport::screenshotDir() + "/views_model_library.png"));
}

TEST_F(LibraryTest, CompanionTitleAndPictureAreFoundInAnyCase)
{
    std::filesystem::create_directories(lib / "lower");
    temp.copyFixture("mdl/armor.mdl", "lib/lower/armor.mdl");
    testsupport::writeText(lib / "lower" / "armor.txt", "Green Armor\n");
    ASSERT_EQ(testsupport::runProgram({"convert", "-size", "20x20", "xc:green", "BMP3:" + (lib / "lower" / "armor.bmp").string()}), 0);
    temp.copyFixture("mdl/armor.mdl", "lib/lower/Mixed.mdl");
    testsupport::writeText(lib / "lower" / "mixed.Txt", "Mixed Armor\n");
    TModelLibViewer viewer;
    viewer.show();
    // The title comes from a lower-case armor.txt beside armor.mdl.
    QTreeWidgetItem* green = find(viewer.Tree, "Green Armor");
    ASSERT_NE(green, nullptr);
    EXPECT_FALSE(green->icon(0).isNull());
    // mixed.Txt is matched to Mixed.mdl even though the case of the two names differs.
    EXPECT_NE(find(viewer.Tree, "Mixed Armor"), nullptr);
    viewer.Tree->setCurrentItem(green);
    EXPECT_EQ(viewer.SelectedFile, (lib / "lower" / "armor.mdl").string());
}

TEST_F(LibraryTest, MotionLibraryListsTrackFilesOnly)
{
    TMotionLibViewer viewer;
    viewer.show();
    // Building the viewer registers it in the global mirel::MotionLibViewer.
    EXPECT_EQ(mirel::MotionLibViewer, &viewer);
    // The model files in weapons are left out; weapons appears only because it leads to the track
    // in old.
    EXPECT_EQ(listing(viewer.Tree), (std::vector<std::string>{"weapons", "weapons/old", "weapons/old/walk"}));
    viewer.Tree->setCurrentItem(find(viewer.Tree, "walk"));
    EXPECT_EQ(viewer.SelectedFile, (lib / "weapons" / "old" / "walk.jtr").string());
    // The hub gets the file: its track import refuses this one for want of a base frame.
    try {
        viewer.Use();
        // The test reaches this line only if Use did not throw.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("baseframe"), std::string::npos) << e.what();
    }
}

TEST_F(LibraryTest, MissingBaseFolderFallsBackToTheProgramFolderAndIsWrittenBack)
{
    plat::RegistryKey key("Software\\Ondrel\\Mirel\\3.10\\Model Library");
    // The stored base folder is one that was never created.
    key.writeString("ModelLibraryPath", (temp.path() / "gone").string());
    // A model in the program folder gives the fallback listing something to show.
    temp.copyFixture("mdl/armor.mdl", "prog/beside.mdl");
    {
        TModelLibViewer viewer;
        viewer.show();
        EXPECT_EQ(listing(viewer.Tree), std::vector<std::string>{"beside"});
        viewer.hide();
    }
    // The fallback is stored with a trailing separator, as programDir / "" yields; the registry is
    // read only after the first viewer is gone.
    EXPECT_EQ(std::filesystem::path(key.readString("ModelLibraryPath", "")), programDir / "");

    // Choosing a folder in the folder browser rebuilds at once; Cancel changes nothing.
    TModelLibViewer viewer;
    viewer.show();
    QString title, statusAtOpen, status, statusOnFile;
    bool okOnFolder = false, okOnFile = true;
    // The action must be armed before the click, because the click blocks until the dialog closes.
    libraryWhenBrowserOpens([&](QFileDialog* d) {
        title = d->windowTitle();
        statusAtOpen = d->findChild<QLabel*>("StatusText")->text();
        d->setDirectory(QString::fromStdString(lib.string()));
        // The signal is emitted by hand so that the viewer's handler updates the status line as if
        // the user had entered the folder.
        emit d->directoryEntered(QString::fromStdString(lib.string()));
        status = d->findChild<QLabel*>("StatusText")->text();
        okOnFolder = libraryOkButton(d)->isEnabled();
        // An entry that is no folder greys OK and empties the status line.
        emit d->currentChanged(QString::fromStdString((lib / "readme.txt").string()));
        statusOnFile = d->findChild<QLabel*>("StatusText")->text();
        okOnFile = libraryOkButton(d)->isEnabled();
        // The test enters the folder again so that OK is enabled when accept is invoked.
        emit d->directoryEntered(QString::fromStdString(lib.string()));
        // accept is called by name through the meta-object system.
        QMetaObject::invokeMethod(d, "accept");
    });
    viewer.FolderBtn->click();
    EXPECT_EQ(title, "Object Library Root");
    // The browser opens on the base folder, and its status line says so.
    EXPECT_EQ(std::filesystem::path(statusAtOpen.toStdString()), programDir);
    EXPECT_EQ(std::filesystem::path(status.toStdString()), lib);
    EXPECT_TRUE(okOnFolder);
    EXPECT_EQ(statusOnFile, "");
    EXPECT_FALSE(okOnFile);
    // The chosen folder is stored with a trailing slash.
    EXPECT_EQ(viewer.LibraryPath, lib.string() + "/");
    // The rebuilt tree has a single top node, weapons.
    EXPECT_EQ(viewer.Tree->topLevelItemCount(), 1);
    // The second open is cancelled.
    libraryWhenBrowserOpens([](QFileDialog* d) { d->reject(); });
    viewer.FolderBtn->click();
    EXPECT_EQ(viewer.LibraryPath, lib.string() + "/");
    EXPECT_EQ(viewer.Tree->topLevelItemCount(), 1);
}

} // namespace
