/*
 * Builds the shop, certificate and database pages of the settings window. Each builder returns a
 * page without a parent, so the caller takes ownership, and hands each input's SettingKey to the
 * helper that makes it. The pages must exist before the constructor first calls settingChanged(),
 * because the mode handling looks up controls on several pages at once. Object names are part of
 * that contract: showPage() selects pages by name and Resist_LocalRadioButtonClick() enables
 * controls by name, so a rename here must be repeated there.
 */
#include "sales_desk/TkstlProForm.h"

#include "core/ShopSettingColumns.h"
#include "sales_desk/LongTextRows.h"
#include "sales_desk/SettingsPageParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The settings pages of the shop, the client certificate and the database connection.

using K = SettingKey;
using SettingsPageParts::buddyCaption;
using SettingsPageParts::limitTyping;

QWidget *TkstlProForm::buildShopPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto *form = new QFormLayout(page);

    auto *senderId = lineEdit("senderIdLEdit", K::SenderId);
    auto *shopId = lineEdit("shopIdLEdit", K::ShopId);
    // Typing is limited to digits and to the column's length: a length of 21 would give the
    // pattern [0-9]{0,21}. The lower bound of 0 lets a number be typed digit by digit, while
    // idFieldChanged() marks the field until it holds exactly 21 digits.
    for (const auto &[id, key] : { std::pair { senderId, K::SenderId }, std::pair { shopId, K::ShopId } }) {
        limitTyping(id, QStringLiteral("[0-9]{0,%1}").arg(ShopSettingColumnOf(key).length));
        id->setPlaceholderText(QStringLiteral("21桁の数字"));
        connect(id, &QLineEdit::textChanged, this, [this, id] { idFieldChanged(id); });
        // textChanged is not sent for a field that simply starts out empty, so the first check is
        // made by hand; without it an ID that was never filled in would not be marked.
        idFieldChanged(id);
    }
    auto *shopName = lineEdit("shopNameLEdit", K::ShopName);
    auto *shopPlace = lineEdit("shopPlaceLEdit", K::ShopPlace);
    auto *bizName = lineEdit("bizNameLEdit", K::BizName);
    auto *bizPlace = lineEdit("bizPlaceLEdit", K::BizPlace);
    // At most what the sale's column takes.
    for (const auto &[edit, key] :
        { std::pair { shopName, K::ShopName }, std::pair { shopPlace, K::ShopPlace },
            std::pair { bizName, K::BizName }, std::pair { bizPlace, K::BizPlace } })
        limitTyping(edit, QStringLiteral(".{0,%1}").arg(ShopSettingColumnOf(key).length));
    shopName->setToolTip(QStringLiteral("半角カナは送信できないため自動的に全角カナへ変換されます。"));
    for (QLineEdit *edit : { shopPlace, bizName, bizPlace })
        edit->setToolTip(QStringLiteral("半角カナは送信できないため自動的に全角に変換されます。"));
    // The filter acts when a field loses the focus and rewrites half-width kana as full-width. It
    // treats each watched line edit other than m_localDbEdit this way, so install it only on
    // fields that may be converted.
    for (QLineEdit *edit : { shopName, shopPlace, bizName, bizPlace })
        edit->installEventFilter(this);

    form->addRow(buddyCaption(QStringLiteral("送信者識別符号"), senderId), senderId);
    // The setting holds the item's index, which settingChanged() passes to setCurrentIndex(). The
    // items must therefore stay in the order of their leading digits: a stored 1 selects the
    // second item. The same holds for the two combo boxes below.
    auto *senderType = comboBox("senderIdTypeComboBox",
        { QStringLiteral("0:輸出物品販売場を経営する事業者、臨時販売場を設置する事業者"),
            QStringLiteral("1:承認送信事業者") },
        K::SenderIdType);
    form->addRow(buddyCaption(QStringLiteral("送信者区分"), senderType), senderType);
    form->addRow(buddyCaption(QStringLiteral("販売場識別符号"), shopId), shopId);
    auto *shopType = comboBox("shopTypeComboBox",
        { QStringLiteral("0:一般形輸出物品販売場"), QStringLiteral("1:手続委託型輸出物品販売場") },
        K::ShopType);
    form->addRow(buddyCaption(QStringLiteral("販売場区分"), shopType), shopType);
    auto *sumOrNot = comboBox("sumOrNotComboBox",
        { QStringLiteral("0:合計判定なし"), QStringLiteral("1:合計判定あり") }, K::SumOrNot);
    form->addRow(buddyCaption(QStringLiteral("合計判定"), sumOrNot), sumOrNot);
    form->addRow(buddyCaption(QStringLiteral("販売場名称"), shopName), shopName);
    form->addRow(buddyCaption(QStringLiteral("販売場所在地"), shopPlace), shopPlace);
    form->addRow(buddyCaption(QStringLiteral("事業者氏名又は名称"), bizName), bizName);
    form->addRow(buddyCaption(QStringLiteral("納税地"), bizPlace), bizPlace);
    form->addRow(QString(), checkBox("lqShopCheckBox", QStringLiteral("輸出酒類販売場"), K::LqShop));
    // Takes the same column lengths that limit the typing above. The window's constructor asks
    // this object for the width its texts need, so it has to exist before the window is sized.
    m_longTextRows = new LongTextRows(*form,
        { { shopName, ShopSettingColumnOf(K::ShopName).length },
            { shopPlace, ShopSettingColumnOf(K::ShopPlace).length },
            { bizName, ShopSettingColumnOf(K::BizName).length },
            { bizPlace, ShopSettingColumnOf(K::BizPlace).length } });
    return page;
}

QWidget *TkstlProForm::buildCertificatePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    auto *certificate = lineEdit("ClientCertLEdit", K::ClientCert);
    // The field only shows the setting; its value changes from code, not by typing.
    certificate->setReadOnly(true);
    form->addRow(buddyCaption(QStringLiteral("クライアント証明書(*.pem)"), certificate), certificate);
    // The label starts with the member's dashes, and setClientCertDateText() later changes text
    // and label together.
    auto *expiry = new QLabel(m_clientCertDateText);
    expiry->setObjectName(QStringLiteral("ClientCertDateLabel"));
    m_clientCertDateLabel = expiry;
    form->addRow(QStringLiteral("有効期限"), expiry);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    for (const auto &[name, text] :
        { std::pair { "ClientCertLoadButton", QStringLiteral("証明書（.p12）ファイル読み込み") },
            std::pair { "ClientCertDateUpdateButton", QStringLiteral("有効期限読み込み") } }) {
        QPushButton *b = button(name, text);
        // The handler needs the button's name after this loop has ended, so the lambda keeps its
        // own QString copy. Both buttons share runHookedButton(), which tells them apart by that
        // name.
        const QString key = QString::fromLatin1(name);
        connect(b, &QPushButton::clicked, this, [this, key] { runHookedButton(key); });
        buttons->addWidget(b);
        // This button is made and connected but not shown; code can still find it by its name.
        if (key == QLatin1String("ClientCertDateUpdateButton"))
            b->hide();
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    auto *link
        = new QLabel(QStringLiteral("<a href=\"cert\">クライアント証明書の更新について（国税庁サイト）</a>"));
    link->setObjectName(QStringLiteral("LinkLabel2"));
    // The link's target "cert" is only a marker: QLabel reports the click, and the real address is
    // read from the settings at that moment.
    connect(link, &QLabel::linkActivated, this, [this] { openLink(K::EndpointClientCertInfo); });
    layout->addWidget(link);
    layout->addStretch();
    return page;
}

QWidget *TkstlProForm::buildDatabasePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto *layout = new QVBoxLayout(page);

    auto *modes = new QGroupBox(QStringLiteral("データベース接続モード"));
    auto *modeGrid = new QGridLayout(modes);
    // The three buttons end up in one group box, which makes them exclude one another. A settings
    // file may still check none, and settingChanged() handles that case. Each mode shares its row
    // with the database field that it enables.
    m_local = modeButton(
        "Resist_LocalRadioButton", QStringLiteral("[登録モード]親PC　ローカルDBへ接続"), K::ServerType1);
    m_server = modeButton(
        "Resist_ServerRadioButton", QStringLiteral("[登録モード]子PC　親PCへ接続"), K::ServerType2);
    m_browse = modeButton(
        "Browse_ServerRadioButton", QStringLiteral("[本部閲覧モード]deVuduサーバーへ接続"), K::ServerType3);
    m_localDbEdit = lineEdit("Resist_LocalDBLEdit", K::RegistLocalDBName);
    // When this field loses the focus the filter adds a missing final slash, so "/data/shop"
    // becomes "/data/shop/", and leaves an empty field empty. The filter recognises the field by
    // m_localDbEdit; without that member set, the path would go through the kana conversion
    // instead.
    m_localDbEdit->installEventFilter(this);
    auto *serverDb = lineEdit("Resist_ServerDBLEdit", K::RegistServerDBName);
    serverDb->setPlaceholderText(QStringLiteral("***.***.***.***:/home/..."));
    auto *browseDb = lineEdit("Browse_ServerDBLEdit", K::BrowseServerDBName);
    browseDb->setPlaceholderText(QStringLiteral("***.***.***.***/3050"));
    modeGrid->addWidget(m_local, 0, 0);
    modeGrid->addWidget(buddyCaption(QStringLiteral("データベースフォルダ"), m_localDbEdit), 0, 1);
    modeGrid->addWidget(m_localDbEdit, 0, 2);
    modeGrid->addWidget(m_server, 1, 0);
    modeGrid->addWidget(buddyCaption(QStringLiteral("親PCのデータベース"), serverDb), 1, 1);
    modeGrid->addWidget(serverDb, 1, 2);
    modeGrid->addWidget(m_browse, 2, 0);
    modeGrid->addWidget(buddyCaption(QStringLiteral("本部サーバー"), browseDb), 2, 1);
    modeGrid->addWidget(browseDb, 2, 2);
    modeGrid->setColumnStretch(2, 1);
    layout->addWidget(modes);

    auto *groups = new QHBoxLayout;
    // Enabled in the child PC mode, and on the main PC only when it runs a normal Firebird server.
    auto *parent = new QGroupBox(QStringLiteral("親PC接続用設定"));
    parent->setObjectName(QStringLiteral("ParentPCGroupBox"));
    auto *parentForm = new QFormLayout(parent);
    auto *parentUser = lineEdit("ParentDB_User_LEdit", K::ParentDbUser);
    auto *parentPass = lineEdit("ParentDB_Pass_LEdit", K::ParentDbPass);
    parentForm->addRow(buddyCaption(QStringLiteral("ユーザー名"), parentUser), parentUser);
    parentForm->addRow(buddyCaption(QStringLiteral("パスワード"), parentPass), parentPass);
    auto *parentColumn = new QVBoxLayout;
    parentColumn->addWidget(parent);
    auto *open = button("DBOpenButton", QStringLiteral("データベース接続切替"));
    // Reconnects at once and records the checked mode, so closing the window afterwards does not
    // announce the same change again. The button passes itself so that the hook can tell who
    // asked.
    connect(open, &QPushButton::clicked, this, [this, open] { DBOpenButtonClick(open); });
    parentColumn->addWidget(open);
    parentColumn->addStretch();
    groups->addLayout(parentColumn, 2);

    // Enabled on the main PC and in the headquarters browse mode. The transfer server field inside
    // it has a narrower rule and is open on the main PC only.
    auto *devudu = new QGroupBox(QStringLiteral("deVuduサーバー接続用設定"));
    devudu->setObjectName(QStringLiteral("deVuduServerGroupBox"));
    auto *devuduForm = new QFormLayout(devudu);
    auto *copyServer = lineEdit("Brows2_ServerDBLEdit", K::Brows2ServerDBName);
    copyServer->setPlaceholderText(QStringLiteral("***.***.***.***/3050"));
    auto *dataId = lineEdit("DataDBIDLEdit", K::DataDBID);
    auto *goodsId = lineEdit("GoodsDBIDLEdit", K::GoodsDBID);
    goodsId->setPlaceholderText(QStringLiteral("現在未使用"));
    auto *shopDbId = lineEdit("ShopDBIDLEdit", K::ShopDBID);
    // Accepts up to six digits, and also nothing: with an empty shop ID, TabSheet6Show() keeps the
    // headquarters data button disabled.
    limitTyping(shopDbId, QStringLiteral("[0-9]{0,6}"));
    auto *hqUser = lineEdit("qnDB_User_LEdit", K::QnDbUser);
    auto *hqPass = lineEdit("qnDB_Pass_LEdit", K::QnDbPass);
    auto *masterDb = lineEdit("MasterDBNameLEdit", K::MasterDBName);
    masterDb->setPlaceholderText(QStringLiteral("サーバー:KSTL_MASTER"));
    auto *masterUser = lineEdit("MasterUserLEdit", K::MasterUser);
    auto *masterPass = lineEdit("MasterPassLEdit", K::MasterPass);
    devuduForm->addRow(buddyCaption(QStringLiteral("本部データ転送先サーバー"), copyServer), copyServer);
    devuduForm->addRow(buddyCaption(QStringLiteral("データID"), dataId), dataId);
    devuduForm->addRow(buddyCaption(QStringLiteral("商品データID"), goodsId), goodsId);
    devuduForm->addRow(buddyCaption(QStringLiteral("ショップID"), shopDbId), shopDbId);
    devuduForm->addRow(buddyCaption(QStringLiteral("ユーザー名"), hqUser), hqUser);
    devuduForm->addRow(buddyCaption(QStringLiteral("パスワード"), hqPass), hqPass);
    devuduForm->addRow(buddyCaption(QStringLiteral("マスターDB"), masterDb), masterDb);
    devuduForm->addRow(buddyCaption(QStringLiteral("マスターDB ユーザー名"), masterUser), masterUser);
    devuduForm->addRow(buddyCaption(QStringLiteral("マスターDB パスワード"), masterPass), masterPass);
    groups->addWidget(devudu, 3);
    layout->addLayout(groups);
    layout->addStretch();
    return page;
}
