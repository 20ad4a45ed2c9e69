#pragma once

#include "core/KestrelSettingsValues.h"
#include "testsupport/TestDatabase.h"

#include <QString>

// This PC's embedded kstl.gdb and qn_goods.gdb in `folder`, as the settings window gives them.
inline DatabaseConnectionSettings MainPcSettings(const QString &folder)
{
    DatabaseConnectionSettings settings;
    settings.mode = DbMode::MainPc;
    settings.localFolder = folder;
    settings.parentUser = QStringLiteral("SYSDBA");
    return settings;
}

// The local database's script as a file made before the waiting records' index had it.
inline QString KstlScriptWithoutWaitingIndex()
{
    return TestDatabase::scriptTextWithout(
        QStringLiteral("kstl.sql"), QStringLiteral("CREATE INDEX HEADER_WAITING_IDX"));
}
