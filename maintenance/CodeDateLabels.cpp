/*
 * Builds the two date labels from the local database inside one transaction that covers the probe
 * and both reads. The caller's date is the starting value and gives way only to a valid stored
 * one. Any AppError on the way rolls back and yields nothing, so the caller gets either a complete
 * set of texts or none.
 */
#include "maintenance/CodeDateLabels.h"

#include "maintenance/CodeTableRefresh.h"
#include "shared/AppError.h"
#include "shared/JapaneseEraDate.h"
#include "shared/SqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kCodeDateStatement
    = QStringLiteral("select update_date from update_table where update_name = :p0");
const QString kRateDateStatement = QStringLiteral("select LQTAX_DATA_DATE from LQRate_table");

} // namespace

QStringList CodeDateLabels::statements()
{
    return { kAnswerProbeStatement, kTableLookUpStatement, kCodeDateStatement, kRateDateStatement };
}

std::optional<CodeDateLabelTexts> CodeDateLabels::read(QSqlDatabase local, const QDateTime &codeUpdateDate)
{
    if (!local.isOpen())
        return std::nullopt;
    // The probe runs in the reads' transaction: each transaction's start writes the file's header
    // and its transaction inventory, synchronously with forced writes.
    if (!local.transaction())
        return std::nullopt;
    if (!ConnectionAnswers(local)) {
        local.rollback();
        return std::nullopt;
    }
    try {
        CodeDateLabelTexts texts;
        texts.codeUpdateDate = codeUpdateDate;
        // Without this check a database that has no UPDATE_TABLE would fail the select and lose
        // the tax rate label too.
        if (CodeTableRefresh::tableExists(local, QStringLiteral("UPDATE_TABLE"))) {
            QSqlQuery query(local);
            SqlPrepare(query, kCodeDateStatement);
            query.bindValue(QStringLiteral(":p0"), QStringLiteral("code_update_date"));
            SqlExec(query);
            // A missing row or a NULL date leaves the caller's date in place.
            if (query.next() && query.value(0).toDate().isValid())
                texts.codeUpdateDate = QDateTime(query.value(0).toDate(), QTime(0, 0));
        }
        texts.codeUpdateDateLabel
            = QStringLiteral("適用コード改定日：") + FormatJapaneseEraDate(texts.codeUpdateDate.date());

        QSqlQuery rates(local);
        rates.setForwardOnly(true);
        SqlPrepare(rates, kRateDateStatement);
        SqlExec(rates);
        // Only the first row is read, so its date stands for the whole rate table.
        if (rates.next())
            texts.lqTaxRateLabel = QStringLiteral("適用酒税率：")
                + FormatJapaneseEraDate(rates.value(0).toDate()) + QStringLiteral("～");
        // Ends the select before the commit, since it stopped after one row and would still be
        // open.
        rates.finish();
        if (!local.commit())
            throw AppError(local.lastError().text());
        return texts;
    } catch (const AppError &) {
        local.rollback();
        return std::nullopt;
    }
}
