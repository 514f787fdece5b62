// A control kind's state per window: a map by window under its own lock. Controls make
// one with *new and never free it, so a window destroyed late in exit still finds it.
#pragma once

#include <map>
#include <mutex>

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

private:
    mutable std::mutex lock;
    std::map<HWND, T> states;
};
