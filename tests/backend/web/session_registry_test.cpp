/*
 * Checks that a key is accepted just for the user it was opened for, until it is replaced, closed
 * or cleared.
 */
#include "backend/web/session_registry.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionRegistryTest, ChecksTheExactPairOfAnOpenSession) {
    backend::SessionRegistry sessions;
    EXPECT_FALSE(sessions.Check(1, "k"));
    sessions.Open(1, "key-one");
    sessions.Open(2, "key-two");
    EXPECT_TRUE(sessions.Check(1, "key-one"));
    EXPECT_TRUE(sessions.Check(2, "key-two"));
    // Another user's key, a prefix, a trailing space, a change of case and an empty text must all
    // miss.
    for (const char* wrong : {"key-two", "key-on", "key-one ", "KEY-ONE", ""}) {
        EXPECT_FALSE(sessions.Check(1, wrong)) << wrong;
    }
    sessions.Open(1, "renewed");
    EXPECT_FALSE(sessions.Check(1, "key-one"));
    EXPECT_TRUE(sessions.Check(1, "renewed"));
    sessions.Close(1);
    EXPECT_FALSE(sessions.Check(1, "renewed"));
    // User 2 alone remains: renewing user 1 replaced its entry.
    EXPECT_EQ(sessions.Count(), 1u);
    sessions.Clear();
    EXPECT_FALSE(sessions.Check(2, "key-two"));
}

TEST(SessionRegistryTest, AnEmptyKeyNeverOpensASession) {
    backend::SessionRegistry sessions;
    sessions.Open(5, "");
    EXPECT_FALSE(sessions.Check(5, ""));
}

}  // namespace
