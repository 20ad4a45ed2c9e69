#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// The text in another encoding, made by the iconv tool as a clerk's spreadsheet program would.
inline QByteArray IconvTo(const char *encoding, const QString &text)
{
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"),
        { QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
            QString::fromLatin1(encoding) });
    iconv.waitForStarted();
    iconv.write(text.toUtf8());
    iconv.closeWriteChannel();
    iconv.waitForFinished();
    return iconv.readAllStandardOutput();
}
