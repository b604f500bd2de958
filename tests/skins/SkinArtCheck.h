// The art a skin's rows name: every strip they register is drawn by the art generator, with the
// frames the rows cut it into.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "tools/gen/art/CArtManifest.h"
#include "ui/framework/CViewRows.h"

namespace skintest {

// Checks each "image" row of the parsed rows against the installed art manifest and returns
// how many there were.
inline int CheckStripsInArtManifest(const std::vector<SViewRow>& rows) {
    CArtManifest manifest;
    std::string error;
    EXPECT_TRUE(manifest.Load(testpaths::TestsSourceDir() + "/../tools/gen/art/manifest.txt", error)) << error;
    // A skin registers a strip its palette names as well under that name again: one strip a name.
    std::set<std::string> strips;
    for (const SViewRow& row : rows) {
        if (row.word != "image") continue;
        if (!row.positional.empty()) strips.insert(row.positional[0]);
        if (row.positional.size() != 3u) {
            ADD_FAILURE() << row.where() << ": an image row is a name, a file and a frame count";
            continue;
        }
        const std::string stem = row.positional[1].substr(0, row.positional[1].size() - 4);
        const SArtStrip* found = nullptr;
        for (const SArtStrip& strip : manifest.Strips()) {
            if (strip.name == stem) found = &strip;
        }
        if (found == nullptr) {
            ADD_FAILURE() << stem << " is not in the art manifest";
            continue;
        }
        EXPECT_EQ(std::to_string(found->frames), row.positional[2]) << stem;
    }
    return static_cast<int>(strips.size());
}

}  // namespace skintest
