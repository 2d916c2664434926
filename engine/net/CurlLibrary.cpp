/*
 * Binds libcurl at run time and hands out its functions as a table of pointers. The first call to
 * open() or get() runs load(), which opens the library, looks up the functions by name and then
 * runs curl's global set-up. The result, success or failure, is kept in one static object that
 * later calls read, so a failed load is not tried again.
 */
#include "engine/net/CurlLibrary.h"

#include <dlfcn.h>

namespace engine::curl_library {

namespace {

// The name the loader gives the library the program was built against.
const char* libraryFile = "libcurl.so.4";

struct Loaded {
    Functions functions{};
    bool ok = false;
    std::string why;
};

template <typename Function> bool resolve(void* handle, const char* name, Function& out, std::string& why) {
    out = reinterpret_cast<Function>(dlsym(handle, name));
    // Only the first missing name is kept: if curl_multi_poll and curl_multi_wakeup are both
    // absent, the message names curl_multi_poll.
    if (!out && why.empty()) why = std::string(libraryFile) + " has no " + name;
    return out != nullptr;
}

Loaded load() {
    Loaded loaded;
    // Kept open for the rest of the program: transfers may run until its end.
    void* handle = dlopen(libraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror() clears its message when read, so it is called once and the result kept.
        const char* error = dlerror();
        loaded.why = std::string("cannot open ") + libraryFile + ": " + (error ? error : "unknown error");
        return loaded;
    }
    Functions& f = loaded.functions;
    std::string& why = loaded.why;
    bool ok = resolve(handle, "curl_global_init", f.global_init, why);
    // resolve() stands before && ok so that the lookup still runs after an earlier one has failed.
    ok = resolve(handle, "curl_easy_init", f.easy_init, why) && ok;
    ok = resolve(handle, "curl_easy_setopt", f.easy_setopt, why) && ok;
    ok = resolve(handle, "curl_easy_getinfo", f.easy_getinfo, why) && ok;
    ok = resolve(handle, "curl_easy_strerror", f.easy_strerror, why) && ok;
    ok = resolve(handle, "curl_easy_cleanup", f.easy_cleanup, why) && ok;
    ok = resolve(handle, "curl_slist_append", f.slist_append, why) && ok;
    ok = resolve(handle, "curl_slist_free_all", f.slist_free_all, why) && ok;
    ok = resolve(handle, "curl_multi_init", f.multi_init, why) && ok;
    ok = resolve(handle, "curl_multi_add_handle", f.multi_add_handle, why) && ok;
    ok = resolve(handle, "curl_multi_remove_handle", f.multi_remove_handle, why) && ok;
    ok = resolve(handle, "curl_multi_perform", f.multi_perform, why) && ok;
    ok = resolve(handle, "curl_multi_info_read", f.multi_info_read, why) && ok;
    ok = resolve(handle, "curl_multi_poll", f.multi_poll, why) && ok;
    ok = resolve(handle, "curl_multi_wakeup", f.multi_wakeup, why) && ok;
    ok = resolve(handle, "curl_multi_cleanup", f.multi_cleanup, why) && ok;
    ok = resolve(handle, "curl_share_init", f.share_init, why) && ok;
    ok = resolve(handle, "curl_share_setopt", f.share_setopt, why) && ok;
    ok = resolve(handle, "curl_share_cleanup", f.share_cleanup, why) && ok;
    if (!ok) return loaded;
    // Needs the lookups above to have succeeded, as it calls through two of the pointers.
    if (const CURLcode code = f.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        loaded.why = std::string("cannot set up ") + libraryFile + ": " + f.easy_strerror(code);
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

const Loaded& loadedOnce() {
    // Initialisation of a function's static is thread-safe: callers arriving during the first load
    // wait for it.
    static const Loaded loaded = load();
    return loaded;
}

} // namespace

const Functions* open(std::string* why) {
    const Loaded& loaded = loadedOnce();
    if (!loaded.ok && why) *why = loaded.why;
    return loaded.ok ? &loaded.functions : nullptr;
}

// Does not check ok; after a failed load the pointers may be null.
const Functions& get() {
    return loadedOnce().functions;
}

void setLibraryFile(const char* file) {
    // Keeps the pointer, not a copy, so the text must live until load() has run.
    libraryFile = file;
}

} // namespace engine::curl_library
