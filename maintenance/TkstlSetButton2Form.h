#pragma once

#include "core/GoodsButtonPages.h"
#include "shared/TColumnSort.h"

#include <QDialog>
#include <functional>

class KestrelDatabase;
class QButtonGroup;
class QLineEdit;
class QStandardItemModel;
class QTimer;
class QToolButton;
class Tpl2DBGrid;

// "Kestrel ボタンへ商品登録": ties a goods button to one row of the goods table. One of the windows
// created at start-up; it lives until the program ends and keeps its search and sort between
// showings. The caller puts the button into SetButtonCompo, shows the window modally and takes the
// button back.
class TkstlSetButton2Form : public QDialog {
    Q_OBJECT

public:
    // The grid's columns, in order.
    enum Column { JanCode, GoodsCode, GoodsName, Price2, GoodsType, GoodsTypeName, TaxName, TaxCode };

    struct Hooks {
        // The main window's connections: goods rows and TAX_TABLE on the goods one, goods types on
        // the local one. Not set: the list stays empty.
        std::function<KestrelDatabase &()> database;
        // The folder "pantrix" is started from; not set: the folder of the running program.
        std::function<QString()> programFolder;
    };

    explicit TkstlSetButton2Form(QWidget *parent = nullptr);
    ~TkstlSetButton2Form() override;

    Hooks &hooks() { return m_hooks; }
    // The pause in typing after which a changed search text runs its search.
    void setSearchPause(int milliseconds);

    // The button being edited: caption lines, JAN code and the set types fill the fields.
    void setButton(const GoodsButtonFace &button);
    // The button as "ボタンへ登録" left it (unchanged when the window was closed otherwise).
    GoodsButtonFace SetButtonCompo;

    QString SearchText;
    TColumnSort ColumnSort;
    Tpl2DBGrid *pl2DBGrid1 = nullptr;

    void Search();
    void BitBtn1Click(); // reload
    void Button1Click(); // "△商品テーブルから呼び出し"
    void AddButtonClick(); // "ボタンへ登録"
    void Button2Click(); // "商品テーブル編集"
    void titleClick(int column);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void searchIfChanged();
    void copyRow();

    Hooks m_hooks;
    QStandardItemModel *m_model = nullptr;
    QTimer *m_searchPause = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_reload = nullptr;
    QLineEdit *m_name1 = nullptr;
    QLineEdit *m_name2 = nullptr;
    QLineEdit *m_jan = nullptr;
    QButtonGroup *m_goodsType = nullptr;
    QButtonGroup *m_taxType = nullptr;
    bool m_placementRestored = false;
};
