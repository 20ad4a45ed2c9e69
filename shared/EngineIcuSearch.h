#pragma once

#include <string>

// The embedded Firebird engine finds ICU at its first attachment by asking the dynamic loader for the
// file names of about 150 ICU versions in turn (libicuuc.so.5_2, libicuuc.so.4_19 ... libicuuc.so.72),
// each a full search of the library path that maps and unmaps the loader's cache. On some virtual
// machines every unmap stops all of the process's threads, and the search took 40-55 ms, half of it
// while the main window was being built. The system's ICU lies in one folder, the one of the ICU that
// Qt has already loaded: an ICU file name is looked for there alone, which gives the engine the same
// library it found before, at the same version, and a quick "not found" for every other version.
namespace EngineIcuSearch {

// The file to open for `name` instead of searching: `name` in `icuFolder` when it is the file name of
// an ICU library (libicuuc.so.<version>, libicui18n.so.<version>) and a folder is known; empty
// otherwise (a path, another library, no folder: the loader's own search runs).
std::string directPath(const char *name, const std::string &icuFolder);

// The folder of the ICU common library this process has loaded; empty when none is loaded.
std::string loadedIcuFolder();

// dlopen() with the search above for ICU names. A library path of the user's own (LD_LIBRARY_PATH)
// keeps the loader's full search.
void *open(const char *file, int mode);

// How many ICU names were opened by their direct path so far.
int directOpens();

} // namespace EngineIcuSearch
