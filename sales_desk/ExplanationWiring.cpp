/*
 * Keeps the explanation page of the main window and the one on the customer display in step.
 * Clicks on either page end in chooseLanguage, which loads at once or holds the choice until the
 * main window has been painted; loadLanguage then fills both pages. Page changes start and stop
 * the pulse timer, and entering the page also picks the language by the visitor's nation. The
 * display may not exist, so it is fetched anew and tested at each use.
 */
#include "sales_desk/ExplanationWiring.h"

#include "core/KestrelDatabase.h"
#include "sales_desk/ExplanationPage.h"
#include "sales_desk/ExplanationText.h"
#include "sales_desk/TkstlCustomerDForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"

#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

ExplanationWiring::ExplanationWiring(TkstlMainForm &form, QTabWidget &pageControl1)
    : QObject(&form)
    , m_form(form)
    , m_pageControl1(pageControl1)
{
    QWidget *tabSheet2 = pageControl1.widget(kPageIndex);
    m_page = new ExplanationPage(QStringLiteral("OK  \"Accept\""), tabSheet2);
    auto *layout = new QVBoxLayout(tabSheet2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    // Only marks the button; no file is read here. attach later takes this mark and loads its
    // text.
    m_page->markLanguage(QStringLiteral("ja"));
    connect(m_page, &ExplanationPage::languageClicked, this,
        [this](const QString &code) { chooseLanguage(code); });
    connect(m_page, &ExplanationPage::acceptClicked, this, &ExplanationWiring::ColorButton6Click);

    m_buttonTimer = new QTimer(this);
    m_buttonTimer->setObjectName(QStringLiteral("ButtonTimer"));
    m_buttonTimer->setInterval(100);
    connect(m_buttonTimer, &QTimer::timeout, this, &ExplanationWiring::ButtonTimerTimer);
    connect(&pageControl1, &QTabWidget::currentChanged, this, &ExplanationWiring::pageChanged);
    // Recorded now so that the first page change can tell whether it leaves the explanation page.
    m_previousPage = pageControl1.currentIndex();

    MainShellHooks &hooks = form.hooks();
    hooks.showCustomerDisplay = [] {
        if (TkstlCustomerDForm *display = TkstlCustomerDForm::instance())
            display->show();
    };
    hooks.turnCustomerDisplayPage = [](int page) {
        if (TkstlCustomerDForm *display = TkstlCustomerDForm::instance(); display && display->isVisible())
            display->setPage(page);
    };
    hooks.showThanks = [this] { showThanks(); };

    // The customer display's hooks are reached without an object and may outlive this one, so they
    // hold a guarded pointer instead of this.
    QPointer<ExplanationWiring> self(this);
    TkstlCustomerDForm::hooks().made = [self](TkstlCustomerDForm &display) {
        if (self)
            self->attach(display);
    };
    TkstlCustomerDForm::hooks().mainScreen = [self]() -> QScreen * {
        // Null also when the main window has no native window handle yet.
        return self && self->m_form.windowHandle() ? self->m_form.windowHandle()->screen() : nullptr;
    };
}

ExplanationWiring::~ExplanationWiring() = default;

void ExplanationWiring::attach(TkstlCustomerDForm &display)
{
    ExplanationPage &page = display.explanation();
    connect(&page, &ExplanationPage::languageClicked, this,
        [this](const QString &code) { chooseLanguage(code); });
    connect(&page, &ExplanationPage::acceptClicked, this, &ExplanationWiring::ColorButton6Click);
    display.setVisible(m_form.isVisible());
    // Replays the current page through the main window's change handling, since a display made
    // later has missed the earlier page changes.
    m_form.PageControl1Change(m_pageControl1.currentIndex());
    const QString chosen = m_page->markedLanguage();
    // Loads the marked language again so that the new display gets the text too. The user did not
    // ask for it, so a failure is only logged.
    if (!chosen.isEmpty())
        chooseLanguage(chosen, false);
}

void ExplanationWiring::chooseLanguage(const QString &code, bool tellUser)
{
    const bool known = std::any_of(ExplanationLanguages().begin(), ExplanationLanguages().end(),
        [&](const ExplanationLanguage &one) { return one.code == code; });
    // Reading and converting the file would delay the first picture, so until then the choice is
    // only marked and held. An unknown code is not held and ends in loadLanguage, which ignores
    // it.
    if (known && m_form.isVisible() && !m_form.firstPictureShown()) {
        // Only the first held choice registers a callback. With "ja" and then "ko" chosen before
        // the picture, one callback runs and loads "ko".
        const bool queued = !m_heldLanguage.isEmpty();
        m_heldLanguage = code;
        m_heldTellUser = tellUser;
        m_page->markLanguage(code);
        if (TkstlCustomerDForm *display = TkstlCustomerDForm::instance())
            display->explanation().markLanguage(code);
        if (!queued) {
            m_form.afterFirstPaint([self = QPointer(this)] {
                // The exchange empties the held code, so a later choice is not mistaken for one
                // already queued.
                if (self)
                    self->loadLanguage(std::exchange(self->m_heldLanguage, QString()), self->m_heldTellUser);
            });
        }
        return;
    }
    loadLanguage(code, tellUser);
}

void ExplanationWiring::loadLanguage(const QString &code, bool tellUser)
{
    const auto language = std::find_if(ExplanationLanguages().begin(), ExplanationLanguages().end(),
        [&](const ExplanationLanguage &one) { return one.code == code; });
    if (language == ExplanationLanguages().end())
        return;
    const ExplanationHtml loaded = LoadExplanationHtml(language->fileName);
    TkstlCustomerDForm *display = TkstlCustomerDForm::instance();
    // A failed load gives empty HTML, so both pages are cleared and still marked with the chosen
    // language. The dialog comes last, when both already agree.
    m_page->showHtml(loaded.html);
    m_page->markLanguage(code);
    if (display) {
        display->explanation().showHtml(loaded.html);
        display->explanation().markLanguage(code);
    }
    if (!loaded.error.isEmpty()) {
        qWarning().noquote() << "explanation:" << loaded.error;
        if (tellUser)
            AppMessageDlg(loaded.error, MsgKind::Warning, MsgButton::OK);
    }
}

void ExplanationWiring::ColorButton6Click()
{
    // Serves the accept buttons of both pages. The index change also reaches pageChanged, which
    // stops the pulse.
    m_pageControl1.setCurrentIndex(3); // TabSheet3 "商品情報"; its change handling turns the display
}

void ExplanationWiring::pageChanged(int index)
{
    // Leaving is handled before entering, and the index is updated in between, so a change between
    // two other pages touches neither.
    if (m_previousPage == kPageIndex && index != kPageIndex)
        TabSheet2Hide();
    m_previousPage = index;
    if (index == kPageIndex)
        TabSheet2Show();
}

void ExplanationWiring::TabSheet2Show()
{
    // Started before the look-up, so the button pulses even when one of the early returns below is
    // taken.
    m_buttonTimer->start();
    const QString nation = m_form.visitorEntry().nation.trimmed();
    if (nation.isEmpty())
        return;
    std::optional<QString> code;
    try {
        code = VisitorLanguageCode(QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false), nation);
    } catch (const AppError &error) {
        qWarning().noquote() << "explanation: language look-up failed:" << error.message();
        return;
    }
    // A country without a row gets English. A code with no button, an empty one included, keeps
    // the present language. Failures stay out of dialogs here because the page change, not a click
    // on a language, caused the load.
    if (!code)
        chooseEnglish();
    else if (m_page->languageButton(*code))
        chooseLanguage(*code, false);
}

void ExplanationWiring::TabSheet2Hide()
{
    // The step is kept, so the pulse goes on from the same brightness when the page is entered
    // again.
    m_buttonTimer->stop();
}

void ExplanationWiring::ButtonTimerTimer()
{
    // One shared step colours both accept buttons, so they pulse together. At 100 ms a step, the
    // 17 steps take 1.7 seconds.
    m_pulseStep = NextPulseStep(m_pulseStep);
    const QColor color = PulseColor(PulseFactor(m_pulseStep));
    m_page->setAcceptColor(color);
    if (TkstlCustomerDForm *display = TkstlCustomerDForm::instance())
        display->explanation().setAcceptColor(color);
}

void ExplanationWiring::showThanks()
{
    if (TkstlCustomerDForm *display = TkstlCustomerDForm::instance())
        display->showThanks();
}
