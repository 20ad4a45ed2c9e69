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
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;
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
    // Reads the tax, goods-type and liquor-applicability lists again: run after every successful
    // connect, so a connect that failed at start and was mended later still fills them.
    void ReadEntryLists();
    // The refusal of a registration while one of those lists is empty; empty when all are filled.
    QString emptyEntryList() const;
    // Reads the list again with its statement; the current row stays current where it sat on screen
    // once the new rows are in.
    void RefreshButtonClick();
    // The probe the list windows run before they query.
    void DBCheckConnect_Reconnect();
    void OpenGoodsList();
    // The goods list's column widths and sort under "Grid1" of the grid layout file. The sort read
    // is the one the list first opens with (the opening order when it names no sortable column).
    void LoadListLayout();
    void SaveListLayout() const;
    // Lets go of the list's statement and its worker's connection: run before the connections close.
    void CloseGoodsList();

    // The goods list's search: run when the program is idle after the search box changed, and by a
    // click on a sortable title. The rows shown stay until the new ones arrive.
    void ApplicationEvents1Idle();
    void RunGoodsSearch();
    void DBGrid1TitleClick(int column);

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
    // Closes as the close does but asks nothing (a termination signal): no backup is offered, and an
    // open dialog is left unanswered.
    void closeWithoutQuestions();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    // The window's parts: the entry fields on the left, row by row, the liquor panel on the right,
    // the search box and goods list below, then the actions of its controls.
    void buildWindow();
    QWidget *buildEntryFields();
    void addTopRow(QGridLayout *grid, int &row);
    void addTextRows(QGridLayout *grid, int &row);
    void addCodeRows(QGridLayout *grid, int &row);
    void addPriceAndListRows(QGridLayout *grid, int &row);
    void addEntryButtons(QGridLayout *grid, int &row);
    QWidget *buildLiquorPanel();
    void buildGoodsList(QWidget *central, QVBoxLayout *layout);
    void connectActions();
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
    // The list's statement again, the current row kept where it was on screen.
    void reopenList();
    void readListLookups();
    bool readTaxList();
    bool readLocalLists();
    int rowsShown() const;
    void searchTextChanged();
    void goodsListOpened(quint64 generation);
    void goodsListFailed(quint64 generation, const QString &message);

    GoodsEntryRules m_rules;
    GoodsListModel *m_list = nullptr;
    QString SearchText; // the search text last run
    // The idle moment after a change of the search box: a zero-time single shot.
    QTimer *m_idleTimer = nullptr;
    // The latest search was dropped for a newer text, so the next idle moment searches again.
    bool m_searchDropped = false;
    // Where a refresh puts the current row once its rows are in.
    struct Placement {
        quint64 generation = 0;
        int row = -1;
        int top = 0;
        int column = 1;
    } m_placement;
    quint64 m_quietGeneration = 0; // the opening list, whose failure is not shown
    std::optional<TColumnSort> m_restoredSort; // read from the layout file, for the first opening
    bool m_firstShown = false;
    bool m_janMarked = false;
    bool m_noQuestions = false;
    bool m_closing = false;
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
