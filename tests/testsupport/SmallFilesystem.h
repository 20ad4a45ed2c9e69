#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/mount.h>

// A tmpfs of a few megabytes mounted on a temporary folder for as long as it lives, to fill a disk
// for real. Mounting needs root (CAP_SYS_ADMIN); isValid() is false where the machine refuses it.
class SmallFilesystem {
public:
    explicit SmallFilesystem(int megabytes)
    {
        if (!m_dir.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(megabytes) + "m,mode=0700";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                        MS_NOSUID | MS_NODEV, options.constData())
            == 0;
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool isValid() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
