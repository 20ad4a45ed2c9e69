#include "core/ShopSettingColumns.h"

#include <algorithm>
#include <stdexcept>

const std::vector<ShopSettingColumn> &ShopSettingColumns()
{
    static const std::vector<ShopSettingColumn> columns {
        { SettingKey::SenderId, QStringLiteral("SENDERID"), 21, QStringLiteral("送信者識別符号") },
        { SettingKey::ShopId, QStringLiteral("SHOPID"), 21, QStringLiteral("販売場識別符号") },
        { SettingKey::ShopName, QStringLiteral("SHOPNAME"), 70, QStringLiteral("販売場名称") },
        { SettingKey::ShopPlace, QStringLiteral("SHOPPLACE"), 70, QStringLiteral("販売場所在地") },
        { SettingKey::BizName, QStringLiteral("BIZNAME"), 50, QStringLiteral("事業者氏名名称") },
        { SettingKey::BizPlace, QStringLiteral("BIZPLACE"), 50, QStringLiteral("事業者納税地") },
    };
    return columns;
}

const ShopSettingColumn &ShopSettingColumnOf(SettingKey key)
{
    const auto &columns = ShopSettingColumns();
    const auto found = std::find_if(
        columns.begin(), columns.end(), [key](const ShopSettingColumn &c) { return c.key == key; });
    if (found == columns.end())
        throw std::logic_error("not a setting stored with the sale");
    return *found;
}
