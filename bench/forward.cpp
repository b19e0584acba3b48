// SPDX-License-Identifier: MIT
// A link with delay and loss in user space, for scripts/run-bench where the
// kernel has no queueing discipline that delays or drops.
//
//   bench_forward DEV_A DEV_B DELAY_US LOSS_PERMILLE
//
// Makes two TAP devices (Ethernet frames: the system then builds each
// arriving packet in a page of its own, as a network card's driver does, so
// that splice can take it without a copy) in the namespace it starts in and
// moves every frame from one to the other: each direction
// held back DELAY_US microseconds, and LOSS_PERMILLE of every thousand
// frames from A to B dropped (a fixed sequence, so rounds see the same
// losses). The script moves each device into the namespace of its end and
// puts the rate on A's way out (tbf). Prints "ready" once both devices are
// there, and forwards until it is ended or a device goes away.
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int OpenTun(const char* name) {
    int fd = open("/dev/net/tun", O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    ifreq request{};
    request.ifr_flags = IFF_TAP | IFF_NO_PI;
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(fd, TUNSETIFF, &request) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

struct Packet {
    Clock::time_point due;
    std::vector<char> bytes;
};

// One direction: packets read from one device wait their delay, then go to
// the other; some are dropped on the way.
struct Way {
    int from, to;
    unsigned lossPermille;
    std::deque<Packet> held;
    std::vector<std::vector<char>> spare; // buffers to reuse
    uint32_t random = 2463534242u;

    bool Dropped() {
        if (lossPermille == 0)
            return false;
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random % 1000 < lossPermille;
    }

    // Reads every packet waiting on the device; false once the device is
    // gone (its namespace ended).
    bool Take(Clock::duration delay) {
        for (;;) {
            std::vector<char> buffer;
            if (!spare.empty()) {
                buffer = std::move(spare.back());
                spare.pop_back();
            }
            buffer.resize(65536);
            ssize_t n = read(from, buffer.data(), buffer.size());
            if (n <= 0) {
                spare.push_back(std::move(buffer));
                return n < 0 && (errno == EAGAIN || errno == EINTR);
            }
            if (Dropped()) {
                spare.push_back(std::move(buffer));
                continue;
            }
            buffer.resize((size_t)n);
            held.push_back({Clock::now() + delay, std::move(buffer)});
        }
    }

    // Sends the packets whose time has come; the time of the next, if any.
    bool Release(Clock::time_point now, Clock::time_point* next) {
        while (!held.empty() && held.front().due <= now) {
            // A full device queue on the far side drops, as a link would.
            ssize_t n = write(to, held.front().bytes.data(), held.front().bytes.size());
            (void)n;
            spare.push_back(std::move(held.front().bytes));
            held.pop_front();
        }
        if (held.empty())
            return false;
        *next = held.front().due;
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_forward DEV_A DEV_B DELAY_US LOSS_PERMILLE\n");
        return 2;
    }
    const int a = OpenTun(argv[1]), b = OpenTun(argv[2]);
    if (a < 0 || b < 0) {
        std::fprintf(stderr, "bench_forward: cannot make the devices: %s\n", std::strerror(errno));
        return 1;
    }
    const auto delay = std::chrono::microseconds(std::atol(argv[3]));
    Way ways[2] = {{a, b, (unsigned)std::atoi(argv[4]), {}, {}}, {b, a, 0, {}, {}}};
    std::printf("ready\n");
    std::fflush(stdout);
    pollfd watched[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        Clock::time_point now = Clock::now(), next = now + std::chrono::seconds(1), due;
        for (Way& way : ways)
            if (way.Release(now, &due) && due < next)
                next = due;
        auto wait = std::chrono::duration_cast<std::chrono::microseconds>(next - Clock::now());
        // poll counts milliseconds: a shorter wait spins, as a delay below
        // one millisecond needs.
        int ms = wait.count() <= 0 ? 0 : (int)(wait.count() / 1000);
        if (poll(watched, 2, ms) < 0 && errno != EINTR)
            return 1;
        for (int i = 0; i < 2; ++i) {
            if (watched[i].revents & (POLLERR | POLLHUP | POLLNVAL))
                return 0;
            if ((watched[i].revents & POLLIN) && !ways[i].Take(delay))
                return 0;
        }
    }
}
