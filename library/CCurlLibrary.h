// libcurl, opened the first time a transfer needs it rather than when the program starts.
#pragma once

#include <curl/curl.h>

#include <type_traits>

// Loading libcurl and the TLS, directory, name-service and compression libraries it stands on
// took a sixth of a start-up, in every program that links the library layer; most runs (an
// offline render, an editor that never syncs) open no connection at all. The functions keep
// libcurl's own names and meaning. When the library cannot be opened each fails as libcurl does
// when it runs out of resources: no handle, no text, CURLE_FAILED_INIT, so a transfer reports
// that there is no connection.
class CCurlLibrary {
public:
    // Opens the library on the first call (thread-safe); whether it could be.
    static bool IsAvailable();

    static CURLcode global_init(long flags);
    static CURL* easy_init();
    static void easy_cleanup(CURL* handle);
    static CURLcode easy_perform(CURL* handle);
    // value as libcurl takes it for the option: a long, a pointer, a function or a curl_off_t.
    template <typename T>
    static CURLcode easy_setopt(CURL* handle, CURLoption option, T value) {
        // What travels through the variable arguments must be what libcurl reads there.
        static_assert(std::is_same_v<T, long> || std::is_same_v<T, curl_off_t> || std::is_pointer_v<T> ||
                          std::is_null_pointer_v<T>,
                      "libcurl takes a long, a curl_off_t or a pointer");
        return SetOption()(handle, option, value);
    }
    template <typename T>
    static CURLcode easy_getinfo(CURL* handle, CURLINFO info, T* out) {
        return GetInfo()(handle, info, out);
    }
    static char* easy_escape(CURL* handle, const char* text, int length);
    static void free(void* text);
    static curl_slist* slist_append(curl_slist* list, const char* text);
    static void slist_free_all(curl_slist* list);
    static CURLU* url();
    static void url_cleanup(CURLU* url);
    static CURLUcode url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags);
    static CURLUcode url_get(const CURLU* url, CURLUPart part, char** text, unsigned int flags);

private:
    using SetOptionFunction = CURLcode (*)(CURL*, CURLoption, ...);
    using GetInfoFunction = CURLcode (*)(CURL*, CURLINFO, ...);
    // Stand-ins that fail when the library is missing, so the templates need no test.
    static SetOptionFunction SetOption();
    static GetInfoFunction GetInfo();
};
