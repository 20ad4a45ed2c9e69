#pragma once

// For curl's types and constants only: the program does not link libcurl, it calls it through Curl::
// below. (Under GCC the header makes curl_easy_setopt and curl_easy_getinfo type-checking macros; the
// program never calls those names.)
#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <string>
#include <type_traits>

// libcurl and the sixteen libraries it brings that the program does not otherwise use (GnuTLS with
// nettle and GMP, nghttp2, libssh2, OpenLDAP with SASL, RTMP, libpsl, libidn2...) are loaded at the
// first transfer, not with the program, whose start would otherwise wait while the loader maps,
// relocates and initialises them. The first caller on any thread loads it (the others wait for
// that); it stays loaded to the end of the process. Without the library, or with one that lacks a
// function the program calls, every transfer fails as one libcurl could not start:
// Curl::easyInit() gives no handle, Curl::globalInit(), easySetopt() and easyPerform()
// CURLE_FAILED_INIT; the reason is logged once (the loader's message, which names only the file).
class CurlLibrary {
public:
    static constexpr const char *kFileName = "libcurl.so.4";

    // The functions the program calls, as libcurl declares them.
    struct Functions {
        decltype(&::curl_global_init) globalInit = nullptr;
        decltype(&::curl_easy_init) easyInit = nullptr;
        decltype(&::curl_easy_setopt) easySetopt = nullptr;
        decltype(&::curl_easy_perform) easyPerform = nullptr;
        decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
        decltype(&::curl_easy_reset) easyReset = nullptr;
        decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
        decltype(&::curl_easy_strerror) easyStrerror = nullptr;
        decltype(&::curl_slist_append) slistAppend = nullptr;
        decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
        decltype(&::curl_version_info) versionInfo = nullptr;
    };

    // Loads `fileName` (dlopen's search) at the first functions().
    explicit CurlLibrary(std::string fileName = kFileName);
    ~CurlLibrary(); // leaves the library loaded: libcurl and OpenSSL keep process-wide state
    CurlLibrary(const CurlLibrary &) = delete;
    CurlLibrary &operator=(const CurlLibrary &) = delete;

    // Loads the library at the first call; null when it or one of the functions is missing.
    const Functions *functions();
    // The functions when the library has been loaded already; never loads it.
    const Functions *functionsIfLoaded() const { return m_ready.load(std::memory_order_acquire); }
    // Why the library cannot be loaded (the loader's words); empty when it is. Loads it first.
    std::string problem();
    const std::string &fileName() const { return m_fileName; }

    // The program's libcurl.
    static CurlLibrary &program();
    // The library the Curl:: calls use: the program's, or the one a test put in its place.
    static CurlLibrary &current();
    // Tests only, with no transfer under way: the Curl:: calls use `library` (null: the program's).
    static void useInTests(CurlLibrary *library);

private:
    void load();

    const std::string m_fileName;
    std::once_flag m_once;
    Functions m_functions;
    std::atomic<const Functions *> m_ready { nullptr };
    std::string m_problem; // written once, inside the call_once
};

// libcurl's calls under names of ours (curl_easy_setopt is Curl::easySetopt, and so on), through the
// library loaded at the first of them.
namespace Curl {

CURLcode globalInit(long flags);
CURL *easyInit();
CURLcode easyPerform(CURL *handle);
void easyReset(CURL *handle);
void easyCleanup(CURL *handle);
const char *easyStrerror(CURLcode code);
curl_slist *slistAppend(curl_slist *list, const char *text);
void slistFreeAll(curl_slist *list);
// The version of the libcurl in use when it is loaded, else that of the headers the program was built
// with; never loads the library.
const char *versionInUse();

// curl_easy_setopt with its one argument passed as libcurl reads it: a number as a long (as a
// curl_off_t for the _LARGE options), a pointer or a function as it is.
template <typename Value> CURLcode easySetopt(CURL *handle, CURLoption option, Value value)
{
    static_assert(
        std::is_integral_v<
            Value> || std::is_enum_v<Value> || std::is_pointer_v<Value> || std::is_null_pointer_v<Value>,
        "curl options take a number, a pointer or a function");
    const CurlLibrary::Functions *curl = CurlLibrary::current().functions();
    if (!curl)
        return CURLE_FAILED_INIT;
    if constexpr (std::is_integral_v<Value> || std::is_enum_v<Value>) {
        if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
            return curl->easySetopt(handle, option, static_cast<curl_off_t>(value));
        return curl->easySetopt(handle, option, static_cast<long>(value));
    } else if constexpr (std::is_null_pointer_v<Value>) {
        return curl->easySetopt(handle, option, static_cast<void *>(nullptr));
    } else {
        return curl->easySetopt(handle, option, value);
    }
}

// curl_easy_getinfo into a long, double, curl_off_t, char * or list pointer.
template <typename Value> CURLcode easyGetinfo(CURL *handle, CURLINFO info, Value *out)
{
    const CurlLibrary::Functions *curl = CurlLibrary::current().functions();
    if (!curl)
        return CURLE_FAILED_INIT;
    return curl->easyGetinfo(handle, info, out);
}

} // namespace Curl
