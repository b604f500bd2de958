// The progress bar: drawn in place only when enabled, redrawn only when the percentage moves, cleared at the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/render/CProgressBar.h"

namespace {

std::string Drawn(bool enabled, std::initializer_list<double> fractions) {
    FILE* stream = std::tmpfile();
    {
        // The bar lives in a scope of its own so that it is finished and destroyed before the
        // stream is read back and closed.
        CProgressBar bar(stream, enabled);
        for (double f : fractions) bar.Update(f);
        bar.Finish();
    }
    std::string text;
    std::rewind(stream);
    // The character is held as an int, since EOF must stay distinct from every byte value.
    for (int c; (c = std::fgetc(stream)) != EOF;) text += static_cast<char>(c);
    std::fclose(stream);
    return text;
}

size_t Count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(CProgressBar, DrawsInPlaceOnlyWhenThePercentageMovesAndClearsItsLine) {
    // Six updates, three drawings: 0.0 and 0.001 both show 0%, 0.5 and 0.504 both 50%, and 2.0 is
    // held at the 100% that 1.0 already drew.
    const std::string text = Drawn(true, {0.0, 0.001, 0.5, 0.504, 1.0, 2.0});
    EXPECT_EQ(Count(text, "\rrendering ["), 3u) << text;
    EXPECT_NE(text.find("]  50%"), std::string::npos);
    EXPECT_NE(text.find("[########################################] 100%"), std::string::npos);
    EXPECT_EQ(text.back(), '\r') << "the line is left blank for what follows";
    EXPECT_EQ(text.find('\n'), std::string::npos);

    // A disabled bar writes nothing at all, not even when it is finished.
    EXPECT_EQ(Drawn(false, {0.0, 0.5, 1.0}), "");
}
