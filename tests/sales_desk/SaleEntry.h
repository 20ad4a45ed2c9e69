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

#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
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
// shown at 1366x740; the caller waits for it to be exposed.
inline std::unique_ptr<TkstlMainForm> openWindow(KestrelSettings *settings, const QDateTime &now, int *made)
{
    auto form = std::make_unique<TkstlMainForm>(settings);
    form->setClock([now] { return now; });
    form->workerThreads().setSenderFactory([made] { return FakeWorker::started(made); });
    form->workerThreads().setCopyFactory([made] { return FakeWorker::started(made); });
    form->saleRecall().hooks().dbMode = [] { return DbMode::MainPc; };
    form->resize(1366, 740);
    form->show();
    return form;
}

// Types a goods line into the entry line and confirms it.
inline void confirmLine(TkstlMainForm &form, const QString &price, bool consumables)
{
    QWidget *line = form.goodsLinesPanel()->goodsFrameList().last();
    auto *name = control<QLineEdit>(line, QStringLiteral("goodsNameEdit"));
    name->setFocus();
    QTest::keyClicks(name, consumables ? QStringLiteral("TEA") : QStringLiteral("BAG"));
    if (consumables)
        QTest::mouseClick(control<QRadioButton>(line, QStringLiteral("goodsType2RB")), Qt::LeftButton);
    auto *unitPrice = control<TNumberEdit>(line, QStringLiteral("UnitNEdit"));
    unitPrice->setFocus();
    QTest::keyClicks(unitPrice, price);
    QTest::mouseClick(control<QPushButton>(line, QStringLiteral("Button1")), Qt::LeftButton);
    QCoreApplication::processEvents();
}

// A visitor with general goods 10,000 and consumables 6,000 sold on `today`. The date pickers'
// change handlers mark the dates as picked, as the clerk's choice does.
inline void fillSale(TkstlMainForm &form, const QString &name, const QDate &today)
{
    const auto edit
        = [&](const char *objectName) { return control<QLineEdit>(&form, QString::fromLatin1(objectName)); };
    edit("nameLEdit")->setText(name);
    edit("nationLEdit")->setText(QStringLiteral("USA"));
    edit("passportNoLEdit")->setText(QStringLiteral("TR1234567"));
    edit("statusLEdit")->setText(QStringLiteral("11"));
    edit("receiptNoLEdit")->setText(QStringLiteral("R-77"));
    control<QDateEdit>(&form, QStringLiteral("birthDTP"))->setDate(QDate(1980, 5, 17));
    control<QDateEdit>(&form, QStringLiteral("landDateDTP"))->setDate(today.addDays(-3));
    control<QDateEdit>(&form, QStringLiteral("sellDateDTP"))->setDate(today);
    confirmLine(form, QStringLiteral("10000"), false);
    confirmLine(form, QStringLiteral("6000"), true);
    control<TNumberEdit>(&form, QStringLiteral("ReceiptSumNEdit"))->setAsInt64(16000);
    form.SumButtonClick();
}

// The first column of the first row of `select` on the main window's connection.
inline QVariant value(const QString &select)
{
    QSqlQuery query(QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false));
    query.exec(select);
    return query.next() ? query.value(0) : QVariant();
}

} // namespace SaleEntry
