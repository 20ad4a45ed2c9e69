#pragma once

#include "core/KestrelSettingsValues.h"

#include <QString>
#include <vector>

// The shop's settings that every sale stores in HEADER_TABLE, with the column each goes to and
// that column's length in characters. The settings window limits typing to these lengths and the
// registration refuses a longer stored value by the field's name, so the database never sees one.
struct ShopSettingColumn {
    SettingKey key;
    QString column;
    int length;
    QString label; // the field's name as the clerk knows it
};

const std::vector<ShopSettingColumn> &ShopSettingColumns();
const ShopSettingColumn &ShopSettingColumnOf(SettingKey key);
