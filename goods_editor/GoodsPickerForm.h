#pragma once

#include "goods_editor/GoodsEntryRules.h"
#include "goods_editor/GoodsPickerQuery.h"
#include "shared/SearchListWindow.h"

#include <QSize>

// What the goods editor's four pickers share: a modal window made once at start-up over the goods
// connection (the liquor codes over the local one), both scroll bars shown, the thumb acting when
// released, Esc closing it from anywhere without a choice, the search box's up and down keys moving
// the grid's row. Each showing empties the results; the name lookups read their table afresh.
class GoodsPickerForm : public SearchListWindow {
    Q_OBJECT

protected:
    struct Setup {
        GoodsPicker picker;
        QString className;
        QString caption;
        QString placementName;
        QSize size;
    };
    GoodsPickerForm(const Setup &setup, QWidget *parent);

    virtual void setResults(const CodeAndName &chosen) = 0;

    // The lookups' rules over the editor's goods and local connections.
    GoodsEntryRules &rules() { return m_rules; }

    PickerStatement searchStatement(const QString &text) const override;
    QStringList titles(const TColumnSort &sort) const override;
    void takeChoice(const QStringList &row) override;
    void showEvent(QShowEvent *event) override;

private:
    static SearchListWindow::Setup baseSetup(const Setup &setup, const GoodsPickerQuery &query);
    void probe();
    void OpenList();
    void showList(const PickerStatement &statement);

    GoodsPickerQuery m_query;
    GoodsEntryRules m_rules;
};
