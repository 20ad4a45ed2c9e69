#pragma once

#include "sales_desk/SaleRegistration.h"

#include <QObject>

class KestrelSettings;
class QPushButton;
class TkstlMainForm;

// The main window's register button: the main-PC warnings, the registration of the sale on the
// form, its refusal shown on its page and field, and after a stored sale the print offers, the
// reset and the customer display's thanks. The main window owns it and forwards its handlers.
class SaleRegistrationWiring : public QObject {
    Q_OBJECT

public:
    SaleRegistrationWiring(TkstlMainForm &form, KestrelSettings &settings);

    // SendButton2 "送信テスト": hidden; its handler is reached through sendButtonClick.
    QPushButton *SendButton2() const { return m_sendButton2; }

    static QString sendPausedText();
    static QString testServerText();
    static QString consumablesOfferText();
    static QString notConnectedText();

    void sendButtonClick();
    void SendButton2Click();
    // Checks and stores the sale; true when stored.
    bool RegisterSale();

private:
    SaleRegistration::Sale saleOnForm() const;
    void applyToForm(const SaleRegistration::Outcome &outcome);

    TkstlMainForm &m_form;
    KestrelSettings &m_settings;
    QPushButton *m_sendButton2 = nullptr;
};
