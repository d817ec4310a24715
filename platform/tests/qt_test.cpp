/*
 * Tests the Qt layer: SingleInstance messaging between copies, turning Windows file filters into
 * Qt ones, the QtPrompts file choosers, and opening a file in a text editor. Each chooser runs a
 * modal QFileDialog, so a QTimer polls for the active modal dialog, finds its child widgets by
 * object name, checks them and rejects the dialog so that the chooser call returns. The other
 * tests set environment variables with ScopedEnv, and poll with QTest::qWait so that Qt events
 * keep running while they wait.
 */
#include "platform/qt/desktop.h"
#include "platform/qt/qt_prompts.h"
#include "platform/qt/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

TEST(SingleInstance, SecondCopyHandsItsMessageToTheFirst)
{
    testsupport::TempDir runtime;
    // The runtime folder is a scratch folder, so the socket name used by the copies lies in a
    // place no other run shares.
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    plat::SingleInstance first("suite-test");
    ASSERT_TRUE(first.tryBecomePrimary());
    QSignalSpy spy(&first, &plat::SingleInstance::messageReceived);

    plat::SingleInstance second("suite-test");
    EXPECT_FALSE(second.tryBecomePrimary());
    // The second copy blocks while it waits for the answer, so it runs on its own thread here.
    bool delivered = false;
    std::thread sender([&] {
        plat::SingleInstance third("suite-test");
        delivered = third.sendToPrimary("/maps/my level.wal");
    });
    QElapsedTimer t;
    t.start();
    // Spins the event loop so the primary can accept the connection and emit its signal, giving up
    // after five seconds.
    while (spy.count() == 0 && t.elapsed() < 5000)
        QTest::qWait(10);
    // Joined before delivered is read, so the other thread's write is seen.
    sender.join();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), QByteArray("/maps/my level.wal"));
    EXPECT_TRUE(delivered);
}

TEST(SingleInstance, StaleSocketFileDoesNotBlockANewFirstCopy)
{
    testsupport::TempDir runtime;
    testsupport::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    plat::SingleInstance probe("stale-test");
    // An empty file at the socket path plays the part of one left behind by an earlier run.
    testsupport::writeText(probe.serverName().toStdString(), "");
    plat::SingleInstance first("stale-test");
    EXPECT_TRUE(first.tryBecomePrimary());
    plat::SingleInstance none("nobody-runs-this");
    // With no primary, sending fails within the 200 ms limit and does not block.
    EXPECT_FALSE(none.sendToPrimary("x", 200));
}

TEST(QtPrompts, WindowsFiltersBecomeQtFilters)
{
    // Caption and pattern pairs become "caption (patterns)" joined by two semicolons. Each pattern
    // is followed by its other-case twin, and *.* becomes *.
    EXPECT_EQ(plat::qtFileFilter("Bitmaps|*.bmp;*.dib|All files|*.*"), QString("Bitmaps (*.bmp *.BMP *.dib *.DIB);;All files (*)"));
    EXPECT_EQ(plat::qtFileFilter("Maps|*.MAP"), QString("Maps (*.MAP *.map)"));
    // An empty filter gives a null QString.
    EXPECT_EQ(plat::qtFileFilter(""), QString());
    // A caption that shows its patterns already does not show them twice.
    EXPECT_EQ(plat::qtFileFilter("Native Model (*.mdo)|*.mdo|Quake II (*.md2)|*.md2"),
              QString("Native Model (*.mdo *.MDO);;Quake II (*.md2 *.MD2)"));
    // A caption's own pattern list is replaced by the full one, not repeated.
    EXPECT_EQ(plat::qtFileFilter("Windows Bitmap Files (*.bmp)|*.BMP"), QString("Windows Bitmap Files (*.BMP *.bmp)"));
    // Parentheses that hold no pattern stay part of the caption.
    EXPECT_EQ(plat::qtFileFilter("Frames (walk)|*.lwo"), QString("Frames (walk) (*.lwo *.LWO)"));
}

// The save chooser opens on the filter of the proposed name, and the name follows the filter.
TEST(QtPrompts, SaveChooserNameFollowsItsFilter)
{
    testsupport::TempDir dir;
    plat::QtPrompts prompts;
    QStringList seen;
    QTimer poll;
    // The chooser blocks in its modal dialog, so this timer does the checking from inside that
    // dialog's event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* edit = dlg ? dlg->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        auto* types = dlg ? dlg->findChild<QComboBox*>("fileTypeCombo") : nullptr;
        if (!edit || !types)
            return;
        poll.stop();
        seen << dlg->selectedNameFilter() << edit->text();
        // Setting the index by code does not emit activated, so it is emitted by hand. Choosing
        // All keeps the current extension, so the name stays ogre.mdo until the md2 filter is
        // chosen.
        for (int i : {0, 2, 1}) {
            types->setCurrentIndex(i);
            emit types->activated(i);
            seen << edit->text();
        }
        dlg->reject();
    });
    poll.start(5);
    prompts.chooseSaveFile("Save", "Native Model (*.mdo)|*.mdo|Quake II (*.md2)|*.md2|All|*.*", dir.path().string(),
                           "ogre.md2");
    // The dialog opens on the filter that matches the proposed name's extension.
    EXPECT_EQ(seen, (QStringList{"Quake II (*.md2 *.MD2)", "ogre.md2", "ogre.mdo", "ogre.mdo", "ogre.md2"}));
}

TEST(QtPrompts, FileChoosersShowTheirSizeAndDateColumnsWhole)
{
    testsupport::TempDir dir;
    // A 53000-byte file makes the size text wider than a one-byte file's does.
    testsupport::writeText(dir / "a model.mdl", std::string(53000, 'x'));
    testsupport::writeText(dir / "b.mdl", "x");
    std::filesystem::create_directory(dir / "sub");
    plat::QtPrompts prompts;
    const std::string folder = dir.path().string();
    const std::function<void()> choosers[] = {
        [&] { prompts.chooseOpenFile("Open", "Models|*.mdl", folder); },
        [&] { prompts.chooseOpenFiles("Open", "Models|*.mdl", folder); },
        [&] { prompts.chooseSaveFile("Save", "Models|*.mdl", folder, "c.mdl"); },
        [&] { prompts.chooseFolder("Folder", folder); }};
    for (const auto& choose : choosers) {
        bool checked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* tree = dlg ? dlg->findChild<QTreeView*>("treeView") : nullptr;
            // The list fills as the folder is read.
            if (!tree || tree->model()->rowCount(tree->rootIndex()) == 0)
                return;
            poll.stop();
            QHeaderView* header = tree->header();
            int columns = 0;
            for (int i = 0; i < header->count(); ++i)
                columns += header->isSectionHidden(i) ? 0 : header->sectionSize(i);
            // The visible columns together fit the view with no horizontal scrolling.
            EXPECT_LE(columns, tree->viewport()->width());
            // Size and Date Modified: every row's text fits its column, with the item's margins.
            const QModelIndex root = tree->rootIndex();
            for (int r = 0; r < tree->model()->rowCount(root); ++r)
                for (int c : {1, 3}) {
                    const QString text = tree->model()->index(r, c, root).data().toString();
                    // Columns 1 and 3 of the file list hold the size and the date; six pixels
                    // allow for the item's margins.
                    EXPECT_LT(tree->fontMetrics().horizontalAdvance(text) + 6, header->sectionSize(c))
                        << text.toStdString();
                }
            checked = true;
            dlg->reject();
        });
        poll.start(5);
        choose();
        // Proves the timer found the dialog, since a rejected chooser returns either way.
        EXPECT_TRUE(checked);
    }
}

TEST(Desktop, TextFilesOpenInTheChosenEditorWithAnArgumentVector)
{
    testsupport::TempDir dir;
    auto marker = dir / "opened.txt";
    auto editor = dir / "editor";
    testsupport::writeText(editor, "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker.string() + "'\n");
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    // Spaces and a semicolon in the name must arrive as one argument, not be split or run by a
    // shell.
    auto batch = dir / "TOLV BUILD; rm -rf x.BAT";
    testsupport::writeText(batch, "@echo off\r\n");
    {
        testsupport::ScopedEnv env("SUITE_TEXT_EDITOR", editor.string());
        EXPECT_TRUE(plat::openInTextEditor(batch.string()));
        QElapsedTimer t;
        t.start();
        // The editor is started without waiting for it, so the marker is polled for up to five
        // seconds.
        while (!std::filesystem::exists(marker) && t.elapsed() < 5000)
            QTest::qWait(20);
    }
    EXPECT_EQ(testsupport::readText(marker), batch.string());
    // A file that does not exist is not opened, and the call returns false.
    EXPECT_FALSE(plat::openInTextEditor((dir / "missing.bat").string()));
}
