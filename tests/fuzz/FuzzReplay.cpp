// Feeds files to one fuzz target's entry point, as libFuzzer feeds a corpus, without libFuzzer:
//   mirovel_fuzz_replay NAME PATH...
// A path that is a folder gives its regular files in name order. A seed that fails the target's
// checks ends the program as it would end the fuzzer; a run without a seed fails too, so that a
// corpus that went missing is noticed.
#include "tests/fuzz/FuzzReplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s NAME PATH...\n", argv[0]);
        return 2;
    }
    const SFuzzEntry* entry = nullptr;
    for (size_t i = 0; i < kNumberOfFuzzEntries; ++i)
        if (std::strcmp(kFuzzEntries[i].name, argv[1]) == 0) entry = &kFuzzEntries[i];
    if (entry == nullptr) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> seeds;
    for (int i = 2; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            std::vector<fs::path> found;
            for (const fs::directory_entry& file : fs::directory_iterator(argv[i], ec))
                if (file.is_regular_file()) found.push_back(file.path());
            std::sort(found.begin(), found.end());
            seeds.insert(seeds.end(), found.begin(), found.end());
        } else {
            seeds.emplace_back(argv[i]);
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seeds\n", argv[1]);
        return 1;
    }
    for (const fs::path& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: cannot read %s\n", argv[1], seed.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A copy of exactly the seed's size, so that a read past its end is a read past the buffer.
        std::vector<uint8_t> exact(bytes);
        std::fprintf(stderr, "%s: %s (%zu bytes)\n", argv[1], seed.filename().c_str(), exact.size());
        entry->run(exact.empty() ? nullptr : exact.data(), exact.size());
    }
    std::printf("%s: %zu seeds replayed\n", argv[1], seeds.size());
    return 0;
}
