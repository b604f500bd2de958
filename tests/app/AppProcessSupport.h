// The app in a process of its own for the tests: fresh folders below the test's, its status and
// what it told on stderr; and the WAV files it records.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "support/TestPaths.h"
#include "support/TestSupport.h"

namespace appprocess {

// Longer than any run a test asks for (the longest asks 240 s of itself).
constexpr int kRunLimitSeconds = 600;

struct SRun {
    int status = -1;
    std::string err;
};

// A program (the app unless named) with fresh folders below the test's, on an iPad of 1024 by 768
// points. Folders to hide are covered by empty ones in a mount namespace of the run's own.
inline SRun RunApp(const testsupport::TempFolder& folder, const std::string& args, const std::string& environment = "",
                   const std::string& program = testpaths::AppExecutable(),
                   const std::vector<std::string>& hidden = {}) {
    const std::string err = folder.File("stderr.txt");
    // The program ends within its limit however it hangs (a JACK client opening on a wedged
    // server waits for ever), and no shell of the run keeps the test runner's output open: a run
    // left behind by a test that crashed would keep the whole suite waiting.
    std::string command = "cd '" + folder.Path() + "' && exec timeout -k 10 " + std::to_string(kRunLimitSeconds) +
                          " env HOME='" + folder.File("home") +
                          "' MIROVEL_APP_GROUP_DIR= MIROVEL_LIBRARY_DIR= MIROVEL_CACHES_DIR= MIROVEL_TMP_DIR= "
                          "XDG_DATA_HOME= XDG_CACHE_HOME= MIROVEL_DEVICE_MODEL=iPad MIROVEL_NETWORK=none " +
                          environment + " '" + program + "' " + args;
    if (!hidden.empty()) {
        std::ofstream(folder.File("run.sh")) << command << "\n";
        std::string mounts;
        for (const std::string& path : hidden) mounts += "mount -t tmpfs none '" + path + "' && ";
        command = "unshare -rm sh -c \"" + mounts + "exec sh '" + folder.File("run.sh") + "'\"";
    }
    command = "exec >/dev/null 2>'" + err + "'; " + command;
    SRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.err = testsupport::ReadTextFile(err);
    return run;
}

// A point on the on-screen keyboard's lowest keys, from a dump of the window's views: false when
// the window shows no keyboard.
inline bool KeyboardPoint(const std::string& views, double& x, double& y) {
    std::smatch keyboard;
    if (!std::regex_search(views, keyboard,
                           std::regex("\"class\": \"UIPianoView\", \"name\": [^,]+, \"frame\": \\[([-0-9.]+), "
                                      "([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\]")))
        return false;
    x = std::stod(keyboard[1]) + std::stod(keyboard[3]) * 0.03;
    y = std::stod(keyboard[2]) + std::stod(keyboard[4]) * 0.85;
    return true;
}

// The processes that run with HOME set to home: what a run of RunApp left behind.
inline std::vector<pid_t> ProcessesOfHome(const std::string& home) {
    std::vector<pid_t> found;
    const std::string entry = "HOME=" + home;
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(process.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(in, variable, '\0');) {
            if (variable != entry) continue;
            found.push_back(static_cast<pid_t>(std::stol(name)));
            break;
        }
    }
    return found;
}

// The app's own processes of the run's home (not the helpers a sanitizer's runtime starts).
inline std::vector<pid_t> AppsOfHome(const std::string& home) {
    std::vector<pid_t> apps;
    for (const pid_t pid : ProcessesOfHome(home)) {
        std::error_code error;
        const std::filesystem::path program =
            std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        if (!error && program.filename() == std::filesystem::path(testpaths::AppExecutable()).filename())
            apps.push_back(pid);
    }
    return apps;
}

// A stereo float WAV file's samples, interleaved; its rate through rate.
inline std::vector<float> ReadFloatWav(const std::string& path, uint32_t& rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    // The chunks after "WAVE", as a reader walks them: the format's rate, then the samples.
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + ((u32(at + 4) + 1) & ~1u)) {
        const std::string tag(bytes.data() + at, 4);
        if (tag == "fmt " && at + 16 <= bytes.size()) rate = u32(at + 12);
        if (tag != "data") continue;
        const size_t size = std::min<size_t>(u32(at + 4), bytes.size() - at - 8);
        std::vector<float> samples(size / sizeof(float));
        std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * sizeof(float));
        return samples;
    }
    return {};
}

inline float Peak(const std::vector<float>& samples, size_t from, size_t to) {
    float peak = 0.0f;
    for (size_t i = from; i < to && i < samples.size(); ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

}  // namespace appprocess
