#pragma once

#include <dlfcn.h>
#include <string>

// Looks `name` up in a library the program loaded itself (dlopen) and sets `function` to it, or to
// null with the name added to `missing` (comma-separated), so that one message can name them all.
template <typename Function>
bool ResolveLibraryFunction(void *library, const char *name, Function &function, std::string &missing)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        missing += (missing.empty() ? "" : ", ") + std::string(name);
    return function != nullptr;
}
