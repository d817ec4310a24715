#include "qt/qt_prompts.h"
#include "qt/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <thread>
#include <gtest/gtest.h>

#include "testsupport.h"

TEST(SingleInstance, SecondCopyHandsItsMessageToTheFirst)
{
    testsupport::TempDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().c_str());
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
    while (spy.count() == 0 && t.elapsed() < 5000)
        QTest::qWait(10);
    sender.join();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toByteArray(), QByteArray("/maps/my level.wal"));
    EXPECT_TRUE(delivered);
}

TEST(SingleInstance, StaleSocketFileDoesNotBlockANewFirstCopy)
{
    testsupport::TempDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().c_str());
    plat::SingleInstance probe("stale-test");
    testsupport::writeText(probe.serverName().toStdString(), "");
    plat::SingleInstance first("stale-test");
    EXPECT_TRUE(first.tryBecomePrimary());
    plat::SingleInstance none("nobody-runs-this");
    EXPECT_FALSE(none.sendToPrimary("x", 200));
}

TEST(QtPrompts, WindowsFiltersBecomeQtFilters)
{
    EXPECT_EQ(plat::qtFileFilter("Bitmaps|*.bmp;*.dib|All files|*.*"), QString("Bitmaps (*.bmp *.dib);;All files (*)"));
    EXPECT_EQ(plat::qtFileFilter(""), QString());
}
