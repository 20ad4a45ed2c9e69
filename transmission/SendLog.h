#pragma once

#include <QString>
#include <cstddef>
#include <memory>

namespace spdlog {
class logger;
}

// "http.log": the sender's result of each attempt and the HTTPS client's protocol messages (never
// a request or reply body), in a rotating file of at most 10 MB, 10 files kept. One per file and
// process: every sender thread made later writes through the same one, so no line is written twice.
class SendLog {
public:
    static constexpr std::size_t kMaxFileSize = 10 * 1024 * 1024;
    static constexpr std::size_t kMaxFiles = 10; // the current file and nine older ones

    // The log on <folder>/http.log, made at the first call for that folder.
    static SendLog &open(const QString &folder);

    void result(const QString &line);
    void protocol(const QString &line);
    QString path() const { return m_path; }

private:
    explicit SendLog(const QString &path);

    QString m_path;
    std::shared_ptr<spdlog::logger> m_results;
    std::shared_ptr<spdlog::logger> m_protocol;
};
