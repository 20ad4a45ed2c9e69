// The camera module's entry: the one symbol the program looks up when it loads the module.

#include "capture/CameraEngines.h"
#include "capture/engines/QtCameraDevices.h"

namespace {

class ModuleEngines final : public CameraEngines {
public:
    std::unique_ptr<FrameReaders> makeReaders() override { return std::make_unique<TesseractZBarReaders>(); }
    std::unique_ptr<CameraDevices> makeDevices() override { return std::make_unique<QtCameraDevices>(); }
};

} // namespace

extern "C" Q_DECL_EXPORT CameraEngines *kestrelCameraEngines()
{
    static ModuleEngines engines;
    return &engines;
}
