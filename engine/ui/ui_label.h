#pragma once
// UILabel: a widget showing text. The text keeps its markup (see ui_text.h);
// `processedText` is the text as laid out (wrapped, clamped), markup kept,
// and `printedSize` its size.
//
// Headless font metrics: every character advances half the font size plus
// the horizontal spacing, and a line is the font size plus the vertical
// spacing tall. Markup takes no room. Text wraps at spaces, and a word
// longer than a line is broken where it overflows.

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ui/ui_widget.h"

namespace engine::ui {

class UILabel : public UIWidget {
public:
    enum class Overflow : int32_t {
        ShrinkContent = 0,  // wrap, then shrink the font until the text fits
        ClampContent = 1,   // wrap and drop the lines that do not fit
        ResizeFreely = 2,   // no wrapping; the widget takes the text's size
        ResizeHeight = 3,   // wrap at the width; the widget takes the text's height
    };
    enum class Alignment : int32_t { Automatic, Left, Center, Right, Justified };
    enum class Effect : int32_t { None, Shadow, Outline, Outline8 };

    UILabel() = default;
    UILabel(const UILabel&) = default;

    // [SECTION] Content.
    const std::string& text() const { return text_; }
    void SetText(std::string text);
    int32_t fontSize() const { return fontSize_; }
    void SetFontSize(int32_t size);
    Overflow overflowMethod() const { return overflow_; }
    void SetOverflowMethod(Overflow overflow);
    // Markup is read as markup (not drawn) when on; shown as text when off.
    bool supportEncoding() const { return supportEncoding_; }
    void SetSupportEncoding(bool on);
    // 0 for no limit.
    int32_t maxLineCount() const { return maxLineCount_; }
    void SetMaxLineCount(int32_t lines);
    int32_t spacingX() const { return spacingX_; }
    int32_t spacingY() const { return spacingY_; }
    void SetSpacing(int32_t x, int32_t y);

    Alignment alignment = Alignment::Automatic;
    Effect effectStyle = Effect::None;

    // [SECTION] Layout results.
    const std::string& processedText() const { return processed_; }
    glm::vec2 printedSize() const { return printed_; }
    // The font size used after shrinking.
    int32_t finalFontSize() const { return finalFontSize_; }
    // Number of lines laid out.
    int32_t lineCount() const { return lines_; }

    // Lays the text out again (done on every change; public for callers that
    // changed something the label cannot see).
    void ProcessText();
    // Takes the size of the text.
    void MakePixelPerfect() override;

    static constexpr float kGlyphAdvance = 0.5f;  // of the font size

protected:
    void OnDimensionsChanged() override;

private:
    std::string text_;
    int32_t fontSize_ = 16;
    Overflow overflow_ = Overflow::ShrinkContent;
    bool supportEncoding_ = true;
    int32_t maxLineCount_ = 0;
    int32_t spacingX_ = 0;
    int32_t spacingY_ = 0;

    std::string processed_;
    glm::vec2 printed_{0.0f};
    int32_t finalFontSize_ = 16;
    int32_t lines_ = 0;
    bool processing_ = false;
};

}  // namespace engine::ui
