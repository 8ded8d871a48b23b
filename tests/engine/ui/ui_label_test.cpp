// Label layout under the headless font metrics (a character is half the
// font size wide, a line the font size tall).

#include "engine/ui/ui_label.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/core/utf8.h"
#include "engine/ui/ui_test_driver.h"
#include "engine/ui/ui_text.h"
#include "tests/engine/ui/ui_canvas.h"
#include "tests/support/fresh_engine.h"

namespace {

using engine::ui::UILabel;
using engine::ui::UIText;
using engine::ui::UITools;

// Sets text on labels and checks how it is wrapped, sized and stripped of markup. The layout tests
// rely on fixed character metrics, so every expected size can be worked out by counting
// characters. The remaining tests call the markup helpers directly, then show through a label that
// escaped text reaches the screen as it was written.
class UILabelTest : public ::testing::Test {
protected:
    test::FreshEngine fresh;
    engine::ManualClock clock;
    engine::Runtime runtime{&clock};
    test::UICanvas ui;
    engine::ui::UITestDriver driver{&runtime};
};

struct LayoutCase {
    const char* name;
    UILabel::Overflow overflow;
    const char* text;
    int width, height;  // before layout
    const char* processed;
    // Only the shrinking mode changes this; the other cases keep the font size of 20 they were
    // given.
    int finalSize;
    // Resizing freely replaces both sides, resizing the height keeps the width, and clamping and
    // shrinking leave the box as it was.
    glm::ivec2 size;  // after layout
};

// In the clamp case 45 pixels hold two whole lines of 20, so "three" and "four" are dropped. In
// the shrink case size 16 makes a character 8 wide: "three four" fills exactly 80 and two lines
// take 32 of 40. At 17 that line would need 85, a third line would follow, and 51 would no longer
// fit.
TEST_F(UILabelTest, OverflowDecidesWrappingAndSize) {
    using O = UILabel::Overflow;
    // Font size 20: 10 pixels per character, 20 per line.
    const LayoutCase cases[] = {
        {"resize freely: one line, widget fits",
         O::ResizeFreely,
         "Play now",
         10,
         10,
         "Play now",
         20,
         {80, 20}},
        {"resize height: wraps at the width",
         O::ResizeHeight,
         "Play the game now",
         100,
         10,
         "Play the\ngame now",
         20,
         {100, 40}},
        {"long word broken",
         O::ResizeHeight,
         "abcdefghijkl",
         50,
         10,
         "abcde\nfghij\nkl",
         20,
         {50, 60}},
        {"clamp drops lines",
         O::ClampContent,
         "one two three four",
         60,
         45,
         "one\ntwo",
         20,
         {60, 45}},
        {"shrink until it fits",
         O::ShrinkContent,
         "one two three four",
         80,
         40,
         "one two\nthree four",
         16,
         {80, 40}},
        {"markup takes no room",
         O::ResizeFreely,
         "[FF0000FF]Red[-] [b]x[/b]",
         10,
         10,
         "[FF0000FF]Red[-] [b]x[/b]",
         20,
         {50, 20}},
        {"an escaped bracket is one character",
         O::ResizeFreely,
         "[[]b]x",
         10,
         10,
         "[[]b]x",
         20,
         {40, 20}},
        {"a word of escapes breaks between them",
         O::ResizeHeight,
         "[[][[][[]",
         20,
         10,
         "[[][[]\n[[]",
         20,
         {20, 40}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* label = UITools::AddWidget<UILabel>(ui.panelObject, "Label");
        label->SetFontSize(20);
        label->SetDimensions(c.width, c.height);
        label->SetOverflowMethod(c.overflow);
        label->SetText(c.text);
        // The text that was set must come back unchanged; line breaks go into the processed text
        // only.
        EXPECT_EQ(label->text(), c.text);
        EXPECT_EQ(label->processedText(), c.processed);
        EXPECT_EQ(label->finalFontSize(), c.finalSize);
        EXPECT_EQ(glm::ivec2(label->width(), label->height()), c.size);
        engine::DestroyImmediate(label->gameObject());
    }
}

TEST_F(UILabelTest, NarrowingAWrappedLabelWrapsItAgain) {
    auto* label = UITools::AddWidget<UILabel>(ui.panelObject, "Label");
    label->SetFontSize(20);
    label->SetOverflowMethod(UILabel::Overflow::ResizeHeight);
    // The 16 characters need 160 pixels, so they fit on one line at first.
    label->SetWidth(200);
    label->SetText("alpha beta gamma");
    EXPECT_EQ(label->lineCount(), 1);
    // Six characters fit in 60 pixels, so each word gets its own line and the height becomes 3 *
    // 20. Changing the width alone has to discard the earlier wrapping.
    label->SetWidth(60);
    EXPECT_EQ(label->processedText(), "alpha\nbeta\ngamma");
    EXPECT_EQ(label->height(), 60);
}

TEST_F(UILabelTest, MarkupHelpers) {
    // Known symbols disappear, while a bracketed word that is no symbol stays as text.
    EXPECT_EQ(UIText::StripSymbols("[FFCC00]Gold[-]: [b]12[/b] [url=x]link[/url] [notmarkup]"),
              "Gold: 12 link [notmarkup]");
    // 0.8 * 255 is 204, which is CC in hex.
    EXPECT_EQ(UIText::EncodeColor({1.0f, 0.8f, 0.0f, 1.0f}), "FFCC00FF");
    glm::vec4 c;
    ASSERT_TRUE(UIText::ParseColor("FF000080", c));
    // Hex 80 is 128, and 128 / 255 is about 0.502, hence the tolerance.
    EXPECT_NEAR(c.a, 0.5f, 0.01f);
    EXPECT_FALSE(UIText::ParseColor("GG0000", c));
    EXPECT_EQ(engine::utf8::Utf16Length("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);  // a, e-acute, a pair
}

TEST_F(UILabelTest, EscapedTextShowsAsWritten) {
    const std::string cases[] = {
        "[FF0000]Admin[-]", "[b]x[/b] [url=a]b[/url]", "[[]", "[", "a[]b", "plain"};
    for (const std::string& written : cases) {
        const std::string escaped = UIText::EscapeSymbols(written);
        EXPECT_EQ(UIText::StripSymbols(escaped), written) << written;
        // No symbol is read anywhere in the escaped text.
        for (size_t i = 0; i < escaped.size(); ++i) {
            // Positions where an escape begins are left out; at every other byte, including those
            // inside an escape, no symbol may be found.
            if (UIText::ParseEscape(escaped, i) == 0) {
                EXPECT_EQ(UIText::ParseSymbol(escaped, i), 0u) << written << " at " << i;
            }
        }
    }
    auto* label = UITools::AddWidget<UILabel>(ui.panelObject, "Label");
    label->SetText("[FF0000]Admin[-]");
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(*label), "Admin");
    label->SetText(UIText::EscapeSymbols("[FF0000]Admin[-]"));
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(*label), "[FF0000]Admin[-]");
    // The label still holds the escaped text, in which each "[" is written "[[]". With markup
    // reading off, the escapes themselves are shown.
    label->SetSupportEncoding(false);
    EXPECT_EQ(engine::ui::UITestDriver::ShownText(*label), "[[]FF0000]Admin[[]-]");
}

}  // namespace
