/*
 * Builds the passport fields on a page supplied by the caller and reacts to the document type, the
 * nationality code and the country picker. The constructor creates the widgets through the shared
 * kit, lays them out one grid row per field and connects the signals. A nationality, typed or
 * picked, ends in the same two fields and can lead on to the document type list. Country lookup,
 * picking and the beep come from the hooks, while news for the rest of the window goes out through
 * the calls.
 */
#include "sales_desk/PassportPage.h"

#include "capture/NationCodes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace VisitorLayout;
using Field = VisitorFieldChecks::Field;

// The kit, hooks and calls are held by reference and used long after construction, so they must
// outlive this object.
PassportPage::PassportPage(
    QWidget *page, VisitorFieldKit &kit, const VisitorPagesHooks &hooks, const VisitorPageCalls &calls)
    : m_kit(kit)
    , m_hooks(hooks)
    , m_calls(calls)
{
    auto [outer, grid] = fieldGrid(page);
    int line = 0;
    nameLEdit = m_kit.addLabelledEdit(page, "nameLEdit", QStringLiteral("氏名※"), 39, QString(), Field::Name);
    halfWidthOnly(nameLEdit);
    nameLEdit->setMinimumWidth(420);
    grid->addWidget(m_kit.caption(nameLEdit), line, 0);
    // The caption is placed with line and the fields with line++, so both land in the same grid
    // row and the next field starts a new one. A row added in between must keep this pairing.
    grid->addWidget(row(page, { nameLEdit }), line++, 1);

    birthDTP = m_kit.makeDatePicker(page, "birthDTP", m_calls.birthPicked, true);
    auto *birthLabel = new QLabel(QStringLiteral("生年月日※"), page);
    birthLabel->setObjectName(QStringLiteral("birthDTPLabel"));
    birthLabel->setBuddy(birthDTP);
    birthDTPRPanel = m_kit.makeMarker(page, "birthDTPRPanel");
    birthDTPCautionLabel = redLabel(page, "birthDTPCautionLabel", QStringLiteral("生年月日入力してください"));
    QWidget *birthBox
        = withStrip(page, birthDTP, m_kit.makeStrip(page, "BirthCheckHighLightPanel", birthDTP));
    grid->addWidget(birthLabel, line, 0);
    grid->addWidget(row(page,
                        { birthBox, m_kit.makeMonthListButton(page, "QSpeedButton1"), birthDTPRPanel,
                            birthDTPCautionLabel }),
        line++, 1);

    nationLEdit = m_kit.addLabelledEdit(
        page, "nationLEdit", QStringLiteral("国籍※"), 3, QStringLiteral("例:AAA"), Field::Nation);
    inputMethodClosed(nationLEdit);
    nationLEdit->setFixedWidth(90);
    // textChanged also fires for setText and clear, so nationEnter and Button5Click reach
    // nationChanged whenever they alter the code. Both write the name field after the code, so the
    // name they set stands last.
    connect(nationLEdit, &QLineEdit::textChanged, this, [this] { m_calls.nationChanged(); });
    nationNameEdit = readOnlyName(page, "nationNameEdit", 300);
    Button5 = m_kit.makePickerButton(page, "Button5");
    connect(Button5, &QToolButton::clicked, this, [this] { Button5Click(); });
    grid->addWidget(m_kit.caption(nationLEdit), line, 0);
    grid->addWidget(row(page, { nationLEdit, nationNameEdit, Button5 }), line++, 1);

    docTypeComboBox = m_kit.makeComboBox(page, "docTypeComboBox", VisitorFieldChecks::docTypeItems());
    docTypeComboBox->setPlaceholderText(QStringLiteral("選択してください"));
    // Starts with nothing chosen, so the placeholder shows. This is done before the signal is
    // connected, because docTypeComboBoxChange uses the number fields and the caution label, which
    // are created further down and are still null here.
    docTypeComboBox->setCurrentIndex(-1);
    docTypeComboBox->setMinimumWidth(420);
    connect(docTypeComboBox, &QComboBox::currentIndexChanged, this, [this] { docTypeComboBoxChange(); });
    auto *docLabel = new QLabel(QStringLiteral("旅券等種類※"), page);
    docLabel->setObjectName(QStringLiteral("docTypeComboBoxLabel"));
    docLabel->setBuddy(docTypeComboBox);
    grid->addWidget(docLabel, line, 0);
    grid->addWidget(row(page, { docTypeComboBox }), line++, 1);

    passportNoLEdit = m_kit.addLabelledEdit(page, "passportNoLEdit", QStringLiteral("旅券番号△"), 11,
        QStringLiteral("例:A1234567890"), Field::PassportNo);
    halfWidthOnly(passportNoLEdit);
    passportNoLEdit->setFixedWidth(200);
    grid->addWidget(m_kit.caption(passportNoLEdit), line, 0);
    grid->addWidget(row(page, { passportNoLEdit }), line++, 1);

    landingPermitNoLEdit = m_kit.addLabelledEdit(page, "landingPermitNoLEdit", QStringLiteral("許可書番号△"),
        15, QStringLiteral("例:20Abc1234567"), Field::LandingPermitNo);
    inputMethodClosed(landingPermitNoLEdit);
    landingPermitNoLEdit->setFixedWidth(200);
    docTypeCautionLabel
        = redLabel(page, "docTypeCautionLabel", QStringLiteral("旅券番号または許可書番号　どちらか必須"));
    docTypeCautionLabel->hide();
    grid->addWidget(m_kit.caption(landingPermitNoLEdit), line, 0);
    grid->addWidget(row(page, { landingPermitNoLEdit, docTypeCautionLabel }), line++, 1);
    grid->setColumnStretch(1, 1);

    auto *label23 = new QLabel(QStringLiteral("※:必須項目　△:選択項目によっては必須　◇:任意項目　　"
                                              "各項目間はEnterキーで移動できます。"),
        page);
    label23->setObjectName(QStringLiteral("Label23"));
    label23->setWordWrap(true);
    outer->addWidget(label23);
}

void PassportPage::docTypeComboBoxChange()
{
    // An index without labels, for which docTypeLabels returns nothing, leaves the captions and
    // the caution as the previous choice set them.
    const auto labels = VisitorFieldChecks::docTypeLabels(docTypeComboBox->currentIndex());
    if (!labels)
        return;
    m_kit.caption(passportNoLEdit)->setText(labels->passportNoLabel);
    m_kit.caption(landingPermitNoLEdit)->setText(labels->landingPermitNoLabel);
    docTypeCautionLabel->setVisible(labels->cautionShown);
}

void PassportPage::nationEnter()
{
    nationLEdit->setText(ConvertNationCode(nationLEdit->text().toUpper()));
    // The code is read back from the field after conversion, so what is looked up is what the
    // field really holds.
    const QString code = nationLEdit->text().toUpper();
    const QString name = m_hooks.countryNameLookup(code);
    if (name.isEmpty()) {
        nationLEdit->clear();
        nationNameEdit->clear();
        m_hooks.beep();
        return;
    }
    nationLEdit->setText(code);
    nationNameEdit->setText(name);
    // The fields are filled either way, but the focus moves on only while the passport page is
    // reported as shown.
    if (m_calls.passportPageShown())
        dropDocTypeList();
}

void PassportPage::Button5Click()
{
    const auto [code, name] = m_hooks.pickCountry();
    nationLEdit->setText(code);
    nationNameEdit->setText(name);
    // The picker's result replaces both fields, even when it is empty; only a code that is really
    // there opens the document type list.
    if (!nationLEdit->text().isEmpty())
        dropDocTypeList();
}

void PassportPage::dropDocTypeList()
{
    docTypeComboBox->setFocus(Qt::OtherFocusReason);
    docTypeComboBox->showPopup();
}
