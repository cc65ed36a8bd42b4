// Bounded waits for scenarios that hang when the code under test is wrong (a deadlocked pool).
// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

// Long enough for any of these scenarios on a loaded machine under a sanitizer; reached only when
// the scenario hangs.
constexpr auto HANG_LIMIT = std::chrono::seconds(60);

// Starts scenario on a detached thread of its own; the future is ready when it has ended. A
// scenario that hangs stays there while the suite goes on, so it must own everything it touches
// (captures by value, state behind a shared_ptr).
inline std::future<void> start_detached(std::function<void()> scenario) {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread([ended, scenario = std::move(scenario)] {
        scenario();
        ended->set_value();
    }).detach();
    return done;
}

// Runs scenario as start_detached does and waits for it at most `limit`; false when it did not end.
inline bool finishes_within(std::chrono::seconds limit, std::function<void()> scenario) {
    return start_detached(std::move(scenario)).wait_for(limit) == std::future_status::ready;
}
