#pragma once

#include "core/KestrelDatabase.h"
#include "core/KestrelSettingsValues.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

struct HeadquartersRebuildCounts {
    int records = 0;
    int answers = 0;
    qint64 generator = 0; // gen_master_ser afterwards
};

// Brings this shop's purchase records and answers back from the headquarters database into the
// local one: only the keys of the shop's range, moved back by its offset, each replacing a local
// row of the same key, every row marked COPY "1"; all in one local transaction or nothing. Then
// gen_master_ser is raised so that new keys stay clear of the rebuilt ones.
class HeadquartersRebuild {
public:
    // Called after each row with the rows done and the rows in all.
    using Progress = std::function<void(int done, int total)>;

    HeadquartersRebuild(
        QSqlDatabase local, QSqlDatabase headquarters, qint64 keyOffset, Progress progress = {});

    // Raises AppError; the local database is then as it was.
    HeadquartersRebuildCounts run();

private:
    void rebuildRecord(const QSqlRecord &header, HeadquartersRebuildCounts &counts);
    void rebuildAnswer(const QSqlRecord &answer, HeadquartersRebuildCounts &counts);
    void step();

    QSqlDatabase m_local;
    QSqlDatabase m_hq;
    qint64 m_offset;
    Progress m_progress;
    int m_done = 0;
    int m_total = 0;
    qint64 m_lowest = 0; // the generator value the rebuilt keys ask for
};

// Everything a rebuild on a worker thread needs, copied on the main thread.
struct RebuildRequest {
    HeadquartersSettings hq;
    ConnectionTarget local; // the main window's local database and account
};

struct RebuildOutcome {
    enum class Kind { Done, BadSettings, LocalConnectFailed, HeadquartersConnectFailed, Failed };
    Kind kind = Kind::Failed;
    QString error; // the reason, for every kind but Done
    HeadquartersRebuildCounts counts;
};

// Opens both connections for the run (on the calling thread), rebuilds and closes them again.
RebuildOutcome RebuildFromHeadquarters(
    const RebuildRequest &request, const HeadquartersRebuild::Progress &progress);
