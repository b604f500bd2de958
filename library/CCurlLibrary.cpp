// libcurl, opened the first time a transfer needs it rather than when the program starts.
#include "library/CCurlLibrary.h"

#include <dlfcn.h>

namespace {

// libcurl's major version 4 is the one whose interface the headers describe.
constexpr const char* kLibraryName = "libcurl.so.4";

// Either completely filled with available set, or completely empty: Load() never hands out a table
// in between, so the one flag vouches for every pointer here.
struct SFunctions {
    bool available = false;
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    // Declared variadic like libcurl's own function, since some platforms pass variable arguments
    // differently from named ones.
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    char* (*easy_escape)(CURL*, const char*, int) = nullptr;
    void (*free)(void*) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    CURLU* (*url)() = nullptr;
    void (*url_cleanup)(CURLU*) = nullptr;
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int) = nullptr;
};

// F is deduced from the field passed in, so the cast takes whatever signature SFunctions declares.
// The compiler can't compare that with the library's real function; a field must match the curl
// header exactly.
template <typename F>
bool Find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

SFunctions Load() {
    SFunctions f;
    // Kept open for the rest of the process: handles and texts may outlive any one user.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return f;
    // The chain stops at the first missing name, leaving the fields after it null.
    const bool all =
        Find(library, "curl_global_init", f.global_init) && Find(library, "curl_easy_init", f.easy_init) &&
        Find(library, "curl_easy_cleanup", f.easy_cleanup) && Find(library, "curl_easy_perform", f.easy_perform) &&
        Find(library, "curl_easy_setopt", f.easy_setopt) && Find(library, "curl_easy_getinfo", f.easy_getinfo) &&
        Find(library, "curl_easy_escape", f.easy_escape) && Find(library, "curl_free", f.free) &&
        Find(library, "curl_slist_append", f.slist_append) && Find(library, "curl_slist_free_all", f.slist_free_all) &&
        Find(library, "curl_url", f.url) && Find(library, "curl_url_cleanup", f.url_cleanup) &&
        Find(library, "curl_url_set", f.url_set) && Find(library, "curl_url_get", f.url_get);
    // f may be half filled by now: if only curl_url were missing, the ten pointers before it would
    // already be set. A fresh table drops them.
    if (!all) return SFunctions{};
    f.available = true;
    return f;
}

// The static local runs Load() once, even when several threads arrive together. A failure is kept
// as well: later calls get the same empty table and don't try again.
const SFunctions& Functions() {
    static const SFunctions functions = Load();
    return functions;
}

// Has the exact type of the real function, so SetOption() can return either one.
CURLcode RefuseOption(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode RefuseInfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }

}  // namespace

bool CCurlLibrary::IsAvailable() { return Functions().available; }

CURLcode CCurlLibrary::global_init(long flags) {
    return IsAvailable() ? Functions().global_init(flags) : CURLE_FAILED_INIT;
}

CURL* CCurlLibrary::easy_init() { return IsAvailable() ? Functions().easy_init() : nullptr; }

// The null test comes first, so cleaning up nothing doesn't open the library.
void CCurlLibrary::easy_cleanup(CURL* handle) {
    if (handle != nullptr && IsAvailable()) Functions().easy_cleanup(handle);
}

CURLcode CCurlLibrary::easy_perform(CURL* handle) {
    return IsAvailable() ? Functions().easy_perform(handle) : CURLE_FAILED_INIT;
}

// The text comes from libcurl's allocator and goes back through free() below, not delete.
char* CCurlLibrary::easy_escape(CURL* handle, const char* text, int length) {
    return IsAvailable() ? Functions().easy_escape(handle, text, length) : nullptr;
}

void CCurlLibrary::free(void* text) {
    if (text != nullptr && IsAvailable()) Functions().free(text);
}

// Null means nothing was added and the old list is still the caller's, so keep the old pointer
// until the result is checked.
curl_slist* CCurlLibrary::slist_append(curl_slist* list, const char* text) {
    return IsAvailable() ? Functions().slist_append(list, text) : nullptr;
}

void CCurlLibrary::slist_free_all(curl_slist* list) {
    if (list != nullptr && IsAvailable()) Functions().slist_free_all(list);
}

CURLU* CCurlLibrary::url() { return IsAvailable() ? Functions().url() : nullptr; }

void CCurlLibrary::url_cleanup(CURLU* url) {
    if (url != nullptr && IsAvailable()) Functions().url_cleanup(url);
}

// A null url, as url() returns on failure, ends in an error code here.
CURLUcode CCurlLibrary::url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
    return IsAvailable() && url != nullptr ? Functions().url_set(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

// When refused here, *text is left unwritten, so set it before the call.
CURLUcode CCurlLibrary::url_get(const CURLU* url, CURLUPart part, char** text, unsigned int flags) {
    return IsAvailable() && url != nullptr ? Functions().url_get(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CCurlLibrary::SetOptionFunction CCurlLibrary::SetOption() {
    return IsAvailable() ? Functions().easy_setopt : &RefuseOption;
}

// RefuseInfo leaves the out value untouched; callers give it a start value or check the code.
CCurlLibrary::GetInfoFunction CCurlLibrary::GetInfo() { return IsAvailable() ? Functions().easy_getinfo : &RefuseInfo; }
