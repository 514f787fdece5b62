// A control kind's state per window: a map by window under its own lock. Controls make
// one with *new and never free it, so a window destroyed late in exit still finds it.
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "platform/window.h"

template <typename T>
class ControlState {
public:
    // The window's state, or absent when it has none.
    T get(HWND hwnd, const T& absent = T()) const {
        std::lock_guard<std::mutex> g(lock);
        auto it = states.find(hwnd);
        return it == states.end() ? absent : it->second;
    }
    void put(HWND hwnd, const T& value) {
        std::lock_guard<std::mutex> g(lock);
        states[hwnd] = value;
    }
    // Stores value only for a window that still has a state (not one already destroyed).
    bool update(HWND hwnd, const T& value) {
        std::lock_guard<std::mutex> g(lock);
        auto it = states.find(hwnd);
        if (it == states.end()) return false;
        it->second = value;
        return true;
    }
    // Stores value and gives back what it replaced (absent when there was none).
    T exchange(HWND hwnd, const T& value, const T& absent = T()) {
        std::lock_guard<std::mutex> g(lock);
        auto it = states.find(hwnd);
        T old = it == states.end() ? absent : it->second;
        states[hwnd] = value;
        return old;
    }
    void erase(HWND hwnd) {
        std::lock_guard<std::mutex> g(lock);
        states.erase(hwnd);
    }
    // Removes the window's state and gives it back (absent when there was none).
    T take(HWND hwnd, const T& absent = T()) {
        std::lock_guard<std::mutex> g(lock);
        auto it = states.find(hwnd);
        if (it == states.end()) return absent;
        T old = it->second;
        states.erase(it);
        return old;
    }
    // Runs fn on the window's state (a fresh one when it has none) under the lock, for a
    // change of several fields at once; gives back what fn returns. fn sends no message:
    // the lock is held.
    template <typename F>
    auto with(HWND hwnd, F fn) -> decltype(fn(std::declval<T&>())) {
        std::lock_guard<std::mutex> g(lock);
        return fn(states[hwnd]);
    }
    // Runs fn(hwnd, state) for every window's state, under the lock.
    template <typename F>
    void forEach(F fn) const {
        std::lock_guard<std::mutex> g(lock);
        for (const auto& e : states) fn(e.first, e.second);
    }

private:
    mutable std::mutex lock;
    std::map<HWND, T> states;
};
