/*
 * Shows the goods-button pages below the goods lines, with the widgets themselves as the working
 * copy of what the local database holds. ResetMainFormButton reads the tables, builds one tab per
 * stored page and keeps a snapshot in m_storedPages. A menu command first asks editable(), then
 * changes faces or tabs, then calls SaveButtons, which collects the pages back from the widgets
 * and writes them only while the database still matches the snapshot. The menu openings have to
 * run before a command, because they set the button or page it works on. A press takes another
 * path: GoodsButtonClick turns the face into an action on the active goods line or a code search.
 */
#include "sales_desk/GoodsButtonsWiring.h"

#include "core/KestrelDatabase.h"
#include "maintenance/TkstlPCNameForm.h"
#include "maintenance/TkstlSetButton2Form.h"
#include "maintenance/TkstlSetButtonForm.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlButton.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/ColorMath.h"
#include "shared/LayoutSettings.h"
#include "shared/TNumberEdit.h"

#include <QBoxLayout>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>

namespace {

const QString kLoadFailed = QStringLiteral("データベースに接続できませんでした。");
const QString kSaveFailed = QStringLiteral("データベースエラー：ボタンの保存が行えませんでした");
const QString kChangedElsewhere
    = QStringLiteral("ボタンページが他のPCで変更されていたため、この変更は保存しませんでした。\r\n"
                     "最新のボタンページを読み込み直しますので、もう一度操作してください。");
// Holds the page number on the sheet and its panel; pageButtons builds the object names it looks
// for from it.
const char *const kTag = "Tag";
// Marks a button whose click is already connected, so that binding it again adds no second
// connection and one press stays one action.
const char *const kBound = "goodsButtonBound";

// Qt reads a single & in a tab text as a shortcut mark, so "A&B" is stored in the tab as "A&&B".
QString forTab(QString caption)
{
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&")); // no mnemonic in a page title
}

// Undoes forTab, so that the caption saved or offered for renaming is the real one: "A&&B" gives
// "A&B". Reading tabText without it would double the signs in the database with each save.
QString fromTab(QString caption)
{
    return caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Takes the getter of the wanted window as a member pointer. The result is null while no
// KestrelForms exists, so callers have to test it before opening the dialog.
template <class Form> Form *programForm(Form *(KestrelForms::*which)() const)
{
    KestrelForms *forms = KestrelForms::current();
    return forms ? (forms->*which)() : nullptr;
}

void centreOver(QWidget &dialog, QWidget *window)
{
    // A window given its size by its own code keeps it (the goods-row window's grid wants its
    // room); the others take the size their content asks for.
    if (!dialog.testAttribute(Qt::WA_Resized))
        dialog.adjustSize();
    FitWindowIntoScreen(dialog, window);
}

} // namespace

// The split between the lines and the pages is set once the splitter has its height.
class GoodsButtonsSplitSizer : public QObject {
public:
    // The sizer is a child of the splitter and goes with it. It asks for the height through a
    // function, so a value set later is the one used.
    GoodsButtonsSplitSizer(QSplitter *splitter, std::function<int()> pagesHeight)
        : QObject(splitter)
        , m_splitter(splitter)
        , m_pagesHeight(std::move(pagesHeight))
    {
        splitter->installEventFilter(this);
    }
    void apply()
    {
        // A hidden goods tab has no real height yet; its split is set when it first shows.
        const int total = m_splitter->height() - m_splitter->handleWidth();
        if (!m_splitter->isVisible() || total <= 0)
            return;
        // With a splitter 605 high and a handle of 5, total is 600; a wanted 240 gives 360 for the
        // lines and 240 for the pages. A wanted height above total is cut to total, so the first
        // size cannot become negative.
        const int pages = qBound(0, m_pagesHeight(), total);
        m_splitter->setSizes({ total - pages, pages });
        // From here on the event filter leaves the split alone, so a later resize does not undo a
        // handle the clerk has dragged.
        m_applied = true;
    }
    void reset() { m_applied = false; }
    bool applied() const { return m_applied; }

protected:
    // Retries on Show and Resize until apply() has succeeded once. It returns false so that the
    // splitter still handles the event itself.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_applied && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply();
        return false;
    }

private:
    QSplitter *m_splitter;
    std::function<int()> m_pagesHeight;
    bool m_applied = false;
};

GoodsButtonsWiring::GoodsButtonsWiring(
    QWidget *window, QBoxLayout *layout, QWidget *goodsLines, int &pageCount)
    : QObject(window)
    , m_window(window)
    , m_pageCount(pageCount)
{
    // The parent is read before addWidget moves goodsLines into the splitter; afterwards it would
    // be the splitter itself.
    m_splitter = new QSplitter(Qt::Vertical, goodsLines->parentWidget());
    m_splitter->setObjectName(QStringLiteral("Splitter2"));
    m_splitter->setChildrenCollapsible(false);
    // The lines go in first and the pages second: the stretch factors and the sizer's setSizes
    // both count on positions 0 and 1.
    m_splitter->addWidget(goodsLines);
    m_pages = new QTabWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("PageControl2"));
    m_pages->setTabPosition(QTabWidget::South);
    m_pages->tabBar()->setUsesScrollButtons(true); // one row of tabs that scrolls
    m_pages->tabBar()->setExpanding(false);
    m_pages->setStyleSheet(QStringLiteral("QTabBar::tab { height: 50px; min-width: 80px; }"));
    m_pages->setMinimumHeight(90);
    m_splitter->addWidget(m_pages);
    // Extra window height goes to the goods lines, while the pages keep theirs.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_sizer = new GoodsButtonsSplitSizer(m_splitter, [this] { return m_pagesHeight; });
    layout->addWidget(m_splitter);

    m_pages->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pages, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QPoint global = m_pages->mapToGlobal(pos);
        // Has to come before exec, which blocks until the menu closes: it notes the clicked page
        // and sets which commands are enabled.
        pageMenuOpening(global);
        m_pageMenu->exec(global);
    });
    buildMenus();
}

GoodsButtonsWiring::~GoodsButtonsWiring() = default;

// Creates both menus once. Each command is also put into m_buttonEdits or m_pageEdits, the lists
// through which the openings switch commands on and off, so a command added past the helper would
// stay enabled in browse mode.
void GoodsButtonsWiring::buildMenus()
{
    m_buttonMenu = new QMenu(m_window);
    m_buttonMenu->setObjectName(QStringLiteral("setButtonPopupMenu"));
    const auto add
        = [](QMenu *menu, const char *name, const QString &text, auto slot, QList<QAction *> &edits) {
              QAction *action = menu->addAction(text);
              action->setObjectName(QString::fromLatin1(name));
              QObject::connect(action, &QAction::triggered, menu, slot);
              edits.append(action);
              return action;
          };
    add(
        m_buttonMenu, "SetButtonDeptItem", QStringLiteral("登録（部門管理）"),
        [this] { registerButton(false); }, m_buttonEdits);
    add(
        m_buttonMenu, "SetButtonGoodsItem", QStringLiteral("登録（単品管理）"),
        [this] { registerButton(true); }, m_buttonEdits);
    add(
        m_buttonMenu, "SetButtonColorItem", QStringLiteral("ボタン色変更"), [this] { changeColor(); },
        m_buttonEdits);
    m_buttonMenu->addSeparator();
    add(
        m_buttonMenu, "SetButtonInsertItem", QStringLiteral("挿入"), [this] { shiftButtons(true); },
        m_buttonEdits);
    add(
        m_buttonMenu, "SetButtonDeleteItem", QStringLiteral("削除"), [this] { shiftButtons(false); },
        m_buttonEdits);
    add(
        m_buttonMenu, "SetButtonClearItem", QStringLiteral("内容クリア"), [this] { clearButton(); },
        m_buttonEdits);

    m_pageMenu = new QMenu(m_window);
    m_pageMenu->setObjectName(QStringLiteral("PageControlPopupMenu"));
    add(
        m_pageMenu, "N2", QStringLiteral("ページ追加"),
        [this] {
            // The commands check again for themselves, since the enabled state was only set when
            // the menu opened.
            if (!editable())
                return;
            AddButtonPage(QStringLiteral("New"));
            // Pressed at once, not only after the next connect.
            for (TkstlButton *button : pageButtons(m_pages->count() - 1))
                bindButton(button);
            SaveButtons();
        },
        m_pageEdits);
    add(
        m_pageMenu, "N1", QStringLiteral("ページ削除"), [this] { deletePage(); }, m_pageEdits);
    m_pageMenu->addSeparator();
    add(
        m_pageMenu, "N4", QStringLiteral("ページを前へ移動"), [this] { movePage(true); }, m_pageEdits);
    add(
        m_pageMenu, "N5", QStringLiteral("ページを後へ移動"), [this] { movePage(false); }, m_pageEdits);
    m_pageMenu->addSeparator();
    add(
        m_pageMenu, "N7", QStringLiteral("タイトル名変更"), [this] { renamePage(); }, m_pageEdits);
}

int GoodsButtonsWiring::pagesHeight() const
{
    // Until the splitter was laid out the page control's height means nothing yet.
    return m_sizer->applied() ? m_pages->height() : m_pagesHeight;
}

// A negative height is ignored and the present one stays. The reset comes before apply() so that,
// when the splitter is still hidden and apply() gives up, the next Show or Resize sets the new
// split.
void GoodsButtonsWiring::setPagesHeight(int height)
{
    if (height < 0)
        return;
    m_pagesHeight = height;
    m_sizer->reset();
    m_sizer->apply();
}

// Needs a completed load and a database hook; a browseMode hook that is not set counts as not
// browsing.
bool GoodsButtonsWiring::editable() const
{
    return m_loaded && m_hooks.database && !(m_hooks.browseMode && m_hooks.browseMode());
}

// Appends an empty page as the last tab. Faces and click connections are left to the caller, which
// reaches the new buttons through pageButtons.
void GoodsButtonsWiring::AddButtonPage(const QString &ACaption)
{
    m_pages->setUpdatesEnabled(false);
    // The number comes from a running count, not from the tab position. With pages 0, 1 and 2 and
    // page 1 deleted, the next one is 3, so its object names cannot clash with those of a page
    // still there.
    const int n = ++m_pageCount;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("PC2TabSheet") + QString::number(n));
    sheet->setProperty(kTag, n);
    auto *sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(sheet);
    panel->setObjectName(QStringLiteral("GridPanel") + QString::number(n));
    panel->setProperty(kTag, n);
    sheetLayout->addWidget(panel);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    // Equal stretches and ignored size hints divide the page evenly.
    for (int column = 0; column < GoodsButtonPages::kColumns; ++column)
        grid->setColumnStretch(column, 1);
    for (int row = 0; row < GoodsButtonPages::kRows; ++row)
        grid->setRowStretch(row, 1);
    for (int i = 0; i < GoodsButtonPages::kButtonsPerPage; ++i) {
        auto *button = new TkstlButton(panel);
        button->setObjectName(QStringLiteral("PC%1Button%2").arg(n).arg(i));
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        button->setWordWrap(true);
        button->setFocusPolicy(Qt::NoFocus); // the goods line keeps the focus
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint &pos) {
            buttonMenuOpening(button);
            m_buttonMenu->exec(button->mapToGlobal(pos));
        });
        // Fills row by row: button 0 is at the top left, and button number kColumns starts the
        // second row.
        grid->addWidget(button, i / GoodsButtonPages::kColumns, i % GoodsButtonPages::kColumns);
    }
    m_pages->addTab(sheet, forTab(ACaption));
    m_pages->setUpdatesEnabled(true);
}

// May be called repeatedly for one button; the flat look is set each time, the click is connected
// once.
void GoodsButtonsWiring::bindButton(TkstlButton *button)
{
    button->setFlat(true);
    if (button->property(kBound).toBool())
        return;
    button->setProperty(kBound, true);
    connect(button, &QPushButton::clicked, this, [this, button] { GoodsButtonClick(button); });
}

// Goes from the tab position to the page number and from there to the names. If page 3 has been
// moved to the first tab, position 0 looks for "PC3Button0", "PC3Button1" and so on. A button not
// found is skipped, so callers use the list's size.
QList<TkstlButton *> GoodsButtonsWiring::pageButtons(int pageIndex) const
{
    QList<TkstlButton *> buttons;
    QWidget *sheet = pageIndex >= 0 ? m_pages->widget(pageIndex) : nullptr;
    if (!sheet)
        return buttons;
    const QString n = QString::number(sheet->property(kTag).toInt());
    auto *panel = sheet->findChild<QWidget *>(QStringLiteral("GridPanel") + n);
    if (!panel)
        return buttons;
    for (int i = 0; i < GoodsButtonPages::kButtonsPerPage; ++i)
        if (auto *button = panel->findChild<TkstlButton *>(QStringLiteral("PC%1Button%2").arg(n).arg(i)))
            buttons.append(button);
    return buttons;
}

QString GoodsButtonsWiring::pageCaption(int pageIndex) const
{
    return fromTab(m_pages->tabText(pageIndex));
}

void GoodsButtonsWiring::setPageCaption(int pageIndex, const QString &caption)
{
    m_pages->setTabText(pageIndex, forTab(caption));
}

void GoodsButtonsWiring::ResetMainFormButton()
{
    if (m_hooks.showFirstPage)
        m_hooks.showFirstPage();
    // Cleared before anything can fail, so that each early return below leaves the edits disabled.
    // A failed connection keeps the old pages on screen; a failed load leaves none.
    m_loaded = false;
    if (!m_hooks.database)
        return;
    KestrelDatabase &database = m_hooks.database();
    try {
        database.checkConnect(KestrelDatabase::Connection::Local1);
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Warning, MsgButton::OK);
        return;
    }
    while (m_pages->count() > 0) {
        QWidget *sheet = m_pages->widget(m_pages->count() - 1);
        m_pages->removeTab(m_pages->count() - 1);
        // removeTab only takes the sheet out of the tabs, so it is deleted here with its buttons.
        // SetButtonCompo, a QPointer, becomes null if it pointed to one of them.
        delete sheet;
    }
    // AddButtonPage counts up first, so the first page gets number 0.
    m_pageCount = -1;
    QList<GoodsButtonPage> pages;
    try {
        pages = GoodsButtonPages::load(database.database(KestrelDatabase::Connection::Local1));
    } catch (const AppError &) {
        AppMessageDlg(kLoadFailed, MsgKind::Warning, MsgButton::OK);
        return;
    }
    m_pages->setUpdatesEnabled(false);
    for (int k = 0; k < pages.size(); ++k) {
        AddButtonPage(pages[k].caption);
        const QList<TkstlButton *> buttons = pageButtons(k);
        // Stops at the shorter of the two lists: stored faces beyond the grid are not shown, and
        // buttons without a stored face are not bound here.
        for (int i = 0; i < pages[k].buttons.size() && i < buttons.size(); ++i) {
            bindButton(buttons[i]);
            buttons[i]->setFace(pages[k].buttons[i]);
        }
    }
    m_pages->setUpdatesEnabled(true);
    // The snapshot and m_loaded are set last, once the pages on screen match what was read;
    // SaveButtons compares against this snapshot.
    m_storedPages = pages;
    m_loaded = true;
    loadCustomColors();
}

// Writes the whole set of pages, not just the changed button. The order of the tabs is the order
// saved, which is why moving a tab is all movePage has to do.
bool GoodsButtonsWiring::SaveButtons()
{
    if (!editable())
        return false;
    KestrelDatabase &database = m_hooks.database();
    try {
        database.checkConnect(KestrelDatabase::Connection::Local1);
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Warning, MsgButton::OK);
        return false;
    }
    QList<GoodsButtonPage> pages;
    for (int k = 0; k < m_pages->count(); ++k) {
        GoodsButtonPage page { pageCaption(k), {} };
        for (TkstlButton *button : pageButtons(k))
            page.buttons.append(button->face());
        pages.append(page);
    }
    // Another PC may have saved the pages since they were read: its pages are never overwritten
    // from this PC's older copy.
    QSqlDatabase db = database.database(KestrelDatabase::Connection::Local1);
    try {
        if (!GoodsButtonPages::saveIfUnchanged(db, m_storedPages, pages)) {
            AppMessageDlg(kChangedElsewhere, MsgKind::Warning, MsgButton::OK);
            // The refused edit is dropped with the old widgets, and the newer pages take their
            // place.
            ResetMainFormButton();
            return false;
        }
    } catch (const AppError &) {
        // The edit stays on screen and the snapshot stays as it was, so the next successful save
        // includes it.
        AppMessageDlg(kSaveFailed, MsgKind::Warning, MsgButton::OK);
        return false;
    }
    // Reads the pages back so that the next comparison uses what the database returns. A failure
    // here still ends in true, because the save itself went through.
    try {
        m_storedPages = GoodsButtonPages::load(db);
    } catch (const AppError &) {
        m_storedPages = {}; // unknown: the next edit is refused and the pages read again
    }
    saveCustomColors();
    return true;
}

// clickAction decides from the face and the goods name now in the line, with an empty name when no
// line is active. A code search is handled before the test for a line, as it needs none here; the
// other kinds write into the line.
void GoodsButtonsWiring::GoodsButtonClick(QObject *Sender)
{
    auto *button = qobject_cast<TkstlButton *>(Sender);
    if (!button)
        return;
    TKstlGoodsFrame *frame = m_hooks.activeFrame ? m_hooks.activeFrame() : nullptr;
    const GoodsButtonAction action
        = GoodsButtonPages::clickAction(button->face(), frame ? frame->goodsNameEdit->text() : QString());
    if (action.kind == GoodsButtonAction::Kind::JanLookup) {
        if (!m_hooks.janCodeSearch)
            return;
        try {
            m_hooks.janCodeSearch(action.janCode);
        } catch (const AppError &error) {
            AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        }
        return;
    }
    if (!frame)
        return;
    // A department press starts the line anew, without code and with price 0; the other kind
    // replaces the name only and keeps code and price.
    if (action.kind == GoodsButtonAction::Kind::Department) {
        frame->janCodeEdit->clear();
        frame->goodsNameEdit->setText(action.goodsName);
        frame->priceNEdit->setAsInteger(0);
    } else {
        frame->goodsNameEdit->setText(action.goodsName);
    }
    // Goods type and reduced type are optional: when the action has none, the line's present
    // choice stays.
    if (action.goodsType)
        (*action.goodsType == TkstlGoodsType::gtConsum ? frame->goodsType2RB : frame->goodsType1RB)
            ->setChecked(true);
    if (action.reducedType)
        (*action.reducedType == TkstlReducedType::rtReduced ? frame->reduced2RB : frame->reduced1RB)
            ->setChecked(true);
    frame->focusQuantity();
}

// Keeps the clicked button in SetButtonCompo for the commands that follow; a null button leaves
// the earlier one in place.
void GoodsButtonsWiring::buttonMenuOpening(TkstlButton *button)
{
    if (button)
        SetButtonCompo = button;
    const bool on = editable();
    for (QAction *action : std::as_const(m_buttonEdits))
        action->setEnabled(on);
}

void GoodsButtonsWiring::pageMenuOpening(const QPoint &globalPos)
{
    // The hook runs first because it decides whether "N1" is enabled. The code below overrides
    // that only to disable it, and otherwise skips "N1" when enabling the rest.
    if (m_hooks.pageMenuOpening)
        m_hooks.pageMenuOpening(globalPos); // Click_PageIndex and "ページ削除"
    if (!editable())
        for (QAction *action : std::as_const(m_pageEdits))
            action->setEnabled(false);
    else
        for (QAction *action : std::as_const(m_pageEdits))
            if (action->objectName() != QLatin1String("N1"))
                action->setEnabled(true);
}

// Searches the tabs in order and returns the tab position, with the place in the grid in `index`.
// When the button is on no page the result is -1 and `index` is not touched.
int GoodsButtonsWiring::pageOf(const TkstlButton *button, int *index) const
{
    for (int k = 0; k < m_pages->count(); ++k) {
        const int i = int(pageButtons(k).indexOf(button));
        if (i >= 0) {
            *index = i;
            return k;
        }
    }
    return -1;
}

// Moves the faces, not the widgets, and within one page only, so names and click connections stay
// with their place in the grid.
void GoodsButtonsWiring::shiftButtons(bool insert)
{
    if (!editable() || !SetButtonCompo)
        return;
    int index = -1;
    const int page = pageOf(SetButtonCompo, &index);
    if (page < 0)
        return;
    const QList<TkstlButton *> buttons = pageButtons(page);
    QList<GoodsButtonFace> faces;
    for (TkstlButton *button : buttons)
        faces.append(button->face());
    if (insert)
        GoodsButtonPages::insertAt(faces, index);
    else
        GoodsButtonPages::removeAt(faces, index);
    // Indexes faces by button, so insertAt and removeAt have to leave the list at its length.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setFace(faces[i]);
    SaveButtons();
}

void GoodsButtonsWiring::clearButton()
{
    if (!editable() || !SetButtonCompo)
        return;
    GoodsButtonFace face = SetButtonCompo->face();
    GoodsButtonPages::clearContent(face);
    SetButtonCompo->setFace(face);
    SaveButtons();
}

// Both ways work on a copy of the face: a hook changes it directly, a program window hands its own
// back. A cancelled dialog leaves the button as it was, and the pages are then saved unchanged.
void GoodsButtonsWiring::registerButton(bool singleItem)
{
    if (!editable() || !SetButtonCompo)
        return;
    GoodsButtonFace face = SetButtonCompo->face();
    bool registered = false;
    if (singleItem) {
        if (m_hooks.setButton2Dialog) {
            registered = m_hooks.setButton2Dialog(face);
        } else if (TkstlSetButton2Form *form = programForm(&KestrelForms::kstlSetButton2Form)) {
            if (!form->hooks().database)
                form->hooks().database = m_hooks.database;
            form->setButton(face);
            centreOver(*form, m_window);
            registered = form->exec() == QDialog::Accepted;
            face = form->SetButtonCompo;
        }
    } else if (m_hooks.setButtonDialog) {
        registered = m_hooks.setButtonDialog(face);
    } else if (TkstlSetButtonForm *form = programForm(&KestrelForms::kstlSetButtonForm)) {
        form->setButton(face);
        centreOver(*form, m_window);
        registered = form->exec() == QDialog::Accepted;
        face = form->SetButtonCompo;
    }
    // Tested again because events keep running while the dialog is open, and a rebuild of the
    // pages then would have deleted the button.
    if (registered && SetButtonCompo) {
        SetButtonCompo->setFace(face);
        // A button that got no stored face at loading is bound only now; for one already bound
        // this adds nothing.
        bindButton(SetButtonCompo);
    }
    SaveButtons();
}

void GoodsButtonsWiring::changeColor()
{
    if (!editable() || !SetButtonCompo)
        return;
    GoodsButtonFace face = SetButtonCompo->face();
    const QColor initial = TColorToColor(face.backColor);
    // The inner function runs at once, and only when no hook is set. An invalid colour means the
    // dialog was cancelled; it becomes an empty value, which ends the command without a save.
    const std::optional<QColor> chosen
        = m_hooks.colorDialog ? m_hooks.colorDialog(initial) : [&]() -> std::optional<QColor> {
        const QColor color = QColorDialog::getColor(initial, m_window, QStringLiteral("ボタン色変更"));
        return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
    }();
    if (!chosen || !SetButtonCompo)
        return;
    face.setColor(ColorToTColor(*chosen));
    SetButtonCompo->setFace(face);
    SaveButtons();
}

// Without a hook the index is -1 and nothing happens. The question has No as its default button,
// so Enter alone does not delete the page.
void GoodsButtonsWiring::deletePage()
{
    const int index = m_hooks.clickPageIndex ? m_hooks.clickPageIndex() : -1;
    if (!editable() || index < 0 || index >= m_pages->count())
        return;
    if (AppMessageDlgDef(QStringLiteral("ページ「%1」とそのボタンを削除しますか？").arg(pageCaption(index)),
            MsgKind::Confirmation, MsgButton::Yes | MsgButton::No, MsgButton::No)
        != MsgButton::Yes)
        return;
    // The sheet is fetched before removeTab, since afterwards the same index means the next page.
    QWidget *sheet = m_pages->widget(index);
    m_pages->removeTab(index);
    delete sheet;
    SaveButtons();
}

void GoodsButtonsWiring::movePage(bool toFront)
{
    const int index = m_hooks.clickPageIndex ? m_hooks.clickPageIndex() : -1;
    if (!editable())
        return;
    const int target = GoodsButtonPages::pageMoveTarget(index, m_pages->count(), toFront);
    if (target < 0)
        return;
    // Moving the tab takes its sheet along. The sheet keeps its page number, so from then on
    // number and position can differ.
    m_pages->tabBar()->moveTab(index, target);
    SaveButtons();
}

void GoodsButtonsWiring::renamePage()
{
    const int index = m_hooks.clickPageIndex ? m_hooks.clickPageIndex() : -1;
    if (!editable() || index < 0 || index >= m_pages->count())
        return;
    std::optional<QString> title;
    if (m_hooks.pageNameDialog) {
        title = m_hooks.pageNameDialog(pageCaption(index));
    } else if (TkstlPCNameForm *form = programForm(&KestrelForms::kstlPCNameForm)) {
        form->setPageTitle(pageCaption(index));
        centreOver(*form, m_window);
        if (form->exec() == QDialog::Accepted)
            title = form->pageTitle();
    }
    // `title` stays empty after a cancel, and the caption is then left alone. The index is checked
    // again because pages may have gone while the dialog was open.
    if (title && index < m_pages->count())
        setPageCaption(index, *title);
    SaveButtons();
}

// The custom colours belong to QColorDialog as a whole, not to one dialog. Without stored colours
// they are left as they are, and stored ones beyond customCount() are ignored.
void GoodsButtonsWiring::loadCustomColors()
{
    try {
        const std::optional<QList<int>> colors
            = GoodsButtonPages::readCustomColors(GoodsButtonPages::customColorsPath());
        if (!colors)
            return;
        for (int i = 0; i < colors->size() && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, TColorToColor(colors->at(i)));
    } catch (const AppError &) {
        // no data folder: the dialog keeps its colours
    }
}

// Called after a successful save of the pages, so colours mixed in the dialog are stored along
// with the next edit.
void GoodsButtonsWiring::saveCustomColors()
{
    try {
        QList<int> colors;
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            colors.append(ColorToTColor(QColorDialog::customColor(i)));
        GoodsButtonPages::writeCustomColors(GoodsButtonPages::customColorsPath(), colors);
    } catch (const AppError &) {
        // the custom colours are a convenience; errors are ignored
    }
}
