// What a text drawn with the ellipsis option must be when it was too wide
// for its box: a start of the original, cut between UTF-8 characters, of at
// least minHead bytes, followed by "…". The tests of the controls that use
// the option check their texts with it; the option's own tests go further.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testtext {

inline const std::string kEllipsis = "\xE2\x80\xA6";

inline ::testing::AssertionResult ShortenedFrom(const std::string& original, const std::string& drawn,
                                                size_t minHead = 1) {
    if (drawn.size() < kEllipsis.size() + minHead ||
        drawn.compare(drawn.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) != 0)
        return ::testing::AssertionFailure()
               << '"' << drawn << "\" is no start of at least " << minHead << " bytes followed by an ellipsis";
    const size_t head = drawn.size() - kEllipsis.size();
    if (original.compare(0, head, drawn, 0, head) != 0)
        return ::testing::AssertionFailure() << '"' << drawn << "\" does not start \"" << original << '"';
    if (head < original.size() && (static_cast<unsigned char>(original[head]) & 0xC0) == 0x80)
        return ::testing::AssertionFailure() << '"' << drawn << "\" cuts a character of \"" << original << '"';
    return ::testing::AssertionSuccess();
}

} // namespace testtext
