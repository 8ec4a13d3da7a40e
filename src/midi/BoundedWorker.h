#pragma once

#include <chrono>
#include <functional>
#include <memory>

// One thread that runs the calls given to it, in the order asked (the MIDI layer makes every call
// into the MIDI service on one). A caller waits for its call at most a fixed limit, so a frozen
// service (a stopped server, a socket nobody reads) never holds the caller's thread longer than
// that. A call that has not started when its caller gives up never starts; one that has started
// runs to its end on the worker. For a second after a caller gave up, further calls fail at once
// while that call still runs (the rest of the same action would only wait in vain); a later call
// waits again, and runs if the worker gets free within its limit.
class BoundedWorker {
public:
    using Task = std::function<void()>;

    explicit BoundedWorker(std::chrono::milliseconds limit);
    // Runs the tasks still queued, then ends the thread. A task that does not end within the limit
    // is left running on its own: the worker's state lives until it ends.
    ~BoundedWorker();
    BoundedWorker(const BoundedWorker&) = delete;
    BoundedWorker& operator=(const BoundedWorker&) = delete;

    // Runs task on the worker and waits for it to end, at most the limit. False when it did not end
    // in time (it may still be running) or could not start. The task must hold what it uses by
    // value or by shared ownership: it may outlive this call.
    [[nodiscard]] bool run(Task task);

    // Queues task without waiting for it.
    void post(Task task);

    // Runs once the worker has had nothing to do for a quarter of a second after a burst of
    // calls; replaces any earlier one. Used for slow work that no caller waits for.
    void whenIdle(Task task);

    // A task is still running although its caller gave up on it.
    bool stuck() const;

    std::chrono::milliseconds limit() const { return limit_; }

private:
    struct State;
    std::chrono::milliseconds limit_;
    std::shared_ptr<State> state_;
};
