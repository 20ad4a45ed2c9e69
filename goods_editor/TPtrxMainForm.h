#pragma once

#include "goods_editor/GoodsEntryRules.h"
#include "goods_editor/LocalCodeTables.h"
#include "shared/TColumnSort.h"

#include <QMainWindow>
#include <functional>
#include <optional>

class GoodsListModel;
class QComboBox;
class QDBusVariant;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TBackupSplashForm;
class TNumberEdit;
class TplDBGrid;

// Pantrix's main window: the entry fields of one goods row above, the goods list below. The rules
// behind the fields are GoodsEntryRules; this window maps its controls to them and shows results.
class TPtrxMainForm : public QMainWindow {
    Q_OBJECT

public:
    // The JAN field's colour while its check digit fails (14604281).
    static const QColor kJanErrorColor;

    enum class Picker { Supplier, Category, Color, LqCode };

    explicit TPtrxMainForm(QWidget *parent = nullptr);
    ~TPtrxMainForm() override;

    // Bound by the window table: the gear button's settings window, Button3's import window, the
    // pickers (the chosen code and name; empty ones when closed without a choice), the close's backup.
    void setOpenSettings(std::function<void()> open) { m_openSettings = std::move(open); }
    void setOpenImport(std::function<void()> open) { m_openImport = std::move(open); }
    void setPickCode(std::function<CodeAndName(Picker)> pick) { m_pickCode = std::move(pick); }
    void setCloseBackup(
        std::function<QString()> folder, std::function<void()> backup, TBackupSplashForm *splash);

    QWidget *GoodsEntryArea() const { return m_entryArea; }
    TplDBGrid *plDBGrid1() const { return m_grid; }
    GoodsListModel *goodsList() const { return m_list; }
    GoodsEntryRules &rules() { return m_rules; }
    TColumnSort ColumnSort;

    // Run by the settings window's connect: brings the goods table up to date, then the list.
    void UpdateDB_Unit();
    void RefreshButtonClick();
    // The probe the list windows run before they query.
    void DBCheckConnect_Reconnect();
    void OpenGoodsList();
    // Lets go of the list's statement: run before its connection is closed.
    void CloseGoodsList();

    // A second start asked for this window: restored when minimised and brought to the front.
    void BringForward();

    // The window's actions under their handler names.
    void FormShow();
    void ClearButtonClick();
    void Button1Click(); // in-store code
    void Button4Click(); // duplicate check
    void AddButtonClick(); // register
    void Button5Click(); // call-up
    void Button6Click(); // delete
    void Button7Click(); // price without liquor tax
    void Button8Click(); // liquor-tax rate
    void Taxfree_lqIndividualComboBoxChange();
    void JanCodeLEditChange();
    void ApplySystemTheme();

    bool janFieldMarked() const { return m_janMarked; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void buildWindow();
    QWidget *buildLiquorPanel();
    void setTabOrder();
    void watch(QWidget *control);
    bool enterPressed(QObject *watched);
    void lookupOnEnter(Picker picker);
    void pick(Picker picker);
    void focusNextControls(int count);
    void dropDown(QComboBox *combo);
    void colourLiquorPanel();
    GoodsRecord fieldsAsRecord() const;
    void fillFields(const CalledUpGoods &called);
    void showError(const QString &text);

    GoodsEntryRules m_rules;
    GoodsListModel *m_list = nullptr;
    bool m_firstShown = false;
    bool m_janMarked = false;
    std::optional<double> m_calledAlcohol; // a called-up degree the field shows rounded

    QWidget *m_entryArea = nullptr;
    QToolButton *m_gearButton = nullptr;
    QPushButton *m_inStoreButton = nullptr;
    QPushButton *m_csvButton = nullptr;
    QLineEdit *m_jan = nullptr;
    QPushButton *m_dupButton = nullptr;
    QLabel *m_janLabel = nullptr;
    QLabel *m_serLabel = nullptr;
    QLineEdit *m_goodsCode = nullptr;
    QLineEdit *m_goodsName = nullptr;
    QLineEdit *m_makerName = nullptr;
    QLineEdit *m_suppCode = nullptr;
    QPushButton *m_suppButton = nullptr;
    QLineEdit *m_suppName = nullptr;
    QLineEdit *m_catCode = nullptr;
    QPushButton *m_catButton = nullptr;
    QLineEdit *m_catName = nullptr;
    QLineEdit *m_colorCode = nullptr;
    QPushButton *m_colorButton = nullptr;
    QLineEdit *m_colorName = nullptr;
    TNumberEdit *m_price1 = nullptr;
    TNumberEdit *m_price2 = nullptr;
    QComboBox *m_taxCombo = nullptr;
    QComboBox *m_goodsTypeCombo = nullptr;
    QComboBox *m_lqIndividualCombo = nullptr;
    QComboBox *m_unitCombo = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_callUpButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QFrame *m_lqPanel = nullptr;
    QLineEdit *m_lqCode = nullptr;
    QPushButton *m_lqCodeButton = nullptr;
    QLineEdit *m_lqCodeName = nullptr;
    TNumberEdit *m_lqAlcohol = nullptr;
    QPushButton *m_rateButton = nullptr;
    TNumberEdit *m_lqTaxRate = nullptr;
    TNumberEdit *m_lqCapacity = nullptr;
    QPushButton *m_priceButton = nullptr;
    TNumberEdit *m_lqPrice = nullptr;
    QLabel *m_lqDateLabel = nullptr;
    TplDBGrid *m_grid = nullptr;
    QList<QLabel *> m_wrappingCaptions;

    std::function<void()> m_openSettings;
    std::function<void()> m_openImport;
    std::function<CodeAndName(Picker)> m_pickCode;
    std::function<QString()> m_backupFolder;
    std::function<void()> m_backup;
    TBackupSplashForm *m_splash = nullptr;
};
