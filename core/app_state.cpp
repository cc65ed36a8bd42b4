// The one AppState record, its reset and the viewer's worker pool.
// SPDX-License-Identifier: MIT
#include "core/app_state.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/worker_pool.h"

AppState app;

namespace {

// The default thread count, with a word on stderr when VEXILANT_THREADS is set but not usable.
int32_t viewer_thread_count() {
    std::string warning;
    const int32_t threads = default_thread_count(&warning);
    if (!warning.empty()) std::fprintf(stderr, "vexilant: warning: %s\n", warning.c_str());
    return threads;
}

}  // namespace

WorkerPool* viewer_workers() {
    static WorkerPool pool(viewer_thread_count());
    return &pool;
}

void release_app_buffers() {
    app.release();
    // The cell picture's header and rows (display/cell_image.h makes them).
    std::free(app.image_info);
    app.image_info = nullptr;
    std::free(app.image_bits);
    app.image_bits = nullptr;
}

void reset_app_state() {
    release_app_buffers();
    app = AppState{};
}
