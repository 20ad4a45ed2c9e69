#pragma once

#include <QObject>
#include <QString>

class ExplanationPage;
class QTabWidget;
class QTimer;
class TkstlCustomerDForm;
class TkstlMainForm;

// The explanation page "制度説明" of the main window and what it drives on the customer display:
// the language of both windows, the accept button and its pulse, the display's page and the
// thank-you page after a stored sale.
class ExplanationWiring : public QObject {
    Q_OBJECT

public:
    static constexpr int kPageIndex = 2; // TabSheet2 in PageControl1

    ExplanationWiring(TkstlMainForm &form, QTabWidget &pageControl1);
    ~ExplanationWiring() override;

    ExplanationPage &page() const { return *m_page; }
    QTimer *ButtonTimer() const { return m_buttonTimer; }
    int pulseStep() const { return m_pulseStep; }

    // ColorButton_<code>Click: loads that language into both windows and marks it on both. A file
    // that cannot be read leaves both boxes empty and, when `tellUser`, says so. During the main
    // window's first show the text (which an outside converter makes) is loaded just after its first
    // picture: neither box can be seen before it.
    void chooseLanguage(const QString &code, bool tellUser = true);
    // The reset's choice: English, silently.
    void chooseEnglish() { chooseLanguage(QStringLiteral("en"), false); }
    // ColorButton6Click on either window: the goods page.
    void ColorButton6Click();
    void TabSheet2Show();
    void TabSheet2Hide();
    void ButtonTimerTimer();
    // After a stored sale: the display's thank-you page with its timer.
    void showThanks();

private:
    void attach(TkstlCustomerDForm &display);
    void pageChanged(int index);
    void loadLanguage(const QString &code, bool tellUser);

    TkstlMainForm &m_form;
    QTabWidget &m_pageControl1;
    ExplanationPage *m_page = nullptr;
    QTimer *m_buttonTimer = nullptr;
    int m_pulseStep = 0;
    int m_previousPage = -1;
    QString m_heldLanguage; // chosen during the first show, loaded after the first picture
    bool m_heldTellUser = false;
};
