#pragma once

#include "FakeWorker.h"
#include "ShopSettingsSample.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsLinesPanel.h"
#include "sales_desk/SaleRecallWiring.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/VisitorPages.h"
#include "shared/TNumberEdit.h"
#include "testsupport/ScreenCheck.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

// A sale typed into the real main window as a clerk would, for the registration tests.
namespace SaleEntry {

template <class T = QWidget> T *control(QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qWarning("no control %s", qPrintable(name));
    return found;
}

// Settings of a main PC with the sample shop, owned by the settings' test instance.
inline KestrelSettings *sampleSettings()
{
    KestrelSettings *settings = KestrelSettings::createTempInstance();
    settings->setDbMode(DbMode::MainPc);
    SetSampleShopSettings(*settings);
    return settings;
}

// The main window with its clock at `now` and its worker threads faked (`made` counts them),
// shown at its default size; the caller waits for it to be exposed.
inline std::unique_ptr<TkstlMainForm> openWindow(KestrelSettings *settings, const QDateTime &now, int *made)
{
    auto form = std::make_unique<TkstlMainForm>(settings);
    form->setClock([now] { return now; });
    form->workerThreads().setSenderFactory([made] { return FakeWorker::started(made); });
    form->workerThreads().setCopyFactory([made] { return FakeWorker::started(made); });
    form->saleRecall().hooks().dbMode = [] { return DbMode::MainPc; };
    form->show();
    return form;
}

// Clicks `widget` where it shows on the window's page `page` (made the current one); false, with a
// warning saying why, when the clerk could not reach it there.
[[nodiscard]] inline bool clickOnPage(TkstlMainForm &form, int page, QWidget *widget)
{
    form.pageControl1()->setCurrentIndex(page);
    QCoreApplication::processEvents();
    QString why;
    if (ClickOnScreen(widget, &why))
        return true;
    qWarning("%s", qPrintable(why));
    return false;
}

// Clicks the field where it shows on its page and types `text` into it.
[[nodiscard]] inline bool typeOnPage(TkstlMainForm &form, int page, QWidget *field, const QString &text)
{
    return clickOnPage(form, page, field) && TypeIntoFocus(text);
}

// The pages of the main window the sale is typed on.
inline constexpr int kPassportPage = 0;
inline constexpr int kVisaPage = 1;
inline constexpr int kGoodsPage = 3;
inline constexpr int kPackingPage = 4;

// Types a goods line into the entry line where the clerk sees it and confirms it; the page shown
// before is shown again. False when a control could not be reached.
[[nodiscard]] inline bool confirmLine(TkstlMainForm &form, const QString &price, bool consumables)
{
    const int shown = form.pageControl1()->currentIndex();
    QWidget *line = form.goodsLinesPanel()->goodsFrameList().last();
    const bool typed = typeOnPage(form, kGoodsPage, control<QLineEdit>(line, QStringLiteral("goodsNameEdit")),
                           consumables ? QStringLiteral("TEA") : QStringLiteral("BAG"))
        && (!consumables
            || clickOnPage(form, kGoodsPage, control<QRadioButton>(line, QStringLiteral("goodsType2RB"))))
        && typeOnPage(form, kGoodsPage, control<TNumberEdit>(line, QStringLiteral("UnitNEdit")), price)
        && clickOnPage(form, kGoodsPage, control<QPushButton>(line, QStringLiteral("Button1")));
    QCoreApplication::processEvents();
    form.pageControl1()->setCurrentIndex(shown);
    return typed;
}

// A visitor with general goods 10,000 and consumables 6,000 sold on `today`, typed where the clerk
// sees each field. The date pickers' change handlers mark the dates as picked, as the clerk's choice
// does. False when a control could not be reached.
[[nodiscard]] inline bool fillSale(TkstlMainForm &form, const QString &name, const QDate &today)
{
    const auto edit
        = [&](const char *objectName) { return control<QLineEdit>(&form, QString::fromLatin1(objectName)); };
    const int shown = form.pageControl1()->currentIndex();
    // The name is set after the click, not typed: typed letters are upper-cased, and a test may
    // want a name that fails its check.
    const bool typed = clickOnPage(form, kPassportPage, edit("nameLEdit"))
        && (edit("nameLEdit")->setText(name), true)
        && typeOnPage(form, kPassportPage, edit("nationLEdit"), QStringLiteral("USA"))
        && typeOnPage(form, kPassportPage, edit("passportNoLEdit"), QStringLiteral("TR1234567"))
        && typeOnPage(form, kVisaPage, edit("statusLEdit"), QStringLiteral("11"))
        && typeOnPage(form, kPackingPage, edit("receiptNoLEdit"), QStringLiteral("R-77"));
    if (!typed)
        return false;
    form.pageControl1()->setCurrentIndex(shown);
    control<QDateEdit>(&form, QStringLiteral("birthDTP"))->setDate(QDate(1980, 5, 17));
    control<QDateEdit>(&form, QStringLiteral("landDateDTP"))->setDate(today.addDays(-3));
    control<QDateEdit>(&form, QStringLiteral("sellDateDTP"))->setDate(today);
    if (!confirmLine(form, QStringLiteral("10000"), false)
        || !confirmLine(form, QStringLiteral("6000"), true))
        return false;
    control<TNumberEdit>(&form, QStringLiteral("ReceiptSumNEdit"))->setAsInt64(16000);
    form.SumButtonClick();
    return true;
}

// The first column of the first row of `select` on the main window's connection.
inline QVariant value(const QString &select)
{
    QSqlQuery query(QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false));
    query.exec(select);
    return query.next() ? query.value(0) : QVariant();
}

} // namespace SaleEntry
