/*
 * Checks how HostPort reads a host and port from text and writes them back. One table drives Parse
 * through accepted and refused texts, and a second test checks that ToString puts back the
 * brackets Parse takes off an IPv6 host.
 */
#include "engine/transport/address.h"

#include <gtest/gtest.h>

namespace {

using engine::transport::HostPort;

TEST(HostPort, ParsesHostPortTexts) {
    const struct {
        const char* text;
        bool allowAnyPort;
        std::optional<HostPort> expected;
    } cases[] = {
        {"127.0.0.1:5055", false, HostPort{"127.0.0.1", 5055}},
        {"localhost:1", false, HostPort{"localhost", 1}},
        {"[::1]:65535", false, HostPort{"::1", 65535}},
        {"[fd00::2]:80", false, HostPort{"fd00::2", 80}},
        {"0.0.0.0:0", true, HostPort{"0.0.0.0", 0}},
        {"[::]:0", true, HostPort{"::", 0}},
        {"127.0.0.1:0", false, std::nullopt},
        {"127.0.0.1:65536", false, std::nullopt},
        {"127.0.0.1:", false, std::nullopt},
        {"127.0.0.1", false, std::nullopt},
        {":5055", false, std::nullopt},
        {"127.0.0.1:50x5", false, std::nullopt},
        {"127.0.0.1:+505", false, std::nullopt},
        {"::1:5055", false, std::nullopt},  // IPv6 needs brackets
        {"[::1]5055", false, std::nullopt},
        {"[::1]", false, std::nullopt},
        {"[]:5055", false, std::nullopt},
        {"[host]:5055", false, std::nullopt},  // brackets are for IPv6 only
        {"[::1:5055", false, std::nullopt},
        {"", false, std::nullopt},
    };
    // An expected nullopt means Parse has to refuse the text, so 65535 passes and 65536, one past
    // a 16-bit port, does not.
    for (const auto& c : cases) {
        EXPECT_EQ(HostPort::Parse(c.text, c.allowAnyPort), c.expected) << c.text;
    }
}

TEST(HostPort, ToStringBracketsIpv6Again) {
    EXPECT_EQ((HostPort{"::1", 80}).ToString(), "[::1]:80");
    EXPECT_EQ((HostPort{"10.0.0.1", 80}).ToString(), "10.0.0.1:80");
    EXPECT_EQ(HostPort::Parse("[fd00::2]:9")->ToString(), "[fd00::2]:9");
}

}  // namespace
