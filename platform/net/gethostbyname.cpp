// Host name lookup with the answer kept per thread.
#include <cstring>
#include <string>

#include "platform/net/sys_net.h"
#include "platform/net/winsock.h"
#include "platform/net/wsa_error.h"

namespace {

constexpr int kMaxAddresses = 16;

struct HostAnswer {
    hostent entry;
    std::string name;
    char* aliases[1];
    uint32_t addresses[kMaxAddresses];
    char* addressList[kMaxAddresses + 1];
};

thread_local HostAnswer t_answer;

} // namespace

hostent* gethostbyname(const char* name) {
    if (!name) {
        WsaSetError(WSAEFAULT);
        return nullptr;
    }
    HostAnswer& a = t_answer;
    int error = 0;
    int count = sysnet::Resolve(name, a.addresses, kMaxAddresses, &error);
    if (count <= 0) {
        WsaSetError(error);
        return nullptr;
    }
    try {
        a.name = name;
    } catch (...) {
        WsaSetError(WSAENOBUFS);
        return nullptr;
    }
    a.aliases[0] = nullptr;
    for (int i = 0; i < count; ++i)
        a.addressList[i] = reinterpret_cast<char*>(&a.addresses[i]);
    a.addressList[count] = nullptr;
    a.entry.h_name = a.name.data();
    a.entry.h_aliases = a.aliases;
    a.entry.h_addrtype = AF_INET;
    a.entry.h_length = 4;
    a.entry.h_addr_list = a.addressList;
    return &a.entry;
}
