#pragma once

#include <curl/curl.h>

#include <string>

namespace engine::curl_library {

// libcurl opened at the first transfer instead of at the program's start:
// it and the two dozen libraries it needs (TLS, HTTP/2, Kerberos, LDAP...)
// cost every start about 7 ms in the loader, and a program that never asks
// for anything over the network (the chapter player) does not load them.
struct Functions {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* easy, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* easy, CURLINFO info, ...);
    const char* (*easy_strerror)(CURLcode code);
    void (*easy_cleanup)(CURL* easy);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_remove_handle)(CURLM* multi, CURL* easy);
    CURLMcode (*multi_perform)(CURLM* multi, int* running);
    CURLMsg* (*multi_info_read)(CURLM* multi, int* left);
    CURLMcode (*multi_poll)(CURLM* multi, curl_waitfd* extra, unsigned count, int timeoutMs, int* ready);
    CURLMcode (*multi_wakeup)(CURLM* multi);
    CURLMcode (*multi_cleanup)(CURLM* multi);
    CURLSH* (*share_init)();
    CURLSHcode (*share_setopt)(CURLSH* share, CURLSHoption option, ...);
    CURLSHcode (*share_cleanup)(CURLSH* share);
};

// Opens the library and runs its global set-up on the first call (any
// thread; later calls return at once). Null when it cannot be opened or
// lacks a function, with the reason in `why`.
const Functions* open(std::string* why = nullptr);

// The opened library; only after open() succeeded.
const Functions& get();

// The file open() loads, for a test of a machine without libcurl; only
// before the first open().
void setLibraryFile(const char* file);

} // namespace engine::curl_library
