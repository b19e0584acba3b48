// SPDX-License-Identifier: MIT
#include "tests/support/bus_config.h"

// Joins a fixed head, the two elements that vary and a fixed policy into one XML text; both
// arguments go in unescaped, so they must hold no markup characters such as & or <.
std::string OpenBusConfiguration(const std::string& type, const std::string& listen) {
    const std::string head =
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
)";
    const std::string policy = R"(  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    return head + "  <type>" + type + "</type>\n  <listen>" + listen + "</listen>\n" + policy;
}
