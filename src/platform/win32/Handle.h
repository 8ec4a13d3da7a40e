#pragma once

#include <utility>
#include <windows.h>

// A kernel object's handle, closed with its owner; invalid when the open failed (the system
// returns INVALID_HANDLE_VALUE for files, null for most other objects).
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle)
        : handle_(handle == nullptr ? INVALID_HANDLE_VALUE : handle) {}
    ~Handle() { (void)close(); }
    Handle(Handle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            (void)close();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now; false with the last error set when the system reports a failure of the close.
    bool close() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
