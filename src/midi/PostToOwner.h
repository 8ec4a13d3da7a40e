#pragma once

#include <functional>

// Runs a task later on the thread that owns a component (the window's): the front-end's queued
// call. Called from any thread; once the owner has gone, the task is dropped.
using PostToOwner = std::function<void(std::function<void()>)>;
