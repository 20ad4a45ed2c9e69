/*
 * Loads libcurl with dlopen on first need and forwards the Curl:: calls through a table of its
 * functions. Each call asks current() for the library and functions() for the table, which is null
 * after a failed load; the call then returns a failure value or does nothing. The load runs once
 * per CurlLibrary object, and its outcome, good or bad, stays for that object's life.
 */
#include "core/CurlLibrary.h"

#include "shared/LibraryFunctions.h"

#include <QtGlobal>
#include <dlfcn.h>

namespace {

// Read anew by every Curl:: call, so a swap between two calls would pass a handle made by one
// library to another.
std::atomic<CurlLibrary *> g_curlInTests { nullptr };

} // namespace

CurlLibrary::CurlLibrary(std::string fileName)
    : m_fileName(std::move(fileName))
{
}

CurlLibrary::~CurlLibrary() = default;

CurlLibrary &CurlLibrary::program()
{
    // Never destroyed: a thread may still be in a transfer while the process exits.
    static CurlLibrary *const library = new CurlLibrary;
    return *library;
}

CurlLibrary &CurlLibrary::current()
{
    CurlLibrary *library = g_curlInTests.load(std::memory_order_acquire);
    return library ? *library : program();
}

void CurlLibrary::useInTests(CurlLibrary *library)
{
    g_curlInTests.store(library, std::memory_order_release);
}

const CurlLibrary::Functions *CurlLibrary::functions()
{
    // Callers that arrive during the load wait here. A failed load also counts as done, so it is
    // not tried again.
    std::call_once(m_once, [this] { load(); });
    return m_ready.load(std::memory_order_acquire);
}

std::string CurlLibrary::problem()
{
    // Calling functions() first makes sure the load has finished, so m_problem is no longer being
    // written when it is read.
    return functions() ? std::string() : m_problem;
}

void CurlLibrary::load()
{
    // RTLD_NOW makes unresolved symbols fail here, not in the middle of a transfer; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    void *library = dlopen(m_fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *reason = dlerror();
        m_problem = reason ? reason : m_fileName + ": cannot be loaded";
        qWarning("libcurl cannot be loaded, no transfer is possible: %s", m_problem.c_str());
        return;
    }
    Functions f;
    std::string missing;
    // Every name is looked up, so that the message names all that are missing.
    bool complete = ResolveLibraryFunction(library, "curl_global_init", f.globalInit, missing);
    // The operator &= evaluates its right side even when complete is already false; && would stop
    // at the first missing name.
    complete &= ResolveLibraryFunction(library, "curl_easy_init", f.easyInit, missing);
    complete &= ResolveLibraryFunction(library, "curl_easy_setopt", f.easySetopt, missing);
    complete &= ResolveLibraryFunction(library, "curl_easy_perform", f.easyPerform, missing);
    complete &= ResolveLibraryFunction(library, "curl_easy_getinfo", f.easyGetinfo, missing);
    complete &= ResolveLibraryFunction(library, "curl_easy_reset", f.easyReset, missing);
    complete &= ResolveLibraryFunction(library, "curl_easy_cleanup", f.easyCleanup, missing);
    complete &= ResolveLibraryFunction(library, "curl_easy_strerror", f.easyStrerror, missing);
    complete &= ResolveLibraryFunction(library, "curl_slist_append", f.slistAppend, missing);
    complete &= ResolveLibraryFunction(library, "curl_slist_free_all", f.slistFreeAll, missing);
    complete &= ResolveLibraryFunction(library, "curl_version_info", f.versionInfo, missing);
    if (!complete) {
        m_problem = m_fileName + " lacks " + missing;
        qWarning("libcurl cannot be used, no transfer is possible: %s", m_problem.c_str());
        dlclose(library); // none of its code has run
        return;
    }
    m_functions = f;
    // Stored last, with release order: functionsIfLoaded() reads the pointer without the
    // call_once, and whoever sees it set also sees the filled table.
    m_ready.store(&m_functions, std::memory_order_release);
}

namespace Curl {

CURLcode globalInit(long flags)
{
    const CurlLibrary::Functions *curl = CurlLibrary::current().functions();
    return curl ? curl->globalInit(flags) : CURLE_FAILED_INIT;
}

CURL *easyInit()
{
    const CurlLibrary::Functions *curl = CurlLibrary::current().functions();
    return curl ? curl->easyInit() : nullptr;
}

CURLcode easyPerform(CURL *handle)
{
    const CurlLibrary::Functions *curl = CurlLibrary::current().functions();
    return curl ? curl->easyPerform(handle) : CURLE_FAILED_INIT;
}

void easyReset(CURL *handle)
{
    // A handle exists only if easyInit() found the library, so without one there is nothing to
    // reset.
    if (const CurlLibrary::Functions *curl = CurlLibrary::current().functions())
        curl->easyReset(handle);
}

void easyCleanup(CURL *handle)
{
    if (const CurlLibrary::Functions *curl = CurlLibrary::current().functions())
        curl->easyCleanup(handle);
}

const char *easyStrerror(CURLcode code)
{
    if (const CurlLibrary::Functions *curl = CurlLibrary::current().functions())
        return curl->easyStrerror(code);
    return "libcurl is not available";
}

curl_slist *slistAppend(curl_slist *list, const char *text)
{
    const CurlLibrary::Functions *curl = CurlLibrary::current().functions();
    // Null is also libcurl's own answer when an append fails, so callers need just one check.
    return curl ? curl->slistAppend(list, text) : nullptr;
}

void slistFreeAll(curl_slist *list)
{
    if (const CurlLibrary::Functions *curl = CurlLibrary::current().functions())
        curl->slistFreeAll(list);
}

const char *versionInUse()
{
    // Uses functionsIfLoaded(), so that merely asking for the version does not trigger the load.
    if (const CurlLibrary::Functions *curl = CurlLibrary::current().functionsIfLoaded()) {
        const curl_version_info_data *info = curl->versionInfo(CURLVERSION_NOW);
        if (info && info->version)
            return info->version;
    }
    return LIBCURL_VERSION;
}

} // namespace Curl
