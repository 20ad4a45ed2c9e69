#include "core/EmbeddedEngineWarmUp.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"

#include <QFile>
#include <QFileInfo>
#include <string>
#include <vector>

namespace {

void addText(std::string &dpb, char item, const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 255)
        return;
    dpb.push_back(item);
    dpb.push_back(char(text.size()));
    dpb.append(text.constData(), std::size_t(text.size()));
}

} // namespace

std::optional<DatabaseConnectionSettings> EmbeddedEngineWarmUp::savedConnectionSettings()
{
    try {
        // A copy of its own: the program's settings are loaded by the settings window, which also
        // tells the clerk when the file is damaged.
        KestrelSettings saved(KestrelSettings::instance()->fileName(), ProtectedText::forCurrentUser());
        saved.load();
        return saved.values().connectionSettings();
    } catch (const AppError &) {
        return std::nullopt;
    }
}

EmbeddedEngineWarmUp::EmbeddedEngineWarmUp(const DatabaseConnectionSettings &settings)
{
    if (settings.mode != DbMode::MainPc || settings.noEmbMode)
        return;
    ConnectionPlan plan;
    try {
        plan = KestrelDatabase::planFor(settings);
        if (!QFileInfo(plan.local.databaseName).isFile())
            return; // the connect makes it
        PrepareEmbeddedFirebirdEnv(); // here, before the thread: it sets the environment
    } catch (const AppError &) {
        return; // the connect reports it
    }
    std::string dpb(1, char(isc_dpb_version1));
    addText(dpb, isc_dpb_user_name, plan.local.user.toUtf8());
    addText(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // The goods file too: the first attach of each file sets up the engine's share of it.
    QList<QByteArray> names { QFile::encodeName(plan.local.databaseName) };
    if (QFileInfo(plan.goods.databaseName).isFile())
        names.append(QFile::encodeName(plan.goods.databaseName));
    m_thread = std::thread([this, dpb, names] {
        std::vector<isc_db_handle> attachments;
        for (const QByteArray &name : names) {
            ISC_STATUS_ARRAY status {};
            isc_db_handle attachment = 0;
            if (isc_attach_database(status, 0, name.constData(), &attachment, short(dpb.size()), dpb.data())
                == 0)
                attachments.push_back(attachment);
        }
        // Detaching takes tens of milliseconds: here, not on the thread that paints the main window.
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [this] { return m_finished; });
        for (isc_db_handle &attachment : attachments) {
            ISC_STATUS_ARRAY status {};
            ClearStaleErrno();
            isc_detach_database(status, &attachment);
        }
    });
}

EmbeddedEngineWarmUp::~EmbeddedEngineWarmUp()
{
    stop();
}

void EmbeddedEngineWarmUp::stop()
{
    finish();
    if (m_thread.joinable())
        m_thread.join();
}

void EmbeddedEngineWarmUp::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_released.notify_all();
}
