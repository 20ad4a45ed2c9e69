#pragma once

#include "core/CurlLibrary.h"

#include <string>

// For as long as it lives, the program's transfers use this library in place of libcurl: by default
// a file that does not exist, as on a PC where libcurl cannot be loaded. (Header only: the test
// folders that use it link core, testsupport does not.)
class CurlInTests {
public:
    static constexpr const char *kMissingFile = "libkestrel-test-no-such-curl.so.4";

    explicit CurlInTests(std::string fileName = kMissingFile)
        : m_library(std::move(fileName))
    {
        CurlLibrary::useInTests(&m_library);
    }
    ~CurlInTests() { CurlLibrary::useInTests(nullptr); }
    CurlInTests(const CurlInTests &) = delete;
    CurlInTests &operator=(const CurlInTests &) = delete;

    CurlLibrary &library() { return m_library; }

private:
    CurlLibrary m_library;
};
