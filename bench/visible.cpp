// SPDX-License-Identifier: MIT
// Start to a visible window, for scripts/run-bench.
//
//   bench_visible COMMAND...  starts COMMAND and waits until it maps a
//                             top-level window on the display ($DISPLAY)
//                             and that window has been exposed: the
//                             moment a person would see it. Prints the
//                             seconds from the start and COMMAND's process
//                             id, and leaves it running.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_visible COMMAND...\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "bench_visible: no display\n");
        return 1;
    }
    // Top-level windows are children of the root: their maps are reported
    // to whoever listens for the root's structure changes.
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &rootEvents);
    xcb_flush(x);

    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        // The caller reads this program's answer to its end: the command,
        // left running, must not hold that open.
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    if (child < 0)
        return 1;
    xcb_window_t mapped = XCB_NONE;
    for (xcb_generic_event_t* e; (e = xcb_wait_for_event(x));) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
            if (!map->override_redirect && mapped == XCB_NONE) {
                // Its exposure comes once the window is on the screen.
                mapped = map->window;
                const uint32_t events = XCB_EVENT_MASK_EXPOSURE;
                xcb_change_window_attributes(x, mapped, XCB_CW_EVENT_MASK, &events);
                xcb_clear_area(x, 1, mapped, 0, 0, 0, 0);
                xcb_flush(x);
            }
        } else if (type == XCB_EXPOSE &&
                   reinterpret_cast<xcb_expose_event_t*>(e)->window == mapped) {
            std::free(e);
            break;
        }
        std::free(e);
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.4f %d\n", seconds, (int)child);
    xcb_disconnect(x);
    return mapped == XCB_NONE ? 1 : 0;
}
