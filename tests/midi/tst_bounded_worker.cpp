#include "midi/BoundedWorker.h"

#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A door that tasks wait at until the test opens it.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitForWaiter() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return waiting_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

} // namespace

class TestBoundedWorker : public QObject {
    Q_OBJECT

private slots:
    void runsTasksInOrderOnOneOtherThread() {
        BoundedWorker worker(2s);
        auto order = std::make_shared<std::vector<int>>();
        auto threads = std::make_shared<std::vector<std::thread::id>>();
        for (int i = 0; i < 5; ++i)
            worker.post([=] {
                order->push_back(i);
                threads->push_back(std::this_thread::get_id());
            });
        QVERIFY(worker.run([=] { order->push_back(5); }));
        QCOMPARE(*order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
        QVERIFY(threads->front() != std::this_thread::get_id());
        QCOMPARE(std::count(threads->begin(), threads->end(), threads->front()), 5);
    }

    // A service that does not answer: the caller gets its thread back, a call queued behind the
    // frozen one never runs late, and once the service answers, calls work again.
    void frozenCallGivesUpAndRecovers() {
        BoundedWorker worker(100ms);
        auto gate = std::make_shared<Gate>();
        auto ran = std::make_shared<std::atomic<int>>(0);
        QVERIFY(!worker.run([=] {
            gate->wait();
            ++*ran;
        }));
        QVERIFY(worker.stuck());
        QVERIFY(!worker.run([=] { *ran += 100; })); // refused at once, never run
        gate->open();
        QTRY_VERIFY(!worker.stuck());
        QVERIFY(worker.run([=] { *ran += 10; }));
        QCOMPARE(ran->load(), 11);
    }

    // A later action waits again for a worker that is still busy, and gets its turn when the
    // frozen call ends within its limit.
    void laterCallWaitsAgain() {
        BoundedWorker worker(2s);
        auto gate = std::make_shared<Gate>();
        QVERIFY(!worker.run([=] { gate->wait(); }));
        QVERIFY(!worker.run([] {})); // the same action: at once
        std::this_thread::sleep_for(1100ms);
        std::thread service([gate] {
            std::this_thread::sleep_for(100ms);
            gate->open();
        });
        auto ran = std::make_shared<std::atomic<bool>>(false);
        QVERIFY(worker.run([=] { *ran = true; }));
        service.join();
        QVERIFY(ran->load());
    }

    // A call still queued when its caller gives up never starts.
    void abandonedQueuedCallNeverRuns() {
        BoundedWorker worker(100ms);
        auto gate = std::make_shared<Gate>();
        auto ran = std::make_shared<std::atomic<bool>>(false);
        worker.post([=] { gate->wait(); }); // no caller waits for this one
        QVERIFY(gate->waitForWaiter());
        QVERIFY(!worker.run([=] { *ran = true; }));
        gate->open();
        QTRY_VERIFY(!worker.stuck());
        QVERIFY(worker.run([] {}));
        QVERIFY(!ran->load());
    }

    void idleTaskRunsAfterWork() {
        BoundedWorker worker(2s);
        auto idle = std::make_shared<std::atomic<int>>(0);
        worker.whenIdle([=] { ++*idle; });
        QTRY_VERIFY(idle->load() >= 1);
        const int before = idle->load();
        QVERIFY(worker.run([] {}));
        QTRY_VERIFY(idle->load() > before);
    }

    // Ending the program with a frozen service must not hang; the worker's state outlives it.
    void destructionLeavesAFrozenCallBehind() {
        auto gate = std::make_shared<Gate>();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        {
            BoundedWorker worker(100ms);
            QVERIFY(!worker.run([=] {
                gate->wait();
                *finished = true;
            }));
        }
        QVERIFY(!finished->load());
        gate->open();
        QTRY_VERIFY(finished->load());
    }

    // Work queued before the end still runs (closing ports, letting the last message leave).
    void destructionRunsQueuedWork() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        {
            BoundedWorker worker(2s);
            worker.post([=] {
                std::this_thread::sleep_for(20ms);
                *done = true;
            });
        }
        QVERIFY(done->load());
    }
};

QTEST_GUILESS_MAIN(TestBoundedWorker)
#include "tst_bounded_worker.moc"
