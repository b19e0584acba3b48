// SPDX-License-Identifier: MIT
// The support main isolates each test process: its own folders and network.
#include <cstdlib>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_support.h"

namespace {

TEST(TestIsolation, OwnFoldersAndOwnNetworkWithLoopbackUp) {
    const std::string& temp = testsupport::TempDirectory();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp + "/config", std::getenv("XDG_CONFIG_HOME"));
    EXPECT_EQ(temp + "/runtime", std::getenv("XDG_RUNTIME_DIR"));
    if (!testsupport::HasOwnNetworkNamespace())
        GTEST_SKIP() << "no network namespace of its own here";
    // A fresh namespace holds the loopback interface alone, and it is up.
    struct if_nameindex* names = if_nameindex();
    ASSERT_TRUE(names);
    std::vector<std::string> found;
    for (struct if_nameindex* n = names; n->if_index; ++n)
        found.push_back(n->if_name);
    if_freenameindex(names);
    EXPECT_EQ(std::vector<std::string>{"lo"}, found);

    // Loopback carries traffic: a connection to a listener on 127.0.0.1 is accepted.
    int server = socket(AF_INET, SOCK_STREAM, 0), client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(0, bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(server, 1));
    ASSERT_EQ(0, getsockname(server, reinterpret_cast<sockaddr*>(&address), &length));
    EXPECT_EQ(0, connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    close(client);
    close(server);
}

} // namespace
