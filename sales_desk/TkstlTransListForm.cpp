/*
 * Configures the shared name list window for carriers: the constructor fills a Setup with the
 * table, texts and sizes, and the chosen text comes back through setResult.
 */
#include "sales_desk/TkstlTransListForm.h"

#include <QSize>

TkstlTransListForm::TkstlTransListForm(QWidget *parent)
    : NameListForm(
        Setup {
            .className = QStringLiteral("TkstlTransListForm"),
            .caption = QStringLiteral("Kestrel 運送事業者リスト"),
            .placementName = QStringLiteral("TransListForm"),
            .table = QStringLiteral("TRANS_TABLE"),
            .title = QStringLiteral("運送事業者氏名名称"),
            .columnWidth = 280,
            .maxLength = 30,
            .size = QSize(360, 420),
        },
        parent)
{
}
