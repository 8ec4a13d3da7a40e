#pragma once

#include "midi/MidiOutput.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// The owner thread's queue of posted tasks, in place of a toolkit's event queue: any thread posts,
// and the tasks run only when the owner thread drains the queue. Tasks posted once the queue has
// gone are dropped.
class PostQueue {
public:
    // Posts to this queue; callable from any thread.
    PostToOwner poster() const {
        return [state = std::weak_ptr<State>(state_)](std::function<void()> task) {
            if (const std::shared_ptr<State> queue = state.lock()) {
                const std::lock_guard lock(queue->mutex);
                queue->tasks.push_back(std::move(task));
            }
        };
    }

    // Runs the tasks posted so far, and those they post, on the calling thread, in the order
    // posted; returns how many ran.
    int drain() {
        int ran = 0;
        for (;;) {
            std::function<void()> task;
            {
                const std::lock_guard lock(state_->mutex);
                if (state_->tasks.empty())
                    return ran;
                task = std::move(state_->tasks.front());
                state_->tasks.pop_front();
            }
            task();
            ++ran;
        }
    }

    std::size_t waiting() const {
        const std::lock_guard lock(state_->mutex);
        return state_->tasks.size();
    }

private:
    struct State {
        std::mutex mutex;
        std::deque<std::function<void()>> tasks;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
