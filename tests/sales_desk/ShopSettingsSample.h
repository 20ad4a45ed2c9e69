#pragma once

#include "core/KestrelSettings.h"

// The shop settings a purchase record needs, valid for every check of registration.
inline void SetSampleShopSettings(KestrelSettings &settings)
{
    settings.set(SettingKey::SenderId, QStringLiteral("123456789012345678901"));
    settings.set(SettingKey::ShopId, QStringLiteral("987654321098765432109"));
    settings.set(SettingKey::ShopName, QStringLiteral("免税店ケストレル"));
    settings.set(SettingKey::ShopPlace, QStringLiteral("東京都千代田区1-1"));
    settings.set(SettingKey::BizName, QStringLiteral("株式会社ケストレル"));
    settings.set(SettingKey::BizPlace, QStringLiteral("麹町税務署"));
}
