/*
 * Connects the send-result page to the main window by filling function hooks in both directions.
 * The page's hooks let it reach the window's database, tabs, notices and recall buttons; the
 * form's hooks let the shell act on the page. The functions are stored here and run later, so each
 * looks up the current state when it is called.
 */
#include "sales_desk/SendResultWiring.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/TkstlKeyBoardForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "transmission/SendResultPage.h"

#include <QPointer>
#include <QTabWidget>

namespace {

// Must match the page's position in pageControl1; moving the tabs without changing it breaks both
// the active test and the switch.
constexpr int kResultPage = 5;

} // namespace

void BindSendResultPage(TkstlMainForm &form, SendResultPage &page)
{
    TkstlMainForm *window = &form;
    SendResultPageHooks &hooks = page.hooks();
    hooks.target = [window] { return window->database().plan().local; };
    hooks.viewerDatabase = [window] {
        // The connection is checked first, so the database handed out on the next line has been
        // through that check on each call.
        window->database().checkConnect(KestrelDatabase::Connection::Local1);
        return window->database().database(KestrelDatabase::Connection::Local1);
    };
    hooks.pageActive = [window] { return window->pageControl1()->currentIndex() == kResultPage; };
    hooks.activatePage = [window] { window->pageControl1()->setCurrentIndex(kResultPage); };
    hooks.settingsVisible = [] {
        // The settings window may not exist, which counts as not visible.
        TkstlProForm *settings = KestrelForms::currentForm(&KestrelForms::kstlProForm);
        return settings && settings->isVisible();
    };
    hooks.browseMode = [window] { return window->database().mode() == DbMode::HqBrowse; };
    hooks.showErrorNotice = [window](bool shown) {
        window->setNoticeVisible(window->noticePanel(QStringLiteral("DataErrorPanel")), shown);
    };
    hooks.confirm = [window](const QString &key) { window->Button1Click(key); };
    hooks.cancel = [window](const QString &key) { window->Button9Click(key); };
    hooks.reuse = [window](const QString &key) { window->Button10Click(key); };
    hooks.keyEnabled = [&page](bool enabled) {
        if (KestrelForms::current() && KestrelForms::current()->kstlKeyBoardForm())
            KestrelForms::current()->kstlKeyBoardForm()->KeyEnabled(&page, enabled);
    };
    SendResultExports::Hooks &exports = page.exports().hooks();
    // These are copies, so replacing the page's own hook later would not change what the exports
    // use.
    exports.target = hooks.target;
    exports.viewerDatabase = hooks.viewerDatabase;
    exports.businessName = [window] { return window->settings()->text(SettingKey::BizName); };
    // A stored width below 100 is raised: 40 gives 100, while 250 stays 250.
    page.setLogPanelWidth(qMax(100, form.settings()->integer(SettingKey::SplitLog)));
    KestrelSettings *settings = form.settings();
    QObject::connect(&page, &SendResultPage::logPanelWidthChanged, settings,
        [settings](int width) { settings->set(SettingKey::SplitLog, width); });

    // The form keeps the functions below and may outlive the page; the guarded pointer turns null
    // then, and they do nothing or return no row.
    QPointer<SendResultPage> target(&page);
    form.hooks().resetSendResultSearch = [target] {
        if (target)
            target->RefreshResetBitBtnClick();
    };
    form.hooks().showDataErrors = [target] {
        if (target)
            target->DataErrorButtonClick();
    };
    form.saleRecall().hooks().currentResultRow = [target]() -> std::optional<std::pair<QString, QString>> {
        if (!target || target->currentMasterSer().isEmpty())
            return std::nullopt;
        return std::make_pair(target->currentMasterSer(), target->currentMasterSer());
    };
}
