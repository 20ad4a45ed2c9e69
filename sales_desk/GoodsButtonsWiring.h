#pragma once

#include "core/GoodsButtonPages.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class GoodsButtonsSplitSizer;
class KestrelDatabase;
class QAction;
class QBoxLayout;
class QMenu;
class QSplitter;
class QTabWidget;
class QWidget;
class TKstlGoodsFrame;
class TkstlButton;

// The goods-button pages of the goods tab (PageControl2 below the goods lines): building them from
// the local database, saving every edit at once, the button and page menus with their dialogs and
// the press of a button into the active goods line.
class GoodsButtonsWiring : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<KestrelDatabase &()> database;
        std::function<bool()> browseMode; // headquarters browsing: the pages are read-only
        std::function<bool(const QString &)>
            janCodeSearch; // raises AppError when the goods database stays closed
        std::function<TKstlGoodsFrame *()> activeFrame;
        std::function<void()> showFirstPage; // PageControl1's first tab
        // The main window's page-menu opening: keeps the tab under the point as Click_PageIndex.
        std::function<void(const QPoint &globalPos)> pageMenuOpening;
        std::function<int()> clickPageIndex;
        // The dialogs, modally; each returns whether the clerk registered. Not set: the program's own
        // windows (and QColorDialog for the colour).
        std::function<bool(GoodsButtonFace &)> setButtonDialog; // TkstlSetButtonForm
        std::function<bool(GoodsButtonFace &)> setButton2Dialog; // TkstlSetButton2Form
        std::function<std::optional<QString>(const QString &title)> pageNameDialog; // TkstlPCNameForm
        std::function<std::optional<QColor>(const QColor &initial)> colorDialog;
    };

    // Builds Splitter2 with the goods lines above PageControl2 into `layout` of the goods tab.
    // `pageCount` is the main window's P2PageCount.
    GoodsButtonsWiring(QWidget *window, QBoxLayout *layout, QWidget *goodsLines, int &pageCount);
    ~GoodsButtonsWiring() override;

    Hooks &hooks() { return m_hooks; }
    QTabWidget *PageControl2() const { return m_pages; }
    QMenu *setButtonPopupMenu() const { return m_buttonMenu; }
    QMenu *PageControlPopupMenu() const { return m_pageMenu; }
    // PageControl2's height: the "MainForm" placement's split value. -1 keeps the default height.
    int pagesHeight() const;
    void setPagesHeight(int height);

    // Rebuilds the pages from the tables; reports a failure itself and then keeps the edits disabled.
    void ResetMainFormButton();
    // Rewrites the tables from the pages; false (and reported) when that failed, false without a
    // word while editing is not allowed (browse mode, or the last load failed).
    bool SaveButtons();
    void AddButtonPage(const QString &ACaption);
    void GoodsButtonClick(QObject *Sender);
    // Whether the menus' edit commands are allowed.
    bool editable() const;

    // The menus' openings, as a right click runs them.
    void buttonMenuOpening(TkstlButton *button);
    void pageMenuOpening(const QPoint &globalPos);
    QPointer<TkstlButton> SetButtonCompo;

    // The page's buttons in grid order (empty for a position without a page).
    QList<TkstlButton *> pageButtons(int pageIndex) const;
    QString pageCaption(int pageIndex) const;

private:
    void buildMenus();
    void bindButton(TkstlButton *button);
    void setPageCaption(int pageIndex, const QString &caption);
    int pageOf(const TkstlButton *button, int *index) const;
    void shiftButtons(bool insert);
    void registerButton(bool singleItem);
    void changeColor();
    void clearButton();
    void deletePage();
    void movePage(bool toFront);
    void renamePage();
    void loadCustomColors();
    void saveCustomColors();

    QWidget *m_window;
    Hooks m_hooks;
    int &m_pageCount;
    bool m_loaded = false;
    // The pages as the database held them when last read or saved here.
    QList<GoodsButtonPage> m_storedPages;
    int m_pagesHeight = 240;
    QSplitter *m_splitter = nullptr;
    GoodsButtonsSplitSizer *m_sizer = nullptr;
    QTabWidget *m_pages = nullptr;
    QMenu *m_buttonMenu = nullptr;
    QMenu *m_pageMenu = nullptr;
    QList<QAction *> m_buttonEdits;
    QList<QAction *> m_pageEdits;
};
