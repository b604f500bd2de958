// How the process opens its JACK clients (the MIDI back end's and the audio output's): without the JACK library's own lines on the opening thread.
#pragma once

#include <jack/jack.h>

#include <atomic>
#include <mutex>

namespace platform::coremidi {

namespace detail {
// Set while this thread opens a client; what the library says meanwhile is dropped.
inline thread_local bool t_bQuietJack = false;
inline std::atomic<void (*)(const char*)> g_JackError{nullptr};
inline std::atomic<void (*)(const char*)> g_JackInfo{nullptr};
inline void PassJackLine(const std::atomic<void (*)(const char*)>& previous, const char* text) {
    if (t_bQuietJack) return;
    if (void (*to)(const char*) = previous.load()) to(text);
}
}  // namespace detail

// jack_client_open without starting a server. A refused open is told by the caller in its own
// words, and a caller that looks for a server every second would fill the terminal with the
// library's; what other threads have the library say goes to whoever heard it before.
inline jack_client_t* OpenJackClient(const char* name, jack_status_t* status) {
    static std::once_flag once;
    std::call_once(once, [] {
        detail::g_JackError = jack_error_callback;
        detail::g_JackInfo = jack_info_callback;
        jack_set_error_function([](const char* text) { detail::PassJackLine(detail::g_JackError, text); });
        jack_set_info_function([](const char* text) { detail::PassJackLine(detail::g_JackInfo, text); });
    });
    detail::t_bQuietJack = true;
    jack_client_t* client = jack_client_open(name, JackNoStartServer, status);
    detail::t_bQuietJack = false;
    return client;
}

}  // namespace platform::coremidi
