/*
 * Checks how numeric error codes turn into member names, using one parameterized test over a table
 * of codes with and without a member. A code without a member yields no localization term, but its
 * printed name falls back to the number. A separate test pins the underlying types and two numeric
 * values.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>
#include <string_view>

#include "game/foundation/error_info.h"

namespace {

struct TermCase {
    int32_t code;
    std::optional<std::string_view> name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TermCase. A failing case then prints its code instead of raw bytes.
void PrintTo(const TermCase& c, std::ostream* os) {
    *os << c.code;
}

class ErrorInfoTermTest : public ::testing::TestWithParam<TermCase> {};

TEST_P(ErrorInfoTermTest, NameIsTheExactMemberNameOrNothing) {
    const TermCase& c = GetParam();
    EXPECT_EQ(ErrorInfoHelper::GetLocalizationTerm(c.code), c.name);
    // The cast is valid even for codes without a member, because the enum has a fixed 32-bit
    // underlying type.
    EXPECT_EQ(ErrorInfoHelper::GetLocalizationTerm(static_cast<ErrorInfo::CODE>(c.code)), c.name);
    // Printed, a code without a member is its number.
    EXPECT_EQ(ErrorInfoHelper::Name(static_cast<ErrorInfo::CODE>(c.code)),
              c.name ? std::string(*c.name) : std::to_string(c.code));
}

// Names are compared letter by letter, unusual spellings included, so renaming a member breaks its
// case. The values -1 and 5002 lie just outside the named codes 0 and 5001.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorInfoTermTest,
    ::testing::Values(TermCase{5001, "MAP_CANT_BE_FOUND"}, TermCase{1101, "NO_GOOGLE_CONNECTION"},
                      TermCase{359, std::nullopt},  // the gap among the clan codes
                      TermCase{0, "NONE"}, TermCase{50, "SERVER_MAINTENANCE"},
                      TermCase{55, "TRY_AGAIN"}, TermCase{204, "CHEST_UNKOWN_DROP_TYPE"},
                      TermCase{229, "CHEST_ALREADY_BUYED"},
                      TermCase{1110, "GM_QueueNoConnectionToGL"},
                      TermCase{1104, "YOUR_LEVEL_IS_NOT_ENOUGH"},
                      TermCase{1134, "GM_OperationDoesNotPair"}, TermCase{1034, std::nullopt},
                      TermCase{-1, std::nullopt}, TermCase{5002, std::nullopt}));

TEST(ErrorInfoTest, CodesAreSigned32BitAndKeepTheirWireNumbers) {
    // These fail at compile time, before any test runs, if an underlying type changes.
    static_assert(std::is_same_v<std::underlying_type_t<ErrorInfo::CODE>, int32_t>);
    static_assert(std::is_same_v<std::underlying_type_t<ErrorInfo::TYPE>, int32_t>);
    EXPECT_EQ(static_cast<int32_t>(ErrorInfo::CODE::GM_AuthOperationTimeOut), 1132);
    EXPECT_EQ(static_cast<int32_t>(ErrorInfo::TYPE::CLAN_JOIN), 7);
}

}  // namespace
