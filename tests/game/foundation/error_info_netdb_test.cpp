// A file that sees <netdb.h> first, as socket and libcurl code does: the
// error codes header must still compile and keep TRY_AGAIN as its member.
#include <netdb.h>

#include <gtest/gtest.h>

#include "game/foundation/error_info.h"

TEST(ErrorInfoNetdbTest, TryAgainSurvivesTheSystemMacro) {
    EXPECT_EQ(static_cast<int32_t>(ErrorInfo::CODE::TRY_AGAIN), 55);
    EXPECT_EQ(ErrorInfoHelper::GetLocalizationTerm(ErrorInfo::CODE::TRY_AGAIN), "TRY_AGAIN");
}
