// The main of the transfer tests: a private network, then every test.
#include <cstdio>
#include <gtest/gtest.h>

#include "tests/transfer/netns.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::string why;
    if (!EnterPrivateNetwork(&why))
        std::fprintf(stderr, "%s\n", why.c_str());
    return RUN_ALL_TESTS();
}
