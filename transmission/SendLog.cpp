/*
 * Writes attempt results and protocol messages to one rotating file through two loggers that share
 * a sink, so their lines interleave in order. open hands out the single instance for each path.
 */
#include "transmission/SendLog.h"

#include <QDir>
#include <QFile>
#include <map>
#include <mutex>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

SendLog::SendLog(const QString &path)
    : m_path(path)
{
    // spdlog counts only the rotated files here, so nine of them plus the current one make
    // kMaxFiles.
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        QFile::encodeName(path).toStdString(), kMaxFileSize, kMaxFiles - 1);
    sink->set_pattern("%Y/%m/%d %H:%M:%S.%e [%n] %v");
    // Not in spdlog's registry: the registry's names are process-wide, the file is ours.
    m_results = std::make_shared<spdlog::logger>("send", sink);
    m_protocol = std::make_shared<spdlog::logger>("https", sink);
    for (const auto &logger : { m_results, m_protocol }) {
        logger->set_level(spdlog::level::info); // everything but debug and trace
        logger->flush_on(spdlog::level::info);
    }
}

SendLog &SendLog::open(const QString &folder)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<SendLog>> logs;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("http.log"));
    // The lock covers lookup and creation, so two threads cannot open the same path twice. Entries
    // are never removed, which keeps returned references valid.
    const std::lock_guard lock(mutex);
    std::unique_ptr<SendLog> &log = logs[path];
    if (!log)
        log.reset(new SendLog(path));
    return *log;
}

void SendLog::result(const QString &line)
{
    m_results->info(line.toStdString());
}

void SendLog::protocol(const QString &line)
{
    m_protocol->info(line.toStdString());
}
