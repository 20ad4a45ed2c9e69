/*
 * Finds the module's file, loads it once and keeps either its engines or a text saying why there
 * are none. engines() and problem() both go through the same one-time load(), so a failure is
 * final for this object. LazyModuleReaders puts that load off further, until a picture is to be
 * read.
 */
#include "capture/CameraModule.h"

#include "capture/CameraEngines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

CameraModule::CameraModule(QStringList folders)
    : m_folders(std::move(folders))
{
}

// The folders are worked out at the first call, so the application object must exist by then for
// its folder to be known.
CameraModule &CameraModule::program()
{
    static CameraModule module(programFolders());
    return module;
}

QStringList CameraModule::programFolders()
{
    QStringList folders { QCoreApplication::applicationDirPath() };
    if (const QString extra = qEnvironmentVariable(kFolderVariable); !extra.isEmpty())
        folders << extra;
    return folders;
}

CameraEngines *CameraModule::engines()
{
    std::call_once(m_loaded, [this] { load(); });
    return m_engines;
}

QString CameraModule::problem()
{
    // Waits for the load to finish, since load() is what writes m_problem.
    engines();
    return m_problem;
}

void CameraModule::load()
{
    QString path;
    // The first folder that has the file decides: when that file does not load, later folders are
    // not tried.
    for (const QString &folder : std::as_const(m_folders)) {
        const QString candidate = QDir(folder).filePath(kFileName);
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    QString reason;
    if (path.isEmpty()) {
        reason = QStringLiteral("%1 がプログラムのフォルダにありません。").arg(kFileName);
    } else {
        // QLibrary's destructor leaves the library loaded: its engines live to the end of the process.
        QLibrary library(path);
        // resolve() loads the library as well, and gives null when either the load or the lookup
        // fails.
        if (const auto entry = reinterpret_cast<CameraEnginesEntry>(library.resolve(kCameraEnginesEntry)))
            m_engines = entry();
        if (!m_engines)
            reason = library.errorString();
    }
    if (m_engines)
        return;
    qWarning("camera module: %s", qUtf8Printable(reason));
    m_problem = QStringLiteral("カメラの読み取り部品を読み込めないため、カメラは使用できません。\r\n"
                               "Kestrel をインストールし直してください。\r\n（%1）")
                    .arg(reason);
}

namespace {

// Makes the module's readers at the first read, so that making the camera window loads nothing.
class LazyModuleReaders : public FrameReaders {
public:
    explicit LazyModuleReaders(CameraModule &module)
        : m_module(module)
    {
    }

    QString readZone(const QImage &band, const std::function<void(int)> &progress) override
    {
        FrameReaders *readers = get();
        return readers ? readers->readZone(band, progress) : QString();
    }

    std::optional<QString> readCode(const QImage &frame) override
    {
        FrameReaders *readers = get();
        return readers ? readers->readCode(frame) : std::nullopt;
    }

private:
    FrameReaders *get()
    {
        if (!m_tried) {
            // Set before the attempt, so that a failed load is not repeated for each frame.
            m_tried = true;
            if (CameraEngines *engines = m_module.engines())
                m_readers = engines->makeReaders();
        }
        return m_readers.get();
    }

    // Held by reference: the module must outlive these readers.
    CameraModule &m_module;
    bool m_tried = false; // the readers are called one at a time, on one thread
    std::unique_ptr<FrameReaders> m_readers;
};

} // namespace

std::unique_ptr<FrameReaders> CameraModule::lazyReaders(CameraModule &module)
{
    return std::make_unique<LazyModuleReaders>(module);
}
