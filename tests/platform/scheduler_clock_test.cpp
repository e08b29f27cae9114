/*
 * Drives QtScheduler through the Qt event loop and compares SystemClock with Qt's own clock.
 * Scheduled tasks run only while a test waits in QTest::qWaitFor or qWait. They write to the
 * test's local variables by reference, so each test must wait until its tasks are over.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <thread>

#include "hollmar/platform/qt_scheduler.h"
#include "hollmar/platform/system_clock.h"

namespace hollmar {
namespace {

TEST(QtScheduler, RunsTasksInTimeOrderOnTheMainThread) {
    QtScheduler scheduler;
    std::vector<int> order;
    std::vector<double> ranAt;
    const double start = scheduler.now();
    scheduler.after(60, [&] {
        order.push_back(3);
        ranAt.push_back(scheduler.now() - start);
    });
    // Two tasks due at the same moment must run in the order they were posted, and both before the
    // 60 ms task posted earlier.
    scheduler.after(0, [&] { order.push_back(1); });
    scheduler.after(0, [&] { order.push_back(2); });
    const auto cancelled = scheduler.after(30, [&] { order.push_back(99); });
    scheduler.cancel(cancelled);
    scheduler.cancel(123456);    // unknown ids are ignored
    EXPECT_TRUE(order.empty());  // never inside after()
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 5000));
    // Had the cancelled task run, 99 would have been the third entry and ended the wait above
    // early; this extra time lets the 60 ms task show up as a fourth.
    QTest::qWait(50);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(ranAt.size(), 1u);
    EXPECT_GE(ranAt[0], 60.0);  // never early
}

TEST(QtScheduler, TasksPostedFromAWorkerRunOnTheMainThread) {
    QtScheduler scheduler;
    bool ran = false;
    bool onMain = false;
    std::thread worker([&] {
        scheduler.after(5, [&] {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            ran = true;
        });
        const auto id = scheduler.after(20, [&] { FAIL() << "cancelled task ran"; });
        scheduler.cancel(id);
    });
    // After the join both posts and the cancel have been made, and the main thread has not yet run
    // its event loop.
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 5000));
    EXPECT_TRUE(onMain);
    // Outlasts the 20 ms of the cancelled task, so that it would fail the test here if it still
    // ran.
    QTest::qWait(60);
}

TEST(SystemClock, DateKeysAreYearMonthDay) {
    const SystemClock clock;
    const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    EXPECT_TRUE(form.match(QString::fromStdString(clock.localDateKey())).hasMatch());
    EXPECT_TRUE(form.match(QString::fromStdString(clock.utcDateKey())).hasMatch());
    EXPECT_EQ(clock.localDateKey(), QDate::currentDate().toString(Qt::ISODate).toStdString());
    EXPECT_NEAR(double(clock.epochMs()), double(QDateTime::currentMSecsSinceEpoch()), 1000.0);
}

}  // namespace
}  // namespace hollmar
