// The text of an exception that code under test throws.
#pragma once

#include <functional>
#include <string>

// The what() text of the exception of type E that `action` throws; "<nothing thrown>" when it
// returns normally. An exception of another type passes through.
template <class E> std::string ThrownText(const std::function<void()> &action) {
    try {
        action();
    } catch (const E &error) {
        return error.what();
    }
    return "<nothing thrown>";
}
