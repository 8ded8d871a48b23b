/*
 * Fills numbered placeholders of the form {index,width:format} in a text from a list of arguments.
 * FormatComposite scans the text once, copies plain characters and splits each placeholder into
 * its parts; FormatArg::Format then picks the number formatting by the type held, and the padding
 * is applied last. Malformed input throws FormatError, so the caller gets either the whole result
 * or none of it.
 */
#include "game/foundation/composite_format.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace game {
namespace {

// "D5" -> 5, "000" -> 3, "" -> 0 (minimum digits of an integer).
int IntegerDigits(std::string_view format) {
    if (format.empty())
        return 0;
    if (format[0] == 'D' || format[0] == 'd') {
        int digits = 0;
        // A bare "D" asks for no minimum, unlike a bare "F" below, which means two decimals.
        if (format.size() == 1)
            return 0;
        auto [ptr, ec] = std::from_chars(format.data() + 1, format.data() + format.size(), digits);
        if (ec != std::errc() || ptr != format.data() + format.size() || digits > 99)
            throw FormatError("bad format");
        return digits;
    }
    int zeros = 0;
    // Only zeros count towards the minimum: "#00" gives 2. A point is refused here, so "0.0" works
    // for floating values but throws for integers.
    for (char c : format) {
        if (c == '0') {
            ++zeros;
        } else if (c != '#') {
            throw FormatError("bad format");
        }
    }
    return zeros;
}

template <class Int>
std::string FormatInteger(Int value, std::string_view format) {
    const int digits = IntegerDigits(format);
    std::string text = fmt::format("{}", value);
    const bool negative = !text.empty() && text[0] == '-';
    const size_t have = text.size() - (negative ? 1 : 0);
    // The zeros go in after the sign, and the sign is not counted as a digit: -7 with "D3" has one
    // digit, gets two zeros and becomes "-007".
    if (have < static_cast<size_t>(digits))
        text.insert(negative ? 1 : 0, static_cast<size_t>(digits) - have, '0');
    return text;
}

template <class Float>
std::string FormatFloating(Float value, std::string_view format) {
    if (format.empty())
        return fmt::format("{}", value);
    int decimals = 0;
    int minInteger = 0;
    if (format[0] == 'F' || format[0] == 'f') {
        decimals = 2;
        if (format.size() > 1) {
            auto [ptr, ec] =
                std::from_chars(format.data() + 1, format.data() + format.size(), decimals);
            if (ec != std::errc() || ptr != format.data() + format.size() || decimals > 99)
                throw FormatError("bad format");
        }
        // One required integer digit keeps the zero before the point, so 0.5 with "F1" stays "0.5"
        // and is not shortened by the last step.
        minInteger = 1;
    } else {
        bool afterPoint = false;
        // Zeros before the point set the minimum of integer digits, and both signs after it add a
        // decimal: "00.0#" gives minInteger 2 and decimals 2. A second point is an error.
        for (char c : format) {
            if (c == '.') {
                if (afterPoint)
                    throw FormatError("bad format");
                afterPoint = true;
            } else if (c == '0' || c == '#') {
                if (afterPoint) {
                    ++decimals;  // optional digits are shown as fixed ones
                } else if (c == '0') {
                    ++minInteger;
                }
            } else {
                throw FormatError("bad format");
            }
        }
    }
    std::string text = fmt::format("{:.{}f}", static_cast<double>(value), decimals);
    const bool negative = !text.empty() && text[0] == '-';
    const size_t point = text.find('.');
    const size_t integerDigits =
        (point == std::string::npos ? text.size() : point) - (negative ? 1 : 0);
    // For 3.14159 with "00.0" the text is "3.1" with one integer digit, so one zero is added to
    // give "03.1".
    if (integerDigits < static_cast<size_t>(minInteger))
        text.insert(negative ? 1 : 0, static_cast<size_t>(minInteger) - integerDigits, '0');
    // The point test keeps a lone zero: 0.3 with "#" is formatted as "0" and stays that way
    // instead of becoming empty.
    if (minInteger == 0 && integerDigits == 1 && text[negative ? 1 : 0] == '0' &&
        point != std::string::npos)
        text.erase(negative ? 1 : 0, 1);  // "#.00" shows 0.5 as ".50"
    return text;
}

}  // namespace

std::string FormatArg::Format(std::string_view format) const {
    return std::visit(
        [&](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            // bool is itself an integral type, so it has to be tested before the integral branch
            // or it would be formatted as a number.
            if constexpr (std::is_same_v<V, bool>) {
                return v ? "True" : "False";
            } else if constexpr (std::is_same_v<V, std::string>) {
                return v;  // texts ignore their format
            } else if constexpr (std::is_integral_v<V>) {
                return FormatInteger(v, format);
            } else {
                return FormatFloating(v, format);
            }
        },
        value_);
}

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size());
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // Outside a placeholder a closing brace is valid only when doubled, and "}}" yields one
        // "}".
        if (c == '}') {
            if (i + 1 < format.size() && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            throw FormatError("unbalanced '}'");
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // The first closing brace ends the placeholder, so a format part cannot contain one.
        const size_t close = format.find('}', i);
        if (close == std::string_view::npos)
            throw FormatError("unclosed '{'");
        std::string_view item = format.substr(i + 1, close - i - 1);
        i = close + 1;

        std::string_view spec;
        // The format is split off before the width is looked for, so a comma after the colon stays
        // in the format. "{0,6:D3}" gives spec "D3", then width 6, then index 0.
        if (const size_t colon = item.find(':'); colon != std::string_view::npos) {
            spec = item.substr(colon + 1);
            item = item.substr(0, colon);
        }
        int width = 0;
        if (const size_t comma = item.find(','); comma != std::string_view::npos) {
            std::string_view w = item.substr(comma + 1);
            item = item.substr(0, comma);
            // from_chars takes a minus sign but no spaces or plus sign, and the end pointer must
            // reach the end of the part, so "{0,-6}" is accepted while "{0, 6}" throws.
            auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), width);
            if (w.empty() || ec != std::errc() || ptr != w.data() + w.size())
                throw FormatError("bad alignment");
        }
        size_t index = 0;
        // The index is unsigned, so "{-1}" fails to parse, as do "{}" and "{name}".
        auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), index);
        if (item.empty() || ec != std::errc() || ptr != item.data() + item.size())
            throw FormatError("bad placeholder");
        if (index >= args.size())
            throw FormatError("missing argument");

        std::string text = args[index].Format(spec);
        // The width is a minimum and longer text is not cut. A positive one aligns right and a
        // negative one left: 7 with "{0,6:D3}" gets three spaces before "007", and with
        // "{0,-6:D3}" three after it.
        const size_t pad = static_cast<size_t>(std::abs(width));
        if (text.size() < pad) {
            if (width > 0) {
                text.insert(0, pad - text.size(), ' ');
            } else {
                text.append(pad - text.size(), ' ');
            }
        }
        out += text;
    }
    return out;
}

}  // namespace game
