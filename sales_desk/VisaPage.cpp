/*
 * Builds the visa tab and keeps its dependent parts in step: the certificate group, the two red
 * refusal labels, the departure group, and the code fields with their looked-up names. The edits,
 * pickers and combo boxes come from VisitorFieldKit, and changes go out through the
 * VisitorPageCalls functions. The caller then applies the outcome with UpdateCertificateFields,
 * updateLandingLabel and showConfirmation. The rules are decided in CertificateFields and
 * VisitorFieldChecks; the methods here carry input to them and results back to the controls. A
 * code arrives by Enter or by a picker button, and on success both routes move the focus on from
 * the code field.
 */
#include "sales_desk/VisaPage.h"

#include "sales_desk/CertificateFields.h"
#include "sales_desk/TaxFreeVerdict.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace VisitorLayout;
using Field = VisitorFieldChecks::Field;

// Kit, hooks and calls are kept as references and must outlive the page. The calls must also be
// filled in before the page is made, because addLabelledEdit and makeDatePicker copy the functions
// they are given and drop an empty one for good.
VisaPage::VisaPage(
    QWidget *page, VisitorFieldKit &kit, const VisitorPagesHooks &hooks, const VisitorPageCalls &calls)
    : m_kit(kit)
    , m_hooks(hooks)
    , m_calls(calls)
{
    auto [outer, grid] = fieldGrid(page);
    // Rows kept close, so that the whole page shows at the window's default size.
    outer->setContentsMargins(9, 4, 9, 4);
    grid->setVerticalSpacing(4);
    // The grid row being filled. The last widget placed in a row moves it on, so a caption and its
    // fields share one number.
    int line = 0;

    // Controls are made in the order of the focus chain; the rows place them.
    statusLEdit = m_kit.addLabelledEdit(page, "statusLEdit", QStringLiteral("在留資格※"), 2,
        QStringLiteral("例: 11"), Field::Status, m_calls.certificateRuleChanged);
    halfWidthOnly(statusLEdit);
    statusLEdit->setFixedWidth(70);
    StatusNameEdit = readOnlyName(page, "StatusNameEdit", 190);
    Button2 = m_kit.makePickerButton(page, "Button2");
    connect(Button2, &QToolButton::clicked, this, [this] { Button2Click(); });

    landDateDTP = m_kit.makeDatePicker(page, "landDateDTP", m_calls.landDatePicked);
    // In two lines, so that the captions' column stays narrow.
    auto *landLabel = new QLabel(QStringLiteral("上陸年月日\n（許可年月日）※"), page);
    landLabel->setObjectName(QStringLiteral("landDateDTPLabel"));
    landLabel->setBuddy(landDateDTP);
    landDateDTPRPanel = m_kit.makeMarker(page, "landDateDTPRPanel");
    // withStrip moves the picker and its strip into a box of their own, so it is the box that goes
    // into the row, not the picker.
    QWidget *landBox
        = withStrip(page, landDateDTP, m_kit.makeStrip(page, "LandDateCheckHighLightPanel", landDateDTP));
    SixMonthLabel = redLabel(
        page, "SixMonthLabel", QStringLiteral("入国日から6カ月(184日)を過ぎているため免税不可です。"));
    // redLabel turns wrapping on; this sentence stays on one line beside the date.
    SixMonthLabel->setWordWrap(false);
    SixMonthLabel->hide();
    QWidget *landRow = row(
        page, { landBox, m_kit.makeMonthListButton(page, "SpeedButton4"), landDateDTPRPanel, SixMonthLabel });

    ShoumeiShoComboBox
        = m_kit.makeComboBox(page, "ShoumeiShoComboBox", VisitorFieldChecks::certificateKindItems());
    // Filling an empty combo box selects its first item, so the choice is set back to none. This
    // comes before the connection below, so certificateRuleChanged does not run while the page is
    // still being built.
    ShoumeiShoComboBox->setCurrentIndex(-1);
    ShoumeiShoComboBox->setEnabled(false);
    connect(ShoumeiShoComboBox, &QComboBox::currentIndexChanged, this,
        [this] { m_calls.certificateRuleChanged(); });
    ShoumeishoLabel = new QLabel(QStringLiteral("海外在住 証明書類△"), page);
    ShoumeishoLabel->setObjectName(QStringLiteral("ShoumeishoLabel"));
    ShoumeishoLabel->setBuddy(ShoumeiShoComboBox);
    ShoumeishoLabel->setEnabled(false);

    // The proof of living abroad applies to one status only, so it stands on the status's row.
    QWidget *statusRow
        = row(page, { statusLEdit, StatusNameEdit, Button2, ShoumeishoLabel, ShoumeiShoComboBox });
    // Items 0 to 2 are the status code, its name and its picker button; the gap at index 3 sets
    // the certificate kind apart from them.
    static_cast<QHBoxLayout *>(statusRow->layout())->insertSpacing(3, 12);
    grid->addWidget(m_kit.caption(statusLEdit), line, 0);
    grid->addWidget(statusRow, line++, 1);
    grid->addWidget(landLabel, line, 0);
    grid->addWidget(landRow, line++, 1);

    // The certificate: its office and date on one row, domicile and number on the next, the
    // date's refusal under them while it shows.
    KakuninZikouGroupBox = new QGroupBox(QStringLiteral("在留証明"), page);
    KakuninZikouGroupBox->setObjectName(QStringLiteral("KakuninZikouGroupBox"));
    KakuninZikouGroupBox->setEnabled(false);
    // Installed after the group was disabled. eventFilter answers an enabled change with
    // updateSixMonthLabel, which reads ShoumeiDTP, and that picker is only made further down.
    KakuninZikouGroupBox->installEventFilter(this);
    auto *groupGrid = new QGridLayout(KakuninZikouGroupBox);
    groupGrid->setContentsMargins(6, 2, 6, 2);
    groupGrid->setVerticalSpacing(2);
    ZaigaiKoukanLEdit = m_kit.addLabelledEdit(KakuninZikouGroupBox, "ZaigaiKoukanLEdit",
        QStringLiteral("在外公館名称△"), 0, QString(), Field::ZaigaiKoukan, m_calls.confirmationChanged);
    ZaigaiKoukanLEdit->setEnabled(false);
    groupGrid->addWidget(m_kit.caption(ZaigaiKoukanLEdit), 0, 0);
    groupGrid->addWidget(ZaigaiKoukanLEdit, 0, 1);
    ShoumeiDTP = m_kit.makeDatePicker(KakuninZikouGroupBox, "ShoumeiDTP", m_calls.certificateDatePicked);
    ShoumeiDTP->setEnabled(false);
    Label34 = new QLabel(QStringLiteral("発給年月日△"), KakuninZikouGroupBox);
    Label34->setObjectName(QStringLiteral("Label34"));
    Label34->setBuddy(ShoumeiDTP);
    ShoumeiDTPRPanel = m_kit.makeMarker(KakuninZikouGroupBox, "ShoumeiDTPRPanel");
    QWidget *certificateBox = withStrip(KakuninZikouGroupBox, ShoumeiDTP,
        m_kit.makeStrip(KakuninZikouGroupBox, "ShoumeiHighLightPanel", ShoumeiDTP));
    KakuninZikouSixMonthLabel = redLabel(KakuninZikouGroupBox, "KakuninZikouSixMonthLabel",
        QStringLiteral("入国日の6カ月前の日以降に発行された書類でないため免税不可です。"));
    KakuninZikouSixMonthLabel->hide();
    groupGrid->addWidget(Label34, 0, 2);
    groupGrid->addWidget(row(KakuninZikouGroupBox, { certificateBox, ShoumeiDTPRPanel }), 0, 3);
    HonsekiLEdit = m_kit.addLabelledEdit(KakuninZikouGroupBox, "HonsekiLEdit", QStringLiteral("本籍△"), 0,
        QStringLiteral("本籍には地番必須"), Field::Honseki, m_calls.confirmationChanged);
    groupGrid->addWidget(m_kit.caption(HonsekiLEdit), 1, 0);
    groupGrid->addWidget(HonsekiLEdit, 1, 1);
    HakyuuNoLEdit = m_kit.addLabelledEdit(KakuninZikouGroupBox, "HakyuuNoLEdit", QStringLiteral("発給番号△"),
        0, QString(), Field::HakyuuNo, m_calls.confirmationChanged);
    inputMethodClosed(HakyuuNoLEdit);
    groupGrid->addWidget(m_kit.caption(HakyuuNoLEdit), 1, 2);
    groupGrid->addWidget(HakyuuNoLEdit, 1, 3);
    groupGrid->addWidget(KakuninZikouSixMonthLabel, 2, 0, 1, 4);
    groupGrid->setColumnStretch(1, 1);
    groupGrid->setColumnStretch(3, 1);
    grid->addWidget(KakuninZikouGroupBox, line++, 0, 1, 2);

    // What the certificate adds to the note, and the note's length with it.
    KakuninZikouLabel2 = new QLabel(QStringLiteral("備考欄へ追記："), page);
    KakuninZikouLabel2->setObjectName(QStringLiteral("KakuninZikouLabel2"));
    KakuninZikouLabel2->setEnabled(false);
    KakuninZikouLabel = new QLabel(page);
    KakuninZikouLabel->setObjectName(QStringLiteral("KakuninZikouLabel"));
    // A "<" in the note is shown as it is and not read as markup.
    KakuninZikouLabel->setTextFormat(Qt::PlainText);
    KakuninZikouLabel->setWordWrap(true);
    KakuninZikouLabel->setMinimumWidth(360);
    KakuninZikouStrCountLabel = new QLabel(page);
    KakuninZikouStrCountLabel->setObjectName(QStringLiteral("KakuninZikouStrCountLabel"));
    KakuninZikouStrCountLabel->setEnabled(false);
    // The last argument leaves out the trailing stretch, so the stretch given to index 1 below
    // lets the note take the free width.
    auto *confirmationRow
        = row(page, { KakuninZikouLabel2, KakuninZikouLabel, KakuninZikouStrCountLabel }, false);
    static_cast<QHBoxLayout *>(confirmationRow->layout())->setStretch(1, 1);
    grid->addWidget(confirmationRow, line++, 0, 1, 2);

    portTypeComboBox = m_kit.makeComboBox(page, "portTypeComboBox", VisitorFieldChecks::portTypeItems());
    portTypeComboBox->setCurrentIndex(0);
    // The handler goes through departGroupBox, which does not exist yet. Neither the port type nor
    // the tick box may change between its connection and the end of the group's construction.
    connect(portTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { portTypeComboBoxChange(); });
    auto *portTypeLabel = new QLabel(QStringLiteral("出国区分◇"), page);
    portTypeLabel->setObjectName(QStringLiteral("portTypeComboBoxLabel"));
    portTypeLabel->setBuddy(portTypeComboBox);

    departDateDTPCheckBox = new QCheckBox(page);
    departDateDTPCheckBox->setObjectName(QStringLiteral("departDateDTPCheckBox"));
    departDateDTPCheckBox->setAccessibleName(QStringLiteral("出国予定日を設定する"));
    m_kit.watch(departDateDTPCheckBox);
    // No function is passed, as the date itself changes nothing else on the page; the tick box
    // beside it does.
    departDateDTP = m_kit.makeDatePicker(page, "departDateDTP", {});
    connect(departDateDTPCheckBox, &QCheckBox::toggled, this, [this] { departDateDTPChange(); });
    auto *departLabel = new QLabel(QStringLiteral("出国予定日◇"), page);
    departLabel->setObjectName(QStringLiteral("departDateDTPLabel"));
    departLabel->setBuddy(departDateDTPCheckBox);
    QWidget *departBox = withStrip(
        page, departDateDTP, m_kit.makeStrip(page, "DepartDateCheckHighLightPanel", departDateDTP));
    grid->addWidget(portTypeLabel, line, 0);
    QWidget *departRow = row(page, { portTypeComboBox, departLabel, departDateDTPCheckBox, departBox });
    static_cast<QHBoxLayout *>(departRow->layout())->insertSpacing(1, 24);
    grid->addWidget(departRow, line++, 1);

    departGroupBox = new QGroupBox(QStringLiteral("出国情報"), page);
    departGroupBox->setObjectName(QStringLiteral("departGroupBox"));
    auto *departGrid = new QGridLayout(departGroupBox);
    departGrid->setContentsMargins(6, 2, 6, 2);
    departGrid->setVerticalSpacing(2);
    portLEdit = m_kit.addLabelledEdit(departGroupBox, "portLEdit", QStringLiteral("出国予定地◇"), 3,
        QStringLiteral("例: NGO"), Field::Port);
    halfWidthOnly(portLEdit);
    portLEdit->setFixedWidth(90);
    PortNameEdit = readOnlyName(departGroupBox, "PortNameEdit", 200);
    Button6 = m_kit.makePickerButton(departGroupBox, "Button6");
    connect(Button6, &QToolButton::clicked, this, [this] { Button6Click(); });
    departGrid->addWidget(m_kit.caption(portLEdit), 0, 0);
    departGrid->addWidget(row(departGroupBox, { portLEdit, PortNameEdit, Button6 }), 0, 1);
    vehicleLEdit = m_kit.addLabelledEdit(departGroupBox, "vehicleLEdit", QStringLiteral("出国予定便◇"), 7,
        QStringLiteral("例: ABC1234"), Field::Vehicle);
    halfWidthOnly(vehicleLEdit);
    vehicleLEdit->setFixedWidth(120);
    vehicleNameEdit = readOnlyName(departGroupBox, "vehicleNameEdit", 170);
    Button7 = m_kit.makePickerButton(departGroupBox, "Button7");
    connect(Button7, &QToolButton::clicked, this, [this] { Button7Click(); });
    departGrid->addWidget(m_kit.caption(vehicleLEdit), 1, 0);
    departGrid->addWidget(row(departGroupBox, { vehicleLEdit, vehicleNameEdit, Button7 }), 1, 1);
    auto *airLabel = new QLabel(
        QStringLiteral("出国区分1:空港の 場合、航空券等に記載され ている便名（例：AB1234）を設定する。"),
        departGroupBox);
    airLabel->setObjectName(QStringLiteral("departAirLabel"));
    airLabel->setWordWrap(true);
    auto *seaLabel
        = new QLabel(QStringLiteral("出国区分2:港の場合、コード表「船コード」から選択して設定する。"
                                    "コード表に該当するコードが存在しない場合は設定しない。"),
            departGroupBox);
    seaLabel->setObjectName(QStringLiteral("departSeaLabel"));
    seaLabel->setWordWrap(true);
    // The help lines stand beside the two rows they explain, a little smaller than the fields.
    for (QLabel *label : { airLabel, seaLabel }) {
        QFont font;
        // pixelSize() is -1 for a font sized in points, so such a font is scaled by its point
        // size. Pixels are whole numbers and round down: 16 gives 14, 12 gives 10. Only the size
        // is set on the new font, so the rest is still inherited.
        if (const int pixels = label->font().pixelSize(); pixels > 0)
            font.setPixelSize(pixels * 7 / 8);
        else
            font.setPointSizeF(label->font().pointSizeF() * 7 / 8);
        label->setFont(font);
    }
    auto *help = new QVBoxLayout;
    help->setSpacing(2);
    help->addWidget(airLabel);
    help->addWidget(seaLabel);
    departGrid->addLayout(help, 0, 2, 2, 1);
    departGrid->setColumnStretch(2, 1);
    grid->addWidget(departGroupBox, line++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The tick box starts clear and has sent no signal, so the matching state is set here, once
    // every control it touches exists.
    departDateDTPChange();
}

// Works everything out again from the two dates and the enabled state, so it may be called after
// any change to them. isEnabledTo leaves the window itself out: a disabled group or picker hides
// the label, a disabled window does not.
void VisaPage::updateSixMonthLabel()
{
    // Hidden while the certificate date does not apply, so a stale label never decides a sale.
    const bool applies = ShoumeiDTP->isEnabledTo(ShoumeiDTP->window());
    KakuninZikouSixMonthLabel->setVisible(
        applies && VisitorFieldChecks::certificateTooOld(ShoumeiDTP->date(), landDateDTP->date()));
}

// The page does not keep the sale date, so the caller has to run this again when either the sale
// date or the landing date changes.
void VisaPage::updateLandingLabel(const QDate &saleDate)
{
    SixMonthLabel->setVisible(LandingTooLongAgo(landDateDTP->date(), saleDate));
}

// The chosen type does not enter into the enabling; its index is read later, by vehicleEnter and
// Button6Click.
void VisaPage::portTypeComboBoxChange()
{
    departDateDTPChange();
}

// Sets the whole state anew each time, so the constructor, the tick box and the port type can all
// use it. The date picker follows the tick itself, the group's controls follow what
// departureEnabled makes of it.
void VisaPage::departDateDTPChange()
{
    const bool enabled = VisitorFieldChecks::departureEnabled(departDateDTPCheckBox->isChecked());
    // Registration drops an unticked date, so it is not offered for editing either.
    departDateDTP->setEnabled(departDateDTPCheckBox->isChecked());
    // Leaf controls only: the two name fields inside the same rows stay as they are.
    for (QWidget *child : departGroupBox->findChildren<QWidget *>()) {
        // findChildren also goes down into the boxes that row() puts around the fields. Those
        // plain boxes fail this test and are left alone, because disabling one would disable the
        // name field inside it too.
        const bool leaf = qobject_cast<QLineEdit *>(child) || qobject_cast<QAbstractButton *>(child)
            || qobject_cast<QLabel *>(child);
        if (leaf && child != PortNameEdit && child != vehicleNameEdit)
            child->setEnabled(enabled);
    }
}

// An unknown code empties both fields, beeps and leaves the focus where it is. Each setText or
// clear that alters the code also runs the field's check and certificateRuleChanged, before
// StatusNameEdit has its new value, so that function must not rely on the name.
void VisaPage::statusEnter()
{
    const QString name = m_hooks.statusNameLookup(statusLEdit->text());
    if (name.isEmpty()) {
        statusLEdit->clear();
        StatusNameEdit->clear();
        m_hooks.beep();
        return;
    }
    statusLEdit->setText(statusLEdit->text().toUpper());
    StatusNameEdit->setText(name);
    // In the order the controls are made, the first stop after the field is its picker button, as
    // the read-only name takes no focus; the second stop passes over the button.
    m_kit.moveFocusLater(statusLEdit, 2);
}

// Looks the code up in capitals and writes it back that way only when it is found: "ngo" becomes
// "NGO". Otherwise both fields are emptied and the focus stays.
void VisaPage::portEnter()
{
    const QString code = portLEdit->text().toUpper();
    const QString name = m_hooks.portNameLookup(code);
    if (name.isEmpty()) {
        portLEdit->clear();
        PortNameEdit->clear();
        m_hooks.beep();
        return;
    }
    portLEdit->setText(code);
    PortNameEdit->setText(name);
    m_kit.moveFocusLater(portLEdit, 2);
}

// Only index 2 treats the text as a ship code, which must be found or is cleared. With any other
// index the text is accepted without a lookup and the focus simply moves on.
void VisaPage::vehicleEnter()
{
    if (portTypeComboBox->currentIndex() == 2) {
        const QString name = m_hooks.shipNameLookup(vehicleLEdit->text().toUpper());
        if (name.isEmpty()) {
            vehicleLEdit->clear();
            vehicleNameEdit->clear();
            m_hooks.beep();
            return;
        }
        vehicleNameEdit->setText(name);
    }
    m_kit.moveFocusLater(vehicleLEdit, 2);
}

// The picker's answer is written before it is tested, so an empty code empties both fields and
// leaves the focus alone. Otherwise the focus goes to the code field and then two stops on, ending
// where a successful statusEnter ends.
void VisaPage::Button2Click()
{
    const auto [code, name] = m_hooks.pickStatus();
    statusLEdit->setText(code);
    StatusNameEdit->setText(name);
    if (!code.isEmpty()) {
        statusLEdit->setFocus(Qt::OtherFocusReason);
        m_kit.moveFocusLater(statusLEdit, 2);
    }
}

// The port type's index goes to the picker. An empty code clears the port and its name, as in
// Button2Click.
void VisaPage::Button6Click()
{
    const auto [code, name] = m_hooks.pickPort(portTypeComboBox->currentIndex());
    portLEdit->setText(code);
    PortNameEdit->setText(name);
    if (!code.isEmpty()) {
        portLEdit->setFocus(Qt::OtherFocusReason);
        m_kit.moveFocusLater(portLEdit, 2);
    }
}

// Takes code and name straight from the picker, so vehicleEnter's lookup is not needed; again an
// empty code clears both and keeps the focus.
void VisaPage::Button7Click()
{
    const auto [code, name] = m_hooks.pickShip();
    vehicleLEdit->setText(code);
    vehicleNameEdit->setText(name);
    if (!code.isEmpty()) {
        vehicleLEdit->setFocus(Qt::OtherFocusReason);
        m_kit.moveFocusLater(vehicleLEdit, 2);
    }
}

// Sets enabled states and captions but no edit's text and no combo index, so it does not itself
// set off certificateRuleChanged again. The result tells the caller to build the note anew and
// hand it to showConfirmation.
bool VisaPage::UpdateCertificateFields(const QDateTime &now)
{
    const CertificateFields rule
        = CertificateFields::decide(statusLEdit->text(), ShoumeiShoComboBox->currentIndex(), now);
    ShoumeiShoComboBox->setEnabled(rule.kindEnabled);
    // The rule may leave this open; the label then keeps the state it had.
    if (rule.kindLabelEnabled)
        ShoumeishoLabel->setEnabled(*rule.kindLabelEnabled);
    // Without a set of fields the whole group stays as it was. Enabling the group already updates
    // the label through eventFilter, but at that point ShoumeiDTP still has its old state, so the
    // call after this block is needed as well.
    if (const auto &fields = rule.fields) {
        KakuninZikouGroupBox->setTitle(fields->title);
        KakuninZikouGroupBox->setEnabled(fields->group);
        ZaigaiKoukanLEdit->setEnabled(fields->zaigaiKoukan);
        Label34->setEnabled(fields->label34);
        Label34->setText(fields->label34Caption);
        ShoumeiDTP->setEnabled(fields->shoumeiDTP);
        HakyuuNoLEdit->setEnabled(fields->hakyuuNo);
        HonsekiLEdit->setEnabled(fields->honseki);
        KakuninZikouStrCountLabel->setEnabled(fields->strCountLabel);
        KakuninZikouLabel2->setEnabled(fields->kakuninZikouLabel2);
    }
    // A certificate that no longer applies stops refusing the sale.
    updateSixMonthLabel();
    return rule.updateNote;
}

// Texts and date are copied even while their fields are disabled. Whether the kind applies is told
// by kindEnabled alone, and kind is -1 while none is chosen.
ConfirmationNote::Certificate VisaPage::certificate() const
{
    ConfirmationNote::Certificate certificate;
    certificate.kindEnabled = ShoumeiShoComboBox->isEnabled();
    certificate.kind = ShoumeiShoComboBox->currentIndex();
    certificate.zaigaiKoukan = ZaigaiKoukanLEdit->text();
    certificate.date = ShoumeiDTP->date();
    certificate.honseki = HonsekiLEdit->text();
    certificate.hakyuuNo = HakyuuNoLEdit->text();
    return certificate;
}

void VisaPage::showConfirmation(const ConfirmationNote &note)
{
    KakuninZikouLabel->setText(note.text);
    KakuninZikouStrCountLabel->setText(note.countText);
}

// Catches the changes UpdateCertificateFields does not make itself, such as a parent of the group
// being enabled or disabled. It returns false so that the group box still handles the event.
bool VisaPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == KakuninZikouGroupBox && event->type() == QEvent::EnabledChange)
        updateSixMonthLabel();
    return false;
}
