#pragma once

#include "shared/SqlHelpers.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A statement with its bound values in order; the typed text is only ever in `values`.
struct PickerStatement {
    QString sql;
    QVariantList values;
};

// One way a column can contain the typed text: the column expression and the form of the text.
struct ContainsTerm {
    QString column;
    QString form;
};

// "(a LIKE ? OR b LIKE ? ...)" for the terms, each form bound between two "%" (a "%" or "_" typed
// keeps its wildcard meaning); the values are appended in order. Empty for no terms.
QString AnyTermContains(const QList<ContainsTerm> &terms, QVariantList &values);

// Every row of the statement, each column as text (CHAR padding kept). The query ends before this
// returns, so no cursor of it stays open on the connection. A failure raises AppError.
QList<QStringList> ReadPickerRows(const QSqlDatabase &db, const PickerStatement &statement);
