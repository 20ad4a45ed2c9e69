#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// What the main window's shell calls in the windows and parts built around it. Each part sets its
// entries when it is created; an entry not set does nothing.
struct MainShellHooks {
    // First show.
    std::function<void()> clearSaleInput; // the sale's "clear" button
    std::function<void()> resetSendResultSearch; // empty search fields, today's dates, then search

    // Every show and page changes.
    std::function<void()> showCustomerDisplay;
    std::function<void(int page)> turnCustomerDisplayPage; // only while the display is visible
    // A sale was stored: the customer display's thank-you page for its 15 seconds.
    std::function<void()> showThanks;
    std::function<bool()> keyboardWasOn; // the keyboard window's tag is 1
    std::function<void()> keyboardButtonClick; // KBSpeedButton
    std::function<void()> showKeyboard;
    std::function<void()> closeKeyboard;

    // Notice refresh.
    std::function<void()> showUpdateDates; // code-table and liquor-rate dates
    std::function<void()> silentUpdateCheck; // update check without dialogs
    // The settings window's certificate date label and expiry.
    std::function<std::pair<QString, QDateTime>()> clientCertificateDates;

    // Notice-strip and bottom-bar buttons.
    std::function<void(const QString &pageName)> showSettings; // empty name: the page as it is
    std::function<void()> updateCheckWithDialogs;
    std::function<void()> refreshCodeTables;
    std::function<void()> showDataErrors;
    std::function<void()> refetchKeySet;
    std::function<void()> showCameraWindow; // ScanSpeedButton, modally

    // Close.
    std::function<void()> showBackupSplash;
    std::function<bool()> runBackup; // true when an archive was written
    std::function<void()> hideBackupSplash;
    std::function<void()> clearGoodsLines;
    std::function<int()> goodsButtonPagesHeight; // PageControl2's height, the placement's split value

    // Goods lines.
    std::function<void(int pixels)> scrollGoodsLines;
    std::function<void()> restackGoodsLines;
};
