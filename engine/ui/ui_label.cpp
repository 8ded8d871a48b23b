/*
 * Lays text out with fixed-advance metrics. Each setter that changes something calls ProcessText,
 * which wraps the text into lines, applies the overflow mode, joins the lines into processed_ and
 * records the size, line count and final font size. The resize modes then write the result back to
 * the widget's dimensions. Since a change of dimensions itself asks for a layout, processing_
 * guards against re-entry.
 */
#include "engine/ui/ui_label.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/utf8.h"
#include "engine/ui/ui_text.h"

namespace engine::ui {
namespace {

struct Layout {
    std::vector<std::string> lines;
    float width = 0.0f;  // widest line
};

struct Metrics {
    float advance;  // per character, spacing included
    float spacingX;
    bool encoding;

    // Spacing lies between characters, so the last one's is taken off: at size 16 with spacing 2
    // the advance is 10, and 3 characters take 28.
    float Width(size_t characters) const {
        return characters == 0 ? 0.0f : static_cast<float>(characters) * advance - spacingX;
    }
};

// Visible characters of a piece of text (markup skipped when encoding).
size_t Visible(std::string_view s, bool encoding) {
    if (!encoding)
        return utf8::Count(s);
    // An escape counts as one visible character and a markup symbol as none; both are stepped over
    // whole.
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        if (const size_t e = UIText::ParseEscape(s, i)) {
            i += e;
            ++n;
            continue;
        }
        if (const size_t sym = UIText::ParseSymbol(s, i)) {
            i += sym;
            continue;
        }
        i += utf8::SequenceLength(s, i);
        ++n;
    }
    return n;
}

// Splits a word that is wider than the line into pieces that fit.
void BreakWord(std::string_view word, size_t perLine, const Metrics& m,
               std::vector<std::string>& out) {
    std::string piece;
    size_t count = 0;
    for (size_t i = 0; i < word.size();) {
        const size_t escape = m.encoding ? UIText::ParseEscape(word, i) : 0;
        size_t n = m.encoding && escape == 0 ? UIText::ParseSymbol(word, i) : 0;
        const bool symbol = n > 0;
        if (!symbol) {
            n = escape > 0 ? escape : utf8::SequenceLength(word, i);
            // A full piece is closed when the next visible character arrives, not when it fills
            // up, so markup that follows its last character stays with it. With perLine 3,
            // "abcdefg" gives "abc", "def" and "g".
            if (count == perLine && count > 0) {
                out.push_back(std::move(piece));
                piece.clear();
                count = 0;
            }
            ++count;
        }
        piece.append(word.substr(i, n));
        i += n;
    }
    // Pushed even when empty, so the caller can rely on pieces.back().
    out.push_back(std::move(piece));
}

// Greedy word wrap of each paragraph at `maxWidth` (no limit when <= 0).
Layout Wrap(std::string_view text, float maxWidth, const Metrics& m) {
    Layout layout;
    size_t start = 0;
    // Solves n * advance - spacingX <= maxWidth for n. Width 100, size 16 and spacing 2 give 102 /
    // 10, so 10 characters, which take 98. The minimum of 1 puts one character on each line of a
    // very narrow label.
    const size_t perLine =
        maxWidth > 0.0f
            ? std::max<size_t>(1, static_cast<size_t>((maxWidth + m.spacingX) / m.advance))
            : SIZE_MAX;
    while (true) {
        const size_t end = text.find('\n', start);
        const std::string_view para =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        std::string line;
        size_t lineCount = 0;
        size_t pos = 0;
        bool first = true;
        auto flush = [&] {
            layout.width = std::max(layout.width, m.Width(lineCount));
            layout.lines.push_back(std::move(line));
            line.clear();
            lineCount = 0;
        };
        // The <= allows one more, empty word at the end of the paragraph, which keeps a trailing
        // space: "a " becomes the words "a" and "".
        while (pos <= para.size()) {
            size_t space = para.find(' ', pos);
            if (space == std::string_view::npos)
                space = para.size();
            const std::string_view word = para.substr(pos, space - pos);
            const size_t wc = Visible(word, m.encoding);
            // Counts the joining space too. With perLine 5, "ab cde" needs 2 + 1 + 3 = 6, so "cde"
            // starts a new line and the space is dropped.
            const size_t needed = lineCount + (first ? 0 : 1) + wc;
            if (first || needed <= perLine) {
                if (!first)
                    line.push_back(' ');
                line.append(word);
                lineCount = first ? wc : needed;
                first = false;
            } else {
                flush();
                line.append(word);
                lineCount = wc;
            }
            if (lineCount > perLine) {
                // One word wider than the line: break it into pieces.
                std::vector<std::string> pieces;
                BreakWord(line, perLine, m, pieces);
                for (size_t i = 0; i + 1 < pieces.size(); ++i) {
                    line = std::move(pieces[i]);
                    lineCount = Visible(line, m.encoding);
                    flush();
                }
                // The last piece stays open as the current line, so the next word may join it:
                // with perLine 3, "abcdefg h" ends in the line "g h".
                line = std::move(pieces.back());
                lineCount = Visible(line, m.encoding);
            }
            pos = space + 1;
        }
        flush();
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return layout;
}

}  // namespace

void UILabel::SetText(std::string text) {
    if (text == text_)
        return;
    text_ = std::move(text);
    ProcessText();
}

void UILabel::SetFontSize(int32_t size) {
    // Clamped before the comparison, so asking for 300 when the size is already 256 causes no new
    // layout.
    size = std::clamp(size, 0, 256);
    if (size == fontSize_)
        return;
    fontSize_ = size;
    ProcessText();
}

void UILabel::SetOverflowMethod(Overflow overflow) {
    if (overflow == overflow_)
        return;
    overflow_ = overflow;
    ProcessText();
}

void UILabel::SetSupportEncoding(bool on) {
    if (on == supportEncoding_)
        return;
    supportEncoding_ = on;
    ProcessText();
}

void UILabel::SetMaxLineCount(int32_t lines) {
    lines = std::max(0, lines);
    if (lines == maxLineCount_)
        return;
    maxLineCount_ = lines;
    ProcessText();
}

void UILabel::SetSpacing(int32_t x, int32_t y) {
    if (x == spacingX_ && y == spacingY_)
        return;
    spacingX_ = x;
    spacingY_ = y;
    ProcessText();
}

void UILabel::OnDimensionsChanged() {
    if (!processing_)
        ProcessText();
}

void UILabel::ProcessText() {
    if (processing_)
        return;
    processing_ = true;
    const bool wraps = overflow_ != Overflow::ResizeFreely;
    // A width of 0 tells Wrap not to limit the line, so ResizeFreely breaks at newlines alone.
    const float maxWidth = wraps ? static_cast<float>(width()) : 0.0f;
    const float maxHeight = static_cast<float>(height());

    auto layoutAt = [&](int32_t size) {
        const Metrics m{static_cast<float>(size) * kGlyphAdvance + static_cast<float>(spacingX_),
                        static_cast<float>(spacingX_), supportEncoding_};
        Layout l = Wrap(text_, maxWidth, m);
        // Cut inside layoutAt, so the shrink loop measures the height of the lines that are kept.
        if (maxLineCount_ > 0 && l.lines.size() > static_cast<size_t>(maxLineCount_))
            l.lines.resize(static_cast<size_t>(maxLineCount_));
        return l;
    };
    // Line spacing is added between lines, not after the last: 3 lines of size 16 with spacing 4
    // are 48 + 8 = 56 tall.
    auto heightOf = [&](int32_t size, size_t lines) {
        return lines == 0 ? 0.0f
                          : static_cast<float>(lines) * static_cast<float>(size) +
                                static_cast<float>(lines - 1) * static_cast<float>(spacingY_);
    };

    int32_t size = fontSize_;
    Layout layout = layoutAt(size);
    if (overflow_ == Overflow::ShrinkContent) {
        // Wraps again at each size, because smaller characters may need fewer lines. Three lines
        // at size 16 are 48 tall; in a height of 32, size 11 gives 33 and size 10 gives 30, if
        // they still wrap to three. Stops at size 1 even when the text is still too tall.
        while (size > 1 && heightOf(size, layout.lines.size()) > maxHeight)
            layout = layoutAt(--size);
    } else if (overflow_ == Overflow::ClampContent) {
        // Drops lines from the end, and may leave none when the box is shorter than one line.
        while (!layout.lines.empty() && heightOf(size, layout.lines.size()) > maxHeight)
            layout.lines.pop_back();
    }

    processed_.clear();
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        if (i)
            processed_.push_back('\n');
        processed_ += layout.lines[i];
    }
    finalFontSize_ = size;
    lines_ = static_cast<int32_t>(layout.lines.size());
    // Wrap returns one empty line for empty text, so the printed size is forced to zero here
    // instead of one line's height.
    const bool empty = text_.empty();
    printed_ = {empty ? 0.0f : layout.width, empty ? 0.0f : heightOf(size, layout.lines.size())};

    // Runs while processing_ is still set, so a size change reported from here does not start
    // another layout. Rounding up keeps the box from being smaller than the text.
    if (overflow_ == Overflow::ResizeFreely)
        SetDimensions(static_cast<int32_t>(std::ceil(printed_.x)),
                      static_cast<int32_t>(std::ceil(printed_.y)));
    else if (overflow_ == Overflow::ResizeHeight)
        SetHeight(static_cast<int32_t>(std::ceil(printed_.y)));
    processing_ = false;
}

void UILabel::MakePixelPerfect() {
    UIWidget::MakePixelPerfect();
    // ProcessText already sizes the widget in these modes.
    if (overflow_ == Overflow::ResizeFreely || overflow_ == Overflow::ResizeHeight)
        return;
    SetDimensions(static_cast<int32_t>(std::ceil(printed_.x)),
                  static_cast<int32_t>(std::ceil(printed_.y)));
}

}  // namespace engine::ui
