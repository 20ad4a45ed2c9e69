#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The two date labels of the settings window: which code tables and which liquor-tax rates are
// installed, read from the local database.
struct CodeDateLabelTexts {
    QDateTime codeUpdateDate; // the "code_update_date" row, else the date given
    QString codeUpdateDateLabel; // "適用コード改定日：" and the date in era form
    std::optional<QString> lqTaxRateLabel; // empty when LQRATE_TABLE has no row: the label keeps its text
};

class CodeDateLabels {
public:
    // Reads the dates over the local connection, which is probed but not reopened. Returns nothing
    // when the probe fails or a statement fails (the transaction is then rolled back): the labels
    // and CodeUpdateDate keep their values.
    static std::optional<CodeDateLabelTexts> read(QSqlDatabase local, const QDateTime &codeUpdateDate);
    // The statements read() runs.
    static QStringList statements();
};
