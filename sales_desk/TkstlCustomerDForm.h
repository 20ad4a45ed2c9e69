#pragma once

#include <QWidget>
#include <functional>

class ExplanationPage;
class KestrelSettings;
class QAction;
class QScreen;
class QTabWidget;
class QTimer;
class TkstlCustomerDForm;

// What the customer display asks of the main window's side; set once when the main window is made.
struct CustomerDisplayHooks {
    // A display was just made: follow the main window's visibility, page and language.
    std::function<void(TkstlCustomerDForm &)> made;
    // The main window's screen, avoided by the first opening when there is another.
    std::function<QScreen *()> mainScreen;
};

// "Kestrel Customer Display": a borderless window turned to the customer. Page 0 the shop sign,
// 1 the explanation, 2 a text page no step shows, 3 the thank-you picture for 15 seconds.
class TkstlCustomerDForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIdlePage = 0;
    static constexpr int kExplanationPage = 1;
    static constexpr int kThanksPage = 3;

    explicit TkstlCustomerDForm(KestrelSettings *settings, QWidget *parent = nullptr);
    ~TkstlCustomerDForm() override; // FormDestroy

    // The program-wide reference: the display while it exists.
    static TkstlCustomerDForm *instance();
    static CustomerDisplayHooks &hooks();

    ExplanationPage &explanation() const { return *m_explanation; }
    QTabWidget *pageControl() const { return m_pages; }
    void setPage(int index);
    int page() const;
    // Page 3 and the thank-you timer.
    void showThanks();
    QTimer *ThanksTimer() const { return m_thanksTimer; }

    bool windowMoveLocked() const;
    void N1Click();
    void N2Click();
    // A press on a picture: the system's move unless locked; true when a move was asked.
    bool Image1MouseDown();
    void Image1DblClick();
    void ThanksTimerTimer();
    void TabSheet4Hide();
    // How a move is asked of the system (tests count the asks).
    void setSystemMove(std::function<bool()> move) { m_systemMove = std::move(move); }

protected:
    void showEvent(QShowEvent *event) override; // FormShow

private:
    void placeFirstTime();

    KestrelSettings *m_settings;
    QTabWidget *m_pages = nullptr;
    ExplanationPage *m_explanation = nullptr;
    QTimer *m_thanksTimer = nullptr;
    QAction *m_lock = nullptr;
    int m_previousPage = 0;
    bool m_shownOnce = false;
    std::function<bool()> m_systemMove;
};
