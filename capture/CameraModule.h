#pragma once

#include "capture/FrameReaders.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

class CameraEngines;

// The camera module: the recognition engines (Tesseract, Leptonica, ZBar) and the cameras (Qt
// Multimedia) with the libraries they bring, in a file of its own beside the program, loaded when the
// camera is first needed rather than with the program, whose start would otherwise wait for them.
class CameraModule {
public:
    static inline const QString kFileName = QStringLiteral("kestrel_camera.so");
    // Names a folder to look in after the program's own (the build tree's, for tests).
    static inline const char *kFolderVariable = "KESTREL_MODULE_DIR";

    // Looks in these folders, in order, at the first use.
    explicit CameraModule(QStringList folders);
    // The program's module: beside the program, then in $KESTREL_MODULE_DIR.
    static CameraModule &program();
    static QStringList programFolders();

    // Loads the module at the first call (any thread); null when it cannot be loaded.
    CameraEngines *engines();
    // Why the camera cannot be used, for the clerk (the module loaded first); empty when it can.
    QString problem();

    // Readers that load the module at their first read (on the recognition thread); without the
    // module they read nothing.
    static std::unique_ptr<FrameReaders> lazyReaders(CameraModule &module = program());

private:
    void load();

    QStringList m_folders;
    std::once_flag m_loaded;
    CameraEngines *m_engines = nullptr;
    QString m_problem;
};
