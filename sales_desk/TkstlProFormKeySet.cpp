/*
 * Loads the Visit Japan Web key set and gives the code reader access to its secret. A single
 * VisitJapanKeyLoader, made at first use, serves both the direct load and the started one, and its
 * finished signal leads to applyKeyLoad. That function puts the file name into the settings and
 * the secret into VisitJapanQR_Secret, from where the reader's callback fetches it.
 */
#include "sales_desk/TkstlProForm.h"

#include "core/KestrelSettings.h"
#include "shared/AppDataFolder.h"
#include "shared/AppMessageDlg.h"

#include <QPointer>

// The Visit Japan Web key set: its file, its download and the code reader on it.

using K = SettingKey;

QString TkstlProForm::VisitJapanQR_KeyFileName() const
{
    return m_settings->text(K::VJWKey);
}

VisitJapanKeyLoader &TkstlProForm::keyLoader()
{
    if (!m_keyLoader) {
        // The endpoints are read when the loader asks for its options, so a changed setting needs
        // no new loader. The QPointer turns null if the settings object goes first, and the
        // options then keep their defaults.
        const QPointer<KestrelSettings> settings(m_settings);
        m_keyLoader = std::make_unique<VisitJapanKeyLoader>(
            [settings] {
                KeySetDownloadOptions options;
                if (settings) {
                    options.baseUrl = settings->text(K::EndpointVJW);
                    options.caFile = settings->text(K::EndpointCAFile);
                }
                return options;
            },
            [] { return KestrelDataFolder(); });
        connect(m_keyLoader.get(), &VisitJapanKeyLoader::finished, this, &TkstlProForm::applyKeyLoad);
    }
    return *m_keyLoader;
}

// File name and secret are optional, and a missing one leaves the stored value alone. The settings
// must be written before the notice, which reads the file name back from them.
void TkstlProForm::applyKeyLoad(const KeySetLoadOutcome &outcome)
{
    if (outcome.fileName)
        m_settings->set(K::VJWKey, *outcome.fileName);
    if (outcome.secret)
        VisitJapanQR_Secret = *outcome.secret;
    if (outcome.requestFailed)
        AppMessageDlg(
            QStringLiteral("Visit Japan Web 利用不可\r\n2次元コード検証用　公開鍵が取得できませんでした"),
            MsgKind::Warning, MsgButton::OK);
    if (hooks().keySetNotice)
        hooks().keySetNotice(*this, !VisitJapanQR_KeyFileName().isEmpty());
}

KeySetLoadOutcome TkstlProForm::Load_VisitJapan_Key(const QString &AFilename)
{
    return keyLoader().load(AFilename, VisitJapanQR_KeyFileName());
}

void TkstlProForm::startLoadVisitJapanKey(const QString &AFilename)
{
    keyLoader().start(AFilename, VisitJapanQR_KeyFileName());
}

void TkstlProForm::Button10Click()
{
    const KeySetLoadOutcome outcome = Load_VisitJapan_Key(QString());
    // A failed download keeps the old file in use: only a new key file counts as fetched.
    const bool fetched = outcome.downloaded && !VisitJapanQR_KeyFileName().isEmpty();
    AppMessageDlg(fetched ? QStringLiteral("Visit Japan Web QRコード用公開鍵　取得しました。")
                          : QStringLiteral("Visit Japan Web QRコード用公開鍵　取得できませんでした。"),
        MsgKind::Information, MsgButton::OK);
}

// The reader may outlive the form, so both callbacks hold a QPointer and no longer touch the form
// once it is gone. The secret is fetched at each call, so one replaced by a reload is picked up.
VisitJapanQRReader TkstlProForm::visitJapanQRReader()
{
    const QPointer<TkstlProForm> form(this);
    return VisitJapanQRReader([form] { return form ? form->VisitJapanQR_Secret : QString(); },
        [form] {
            if (form)
                form->Load_VisitJapan_Key(QString());
        });
}
