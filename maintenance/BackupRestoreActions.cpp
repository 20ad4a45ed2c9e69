/*
 * Adapts the shared backup and restore flow to Kestrel by building the hooks and the profile that
 * its constructor takes. The button handlers then run the base class unchanged.
 */
#include "maintenance/BackupRestoreActions.h"

const QString BackupRestoreActions::kRestoreQuestion
    = QStringLiteral("リストアを実行すると現在のデータは消去されます。本当に実行しますか？");
const QString BackupRestoreActions::kRestoreEnded = QStringLiteral("リストアを終了しました。");

namespace {

BackupRestoreFlowHooks kestrelHooks(BackupRestoreHooks hooks)
{
    // The copy into the base type drops `mode`, so its rule is carried over as localMode below.
    BackupRestoreFlowHooks flow = hooks;
    // An unset `mode` counts as not local, as does every mode but MainPc.
    flow.localMode = [mode = std::move(hooks.mode)] { return mode && mode() == DbMode::MainPc; };
    return flow;
}

BackupRestoreProfile kestrelProfile()
{
    BackupRestoreProfile profile;
    profile.namePrefix = QStringLiteral("Kestrel_");
    profile.restoreQuestion = BackupRestoreActions::kRestoreQuestion;
    profile.restoreEnded = BackupRestoreActions::kRestoreEnded;
    profile.requiredTables = BackupRestoreActions::kestrelTables();
    // Keys already copied to headquarters must not be handed out again.
    profile.keptGenerators = { QStringLiteral("gen_master_ser") };
    return profile;
}

} // namespace

BackupRestoreActions::BackupRestoreActions(BackupRestoreHooks hooks)
    : BackupRestoreFlow(kestrelHooks(std::move(hooks)), kestrelProfile())
{
}

QStringList BackupRestoreActions::kestrelTables()
{
    return { QStringLiteral("HEADER_TABLE"), QStringLiteral("DETAILS_TABLE"),
        QStringLiteral("REC_HEADER_TABLE"), QStringLiteral("REC_DETAILS_TABLE"),
        QStringLiteral("TRANS_TABLE") };
}
