/*
 * Turns a bare ICU file name into a path in one known folder before handing it to the system's
 * dlopen; anything else passes unchanged. The folder comes from the objects already loaded in the
 * process. It is settled at the first ICU name and kept, even when empty, so ICU must be loaded by
 * then.
 */
#include "shared/EngineIcuSearch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

std::atomic<int> g_directOpens { 0 };

bool startsWith(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isIcuFileName(const char *name)
{
    for (const char *prefix : { "libicuuc.so.", "libicui18n.so." }) {
        // The prefix alone, with no version after it, does not count.
        if (startsWith(name, prefix))
            return name[std::strlen(prefix)] != '\0';
    }
    return false;
}

using OpenFunction = void *(*)(const char *, int);

OpenFunction systemOpen()
{
    // RTLD_NEXT looks past the object holding this code, so a dlopen defined in it is not picked.
    static const auto function = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    return function;
}

} // namespace

namespace EngineIcuSearch {

std::string directPath(const char *name, const std::string &icuFolder)
{
    if (!name || icuFolder.empty() || std::strchr(name, '/') || !isIcuFileName(name))
        return {};
    return icuFolder + '/' + name;
}

std::string loadedIcuFolder()
{
    std::string folder;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const char *path = info->dlpi_name;
            const char *slash = path ? std::strrchr(path, '/') : nullptr;
            if (!slash || !startsWith(slash + 1, "libicuuc.so."))
                return 0;
            // /usr/lib/libicuuc.so.72 gives /usr/lib; the 1 returned next ends the walk at this
            // first match.
            static_cast<std::string *>(data)->assign(path, size_t(slash - path));
            return 1;
        },
        &folder);
    return folder;
}

void *open(const char *file, int mode)
{
    const OpenFunction system = systemOpen();
    if (!system)
        return nullptr;
    if (file && isIcuFileName(file)) {
        static const std::string folder = [] {
            const char *userPath = std::getenv("LD_LIBRARY_PATH");
            return userPath && *userPath ? std::string() : loadedIcuFolder();
        }();
        const std::string path = directPath(file, folder);
        if (!path.empty()) {
            // Counted before the call, so a version that is not there counts too.
            ++g_directOpens;
            return system(path.c_str(), mode);
        }
    }
    return system(file, mode);
}

int directOpens()
{
    return g_directOpens.load();
}

} // namespace EngineIcuSearch
