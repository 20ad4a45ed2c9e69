/*
 * Reads the rate bands of one item code from the local database into a list, within one
 * transaction; a code without rows gives an empty list.
 */
#include "shared/LiquorTaxBand.h"

#include "shared/SqlHelpers.h"

QList<LiquorTaxBand> ReadLiquorTaxBands(QSqlDatabase db, const QString &lqCode)
{
    return RunInTransaction(db, [&] {
        QList<LiquorTaxBand> bands;
        QSqlQuery query(db);
        // The rows are read once, first to last, so the driver need not keep earlier ones for
        // going back.
        query.setForwardOnly(true);
        SqlPrepare(query,
            QStringLiteral("SELECT LQCODE_CODE, LQTAX_ALC_MIN, LQTAX_ALC_MAX, LQTAX_ALC_THR, LQTAX_PRG_RATE, "
                           "LQTAX_BASE_RATE, LQTAX_DATA_DATE FROM LQRATE_TABLE WHERE LQCODE_CODE = ?"));
        query.addBindValue(lqCode);
        SqlExec(query);
        while (query.next())
            bands << LiquorTaxBand { TrimCharPadding(query.value(0).toString()), query.value(1).toInt(),
                query.value(2).toInt(), query.value(3).toInt(), query.value(4).toInt(),
                query.value(5).toInt(), query.value(6).toDate() };
        return bands;
    });
}
