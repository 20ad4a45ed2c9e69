#include "sales_desk/VisitorPages.h"

#include "capture/NationCodes.h"
#include "core/CodeLookups.h"
#include "sales_desk/CertificateFields.h"
#include "sales_desk/DecadeCalendar.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TabStops.h"
#include "sales_desk/TkstlCountryListForm.h"
#include "sales_desk/TkstlKeyBoardForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlNoteListForm.h"
#include "sales_desk/TkstlPortListForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/TkstlShipListForm.h"
#include "sales_desk/TkstlStatusListForm.h"
#include "sales_desk/TkstlTransListForm.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/FieldMarking.h"
#include "shared/TNumberEdit.h"
#include "shared/TextHelpers.h"
#include "shared/WarningSound.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

const QColor VisitorPages::kPink(249, 215, 222);
const QColor VisitorPages::kLightBlue(197, 223, 255);

namespace {

QWidget *scrolledContent(QWidget *page);

using Field = VisitorFieldChecks::Field;

const QString kEntryDateFormat = QStringLiteral("yyyy/MM/dd");

CodeLookups localLookups()
{
    return CodeLookups(QSqlDatabase::database(TkstlMainForm::kKstlIBDb1, false));
}

bool isEnterKey(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier);
}

QString monthList()
{
    return QStringLiteral("JAN. 1月\r\nFEB. 2月\r\nMAR. 3月\r\nAPR. 4月\r\nMAY 5月\r\nJUN. 6月\r\n"
                          "JUL. 7月\r\nAUG. 8月\r\nSEP. 9月\r\nOCT. 10月\r\nNOV. 11月\r\nDEC. 12月");
}

} // namespace

VisitorPages::VisitorPages(
    QTabWidget *pageControl, QWidget *passportPage, QWidget *visaPage, QWidget *salePage)
    : QObject(pageControl)
    , m_pageControl(pageControl)
    , m_passportPage(passportPage)
    , m_salePage(salePage)
{
    setObjectName(QStringLiteral("VisitorPages"));
    m_hooks.now = [] { return QDateTime::currentDateTime(); };
    m_hooks.countryNameLookup = [](const QString &code) { return localLookups().CountryNameLookup(code); };
    m_hooks.statusNameLookup = [](const QString &code) { return localLookups().StatusNameLookup(code); };
    m_hooks.portNameLookup = [](const QString &code) { return localLookups().PortNameLookup(code); };
    m_hooks.shipNameLookup = [](const QString &code) { return localLookups().ShipNameLookup(code); };
    m_hooks.pickCountry = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlCountryListForm);
        return form ? pickCountryWith(*form) : std::pair<QString, QString>();
    };
    m_hooks.pickStatus = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlStatusListForm);
        if (!form)
            return std::pair<QString, QString>();
        form->exec();
        return std::pair(form->Status_Code, form->Status_Name);
    };
    m_hooks.pickPort = [](int portType) {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlPortListForm);
        if (!form)
            return std::pair<QString, QString>();
        form->PortType = portType;
        form->exec();
        return std::pair(form->Port_Code, form->Port_Name);
    };
    m_hooks.pickShip = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlShipListForm);
        if (!form)
            return std::pair<QString, QString>();
        form->exec();
        return std::pair(form->Ship_Code, form->Ship_Name);
    };
    m_hooks.pickCarrier = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlTransListForm);
        if (!form)
            return QString();
        form->exec();
        return form->Trans_Name;
    };
    m_hooks.pickNote = [] {
        auto *form = KestrelForms::currentForm(&KestrelForms::kstlNoteListForm);
        if (!form)
            return QString();
        form->exec();
        return form->Note_Name;
    };
    m_hooks.keyEnabled = [](QObject *sender, bool enabled) {
        if (auto *keyboard = KestrelForms::currentForm(&KestrelForms::kstlKeyBoardForm))
            keyboard->KeyEnabled(sender, enabled);
    };
    m_hooks.beep = [] { WarningBeep(); };
    m_hooks.isNewSale = [] { return true; };

    m_hooks.readVisitJapanCode = [](const QString &code) {
        if (TkstlProForm *settings = KestrelForms::currentForm(&KestrelForms::kstlProForm))
            return settings->visitJapanQRReader().read(code);
        VisitJapanQRResult none;
        none.error = VisitJapanQRReader::kNoKey;
        return none;
    };

    buildPassportPage(scrolledContent(passportPage));
    buildScannerField(passportPage);
    buildVisaPage(scrolledContent(visaPage));
    buildSalePage(scrolledContent(salePage));
    UpdateConfirmationNote();
}

// ---------------------------------------------------------------------------------------------------
// Building

QLineEdit *VisitorPages::addLabelledEdit(
    QWidget *parent, const char *name, const QString &label, int maxLength, const QString &hint, Field field)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setPlaceholderText(hint);
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    caption->setBuddy(edit);
    m_labels.insert(edit, caption);
    m_checked.insert(edit, field);
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { runCheck(edit); });
    return edit;
}

QDateEdit *VisitorPages::makeDatePicker(QWidget *parent, const char *name, bool withDecades)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(kEntryDateFormat);
    picker->setCalendarPopup(true);
    picker->setDate(m_hooks.now().date());
    if (withDecades)
        picker->setCalendarWidget(new DecadeCalendar(picker));
    // The drop-down calendar: 20-pixel letters and twice its height, to read and hit easily.
    QCalendarWidget *calendar = picker->calendarWidget();
    QFont font = calendar->font();
    font.setPixelSize(20);
    calendar->setFont(font);
    calendar->setMinimumHeight(calendar->minimumSizeHint().height() * 2);
    calendar->setMinimumWidth(calendar->minimumSizeHint().width());
    picker->installEventFilter(this);
    return picker;
}

QComboBox *VisitorPages::makeComboBox(QWidget *parent, const char *name, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    // Wide enough for its longest item, so no choice is shown cut: the style's own hint leaves a
    // long Japanese item a few pixels short of its text field.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    int widest = 0;
    for (const QString &item : items)
        widest = qMax(widest, combo->fontMetrics().horizontalAdvance(item));
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = QRect(QPoint(0, 0), combo->sizeHint());
    const QRect field
        = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    combo->setMinimumWidth(widest + option.rect.width() - field.width() + 4);
    combo->installEventFilter(this);
    return combo;
}

QToolButton *VisitorPages::makePickerButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("…"));
    button->setToolTip(QStringLiteral("一覧から選択します（F2）"));
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
    return button;
}

QLabel *VisitorPages::makeMarker(QWidget *parent, const char *name)
{
    auto *marker = new QLabel(parent);
    marker->setObjectName(QString::fromLatin1(name));
    marker->setFixedSize(50, 28);
    marker->setAlignment(Qt::AlignCenter);
    QFont font = marker->font();
    font.setPixelSize(12);
    marker->setFont(font);
    SetSelectMark(false, marker);
    return marker;
}

QWidget *VisitorPages::makeStrip(QWidget *parent, const char *name, QWidget *picker)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setFixedHeight(9);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, kLightBlue);
    strip->setPalette(palette);
    strip->hide();
    m_strips.insert(picker, strip);
    return strip;
}

QToolButton *VisitorPages::makeMonthListButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("?"));
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [button] {
        const QPoint at = button->mapToGlobal(QPoint(button->width() / 2, button->height()));
        QString lines = monthList().toHtmlEscaped();
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        QToolTip::showText(at, QStringLiteral("<b>月名リスト</b><br>") + lines, button, QRect(), 10000);
    });
    return button;
}

namespace {

// A picker with its strip under it.
QWidget *withStrip(QWidget *parent, QWidget *picker, QWidget *strip)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    picker->setParent(box);
    strip->setParent(box);
    column->addWidget(picker);
    column->addWidget(strip);
    // Keeps the row's height while the strip is hidden.
    QSizePolicy policy = strip->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    strip->setSizePolicy(policy);
    return box;
}

QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets, bool stretch = true)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets) {
        widget->setParent(box);
        line->addWidget(widget);
    }
    if (stretch)
        line->addStretch(1);
    return box;
}

QLineEdit *readOnlyName(QWidget *parent, const char *name, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(width);
    return edit;
}

// The page's fields in a scroll area, so that the window still fits a small screen.
QWidget *scrolledContent(QWidget *page)
{
    auto *area = new QScrollArea(page);
    area->setObjectName(page->objectName() + QStringLiteral("Scroller"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(page->objectName() + QStringLiteral("Content"));
    area->setWidget(inner);
    auto *layout = qobject_cast<QBoxLayout *>(page->layout());
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->insertWidget(0, area, 1);
    return inner;
}

QLabel *redLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Only the text is red; everything else follows the theme.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xe0, 0x00, 0x00));
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

void halfWidthOnly(QLineEdit *edit)
{
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void inputMethodClosed(QLineEdit *edit)
{
    edit->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
}

} // namespace

void VisitorPages::buildPassportPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    outer->addStretch(1);
    int line = 0;
    // Created in tab order: Qt's focus chain follows creation.
    m_name = addLabelledEdit(page, "nameLEdit", QStringLiteral("氏名※"), 39, QString(), Field::Name);
    halfWidthOnly(m_name);
    m_name->setMinimumWidth(420);
    grid->addWidget(m_labels.value(m_name), line, 0);
    grid->addWidget(row(page, { m_name }), line++, 1);

    m_birth = makeDatePicker(page, "birthDTP", true);
    connect(m_birth, &QDateEdit::dateChanged, this, [this] { birthDTPChange(); });
    auto *birthLabel = new QLabel(QStringLiteral("生年月日※"), page);
    birthLabel->setObjectName(QStringLiteral("birthDTPLabel"));
    birthLabel->setBuddy(m_birth);
    m_birthMarker = makeMarker(page, "birthDTPRPanel");
    m_birthCaution = redLabel(page, "birthDTPCautionLabel", QStringLiteral("生年月日入力してください"));
    QWidget *birthBox = withStrip(page, m_birth, makeStrip(page, "BirthCheckHighLightPanel", m_birth));
    grid->addWidget(birthLabel, line, 0);
    grid->addWidget(
        row(page, { birthBox, makeMonthListButton(page, "QSpeedButton1"), m_birthMarker, m_birthCaution }),
        line++, 1);

    m_nation = addLabelledEdit(
        page, "nationLEdit", QStringLiteral("国籍※"), 3, QStringLiteral("例:AAA"), Field::Nation);
    inputMethodClosed(m_nation);
    m_nation->setFixedWidth(90);
    connect(m_nation, &QLineEdit::textChanged, this, [this] { nationTextChanged(); });
    m_nationName = readOnlyName(page, "nationNameEdit", 300);
    QToolButton *button5 = makePickerButton(page, "Button5");
    connect(button5, &QToolButton::clicked, this, [this] { Button5Click(); });
    grid->addWidget(m_labels.value(m_nation), line, 0);
    grid->addWidget(row(page, { m_nation, m_nationName, button5 }), line++, 1);

    m_docType = makeComboBox(page, "docTypeComboBox", VisitorFieldChecks::docTypeItems());
    m_docType->setPlaceholderText(QStringLiteral("選択してください"));
    m_docType->setCurrentIndex(-1);
    m_docType->setMinimumWidth(420);
    connect(m_docType, &QComboBox::currentIndexChanged, this, [this] { docTypeComboBoxChange(); });
    auto *docLabel = new QLabel(QStringLiteral("旅券等種類※"), page);
    docLabel->setObjectName(QStringLiteral("docTypeComboBoxLabel"));
    docLabel->setBuddy(m_docType);
    grid->addWidget(docLabel, line, 0);
    grid->addWidget(row(page, { m_docType }), line++, 1);

    m_passportNo = addLabelledEdit(page, "passportNoLEdit", QStringLiteral("旅券番号△"), 11,
        QStringLiteral("例:A1234567890"), Field::PassportNo);
    halfWidthOnly(m_passportNo);
    m_passportNo->setFixedWidth(200);
    grid->addWidget(m_labels.value(m_passportNo), line, 0);
    grid->addWidget(row(page, { m_passportNo }), line++, 1);

    m_permitNo = addLabelledEdit(page, "landingPermitNoLEdit", QStringLiteral("許可書番号△"), 15,
        QStringLiteral("例:20Abc1234567"), Field::LandingPermitNo);
    inputMethodClosed(m_permitNo);
    m_permitNo->setFixedWidth(200);
    m_docTypeCaution
        = redLabel(page, "docTypeCautionLabel", QStringLiteral("旅券番号または許可書番号　どちらか必須"));
    m_docTypeCaution->hide();
    grid->addWidget(m_labels.value(m_permitNo), line, 0);
    grid->addWidget(row(page, { m_permitNo, m_docTypeCaution }), line++, 1);
    grid->setColumnStretch(1, 1);

    auto *label23 = new QLabel(QStringLiteral("※:必須項目　△:選択項目によっては必須　◇:任意項目　　"
                                              "各項目間はEnterキーで移動できます。"),
        page);
    label23->setObjectName(QStringLiteral("Label23"));
    label23->setWordWrap(true);
    outer->addWidget(label23);
}

void VisitorPages::buildVisaPage(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    outer->addStretch(1);
    int line = 0;

    m_status = addLabelledEdit(
        page, "statusLEdit", QStringLiteral("在留資格※"), 2, QStringLiteral("例: 11"), Field::Status);
    halfWidthOnly(m_status);
    m_status->setFixedWidth(70);
    m_statusName = readOnlyName(page, "StatusNameEdit", 360);
    QToolButton *button2 = makePickerButton(page, "Button2");
    connect(button2, &QToolButton::clicked, this, [this] { Button2Click(); });
    grid->addWidget(m_labels.value(m_status), line, 0);
    grid->addWidget(row(page, { m_status, m_statusName, button2 }), line++, 1);

    m_landDate = makeDatePicker(page, "landDateDTP");
    connect(m_landDate, &QDateEdit::dateChanged, this, [this] { landDateDTPChange(m_landDate); });
    auto *landLabel = new QLabel(QStringLiteral("上陸年月日（許可年月日）※"), page);
    landLabel->setObjectName(QStringLiteral("landDateDTPLabel"));
    landLabel->setBuddy(m_landDate);
    m_landMarker = makeMarker(page, "landDateDTPRPanel");
    QWidget *landBox
        = withStrip(page, m_landDate, makeStrip(page, "LandDateCheckHighLightPanel", m_landDate));
    m_landSixMonthLabel = redLabel(
        page, "SixMonthLabel", QStringLiteral("入国日から6カ月(184日)を過ぎているため免税不可です。"));
    m_landSixMonthLabel->setWordWrap(false);
    m_landSixMonthLabel->hide();
    grid->addWidget(landLabel, line, 0);
    grid->addWidget(
        row(page, { landBox, makeMonthListButton(page, "SpeedButton4"), m_landMarker, m_landSixMonthLabel }),
        line++, 1);

    m_certificateKind = makeComboBox(page, "ShoumeiShoComboBox", VisitorFieldChecks::certificateKindItems());
    m_certificateKind->setCurrentIndex(-1);
    m_certificateKind->setEnabled(false);
    connect(m_certificateKind, &QComboBox::currentIndexChanged, this, [this] { UpdateCertificateFields(); });
    m_kindLabel = new QLabel(QStringLiteral("海外在住 証明書類△"), page);
    m_kindLabel->setObjectName(QStringLiteral("ShoumeishoLabel"));
    m_kindLabel->setBuddy(m_certificateKind);
    m_kindLabel->setEnabled(false);
    grid->addWidget(m_kindLabel, line, 0);
    grid->addWidget(row(page, { m_certificateKind }), line++, 1);

    m_certificateGroup = new QGroupBox(QStringLiteral("在留証明"), page);
    m_certificateGroup->setObjectName(QStringLiteral("KakuninZikouGroupBox"));
    m_certificateGroup->setEnabled(false);
    m_certificateGroup->installEventFilter(this);
    auto *groupGrid = new QGridLayout(m_certificateGroup);
    groupGrid->setContentsMargins(6, 2, 6, 2);
    groupGrid->setVerticalSpacing(2);
    m_mission = addLabelledEdit(m_certificateGroup, "ZaigaiKoukanLEdit", QStringLiteral("在外公館名称△"), 0,
        QString(), Field::ZaigaiKoukan);
    m_mission->setEnabled(false);
    groupGrid->addWidget(m_labels.value(m_mission), 0, 0);
    groupGrid->addWidget(m_mission, 0, 1, 1, 3);
    m_certificateDate = makeDatePicker(m_certificateGroup, "ShoumeiDTP");
    m_certificateDate->setEnabled(false);
    connect(m_certificateDate, &QDateEdit::dateChanged, this, [this] { ShoumeiDTPChange(); });
    m_label34 = new QLabel(QStringLiteral("発給年月日△"), m_certificateGroup);
    m_label34->setObjectName(QStringLiteral("Label34"));
    m_label34->setBuddy(m_certificateDate);
    m_certificateMarker = makeMarker(m_certificateGroup, "ShoumeiDTPRPanel");
    QWidget *certificateBox = withStrip(m_certificateGroup, m_certificateDate,
        makeStrip(m_certificateGroup, "ShoumeiHighLightPanel", m_certificateDate));
    m_sixMonthLabel = redLabel(m_certificateGroup, "KakuninZikouSixMonthLabel",
        QStringLiteral("入国日の6カ月前の日以降に発行された書類でないため免税不可です。"));
    m_sixMonthLabel->hide();
    groupGrid->addWidget(m_label34, 1, 0);
    groupGrid->addWidget(
        row(m_certificateGroup, { certificateBox, m_certificateMarker, m_sixMonthLabel }), 1, 1, 1, 3);
    m_domicile = addLabelledEdit(m_certificateGroup, "HonsekiLEdit", QStringLiteral("本籍△"), 0,
        QStringLiteral("本籍には地番必須"), Field::Honseki);
    groupGrid->addWidget(m_labels.value(m_domicile), 2, 0);
    groupGrid->addWidget(m_domicile, 2, 1);
    m_certificateNo = addLabelledEdit(
        m_certificateGroup, "HakyuuNoLEdit", QStringLiteral("発給番号△"), 0, QString(), Field::HakyuuNo);
    inputMethodClosed(m_certificateNo);
    groupGrid->addWidget(m_labels.value(m_certificateNo), 2, 2);
    groupGrid->addWidget(m_certificateNo, 2, 3);
    grid->addWidget(m_certificateGroup, line++, 0, 1, 2);

    // What the certificate adds to the note, and the note's length with it.
    m_confirmationCaption = new QLabel(QStringLiteral("備考欄へ追記："), page);
    m_confirmationCaption->setObjectName(QStringLiteral("KakuninZikouLabel2"));
    m_confirmationCaption->setEnabled(false);
    m_confirmationLabel = new QLabel(page);
    m_confirmationLabel->setObjectName(QStringLiteral("KakuninZikouLabel"));
    m_confirmationLabel->setTextFormat(Qt::PlainText);
    m_confirmationLabel->setWordWrap(true);
    m_confirmationLabel->setMinimumWidth(360);
    m_countLabel = new QLabel(page);
    m_countLabel->setObjectName(QStringLiteral("KakuninZikouStrCountLabel"));
    m_countLabel->setEnabled(false);
    auto *confirmationRow = row(page, { m_confirmationCaption, m_confirmationLabel, m_countLabel }, false);
    static_cast<QHBoxLayout *>(confirmationRow->layout())->setStretch(1, 1);
    grid->addWidget(confirmationRow, line++, 0, 1, 2);

    m_portType = makeComboBox(page, "portTypeComboBox", VisitorFieldChecks::portTypeItems());
    m_portType->setCurrentIndex(0);
    connect(m_portType, &QComboBox::currentIndexChanged, this, [this] { portTypeComboBoxChange(); });
    auto *portTypeLabel = new QLabel(QStringLiteral("出国区分◇"), page);
    portTypeLabel->setObjectName(QStringLiteral("portTypeComboBoxLabel"));
    portTypeLabel->setBuddy(m_portType);
    grid->addWidget(portTypeLabel, line, 0);
    grid->addWidget(row(page, { m_portType }), line++, 1);

    m_departTick = new QCheckBox(page);
    m_departTick->setObjectName(QStringLiteral("departDateDTPCheckBox"));
    m_departTick->setAccessibleName(QStringLiteral("出国予定日を設定する"));
    m_departTick->installEventFilter(this);
    m_departDate = makeDatePicker(page, "departDateDTP");
    connect(m_departTick, &QCheckBox::toggled, this, [this] { departDateDTPChange(); });
    auto *departLabel = new QLabel(QStringLiteral("出国予定日◇"), page);
    departLabel->setObjectName(QStringLiteral("departDateDTPLabel"));
    departLabel->setBuddy(m_departTick);
    QWidget *departBox
        = withStrip(page, m_departDate, makeStrip(page, "DepartDateCheckHighLightPanel", m_departDate));
    grid->addWidget(departLabel, line, 0);
    grid->addWidget(row(page, { m_departTick, departBox }), line++, 1);

    m_departGroup = new QGroupBox(QStringLiteral("出国情報"), page);
    m_departGroup->setObjectName(QStringLiteral("departGroupBox"));
    auto *departGrid = new QGridLayout(m_departGroup);
    departGrid->setContentsMargins(6, 2, 6, 2);
    departGrid->setVerticalSpacing(2);
    m_port = addLabelledEdit(
        m_departGroup, "portLEdit", QStringLiteral("出国予定地◇"), 3, QStringLiteral("例: NGO"), Field::Port);
    halfWidthOnly(m_port);
    m_port->setFixedWidth(90);
    m_portName = readOnlyName(m_departGroup, "PortNameEdit", 260);
    QToolButton *button6 = makePickerButton(m_departGroup, "Button6");
    connect(button6, &QToolButton::clicked, this, [this] { Button6Click(); });
    departGrid->addWidget(m_labels.value(m_port), 0, 0);
    departGrid->addWidget(row(m_departGroup, { m_port, m_portName, button6 }), 0, 1);
    m_vehicle = addLabelledEdit(m_departGroup, "vehicleLEdit", QStringLiteral("出国予定便◇"), 7,
        QStringLiteral("例: ABC1234"), Field::Vehicle);
    halfWidthOnly(m_vehicle);
    m_vehicle->setFixedWidth(120);
    m_vehicleName = readOnlyName(m_departGroup, "vehicleNameEdit", 230);
    QToolButton *button7 = makePickerButton(m_departGroup, "Button7");
    connect(button7, &QToolButton::clicked, this, [this] { Button7Click(); });
    departGrid->addWidget(m_labels.value(m_vehicle), 1, 0);
    departGrid->addWidget(row(m_departGroup, { m_vehicle, m_vehicleName, button7 }), 1, 1);
    auto *airLabel = new QLabel(
        QStringLiteral("出国区分1:空港の 場合、航空券等に記載され ている便名（例：AB1234）を設定する。"),
        m_departGroup);
    airLabel->setObjectName(QStringLiteral("departAirLabel"));
    airLabel->setWordWrap(true);
    auto *seaLabel
        = new QLabel(QStringLiteral("出国区分2:港の場合、コード表「船コード」から選択して設定する。"
                                    "コード表に該当するコードが存在しない場合は設定しない。"),
            m_departGroup);
    seaLabel->setObjectName(QStringLiteral("departSeaLabel"));
    seaLabel->setWordWrap(true);
    departGrid->addWidget(airLabel, 2, 0, 1, 2);
    departGrid->addWidget(seaLabel, 3, 0, 1, 2);
    grid->addWidget(m_departGroup, line++, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    departDateDTPChange();
}

void VisitorPages::buildSalePage(QWidget *page)
{
    // The sale fields stand at the top of the page; the rest of the page is left to its other parts.
    auto *box = new QWidget(page);
    box->setObjectName(QStringLiteral("visitorSaleFields"));
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    int line = 0;
    m_receiptNo = addLabelledEdit(box, "receiptNoLEdit", QStringLiteral("レシート伝票番号◇"), 10,
        QStringLiteral("レシート通し番号"), Field::ReceiptNo);
    inputMethodClosed(m_receiptNo);
    m_receiptNo->setFixedWidth(200);
    grid->addWidget(m_labels.value(m_receiptNo), line, 0);
    grid->addWidget(row(box, { m_receiptNo }), line++, 1);

    m_receiptSum = new TNumberEdit(box);
    m_receiptSum->setObjectName(QStringLiteral("ReceiptSumNEdit"));
    m_receiptSum->setComma(true);
    m_receiptSum->setZeroVisible(false);
    m_receiptSum->setPlaceholderText(QStringLiteral("レシートから転記"));
    m_receiptSum->setFixedWidth(200);
    m_receiptSum->installEventFilter(this);
    auto *sumLabel = new QLabel(QStringLiteral("レジ　レシート合計※"), box);
    sumLabel->setObjectName(QStringLiteral("ReceiptSumNEditLabel"));
    sumLabel->setBuddy(m_receiptSum);
    grid->addWidget(sumLabel, line, 0);
    grid->addWidget(row(box, { m_receiptSum }), line++, 1);

    m_sellDate = makeDatePicker(box, "sellDateDTP");
    connect(m_sellDate, &QDateEdit::dateChanged, this, [this] { landDateDTPChange(m_sellDate); });
    auto *sellDateLabel = new QLabel(QStringLiteral("譲渡年月日※"), box);
    sellDateLabel->setObjectName(QStringLiteral("sellDateDTPLabel"));
    sellDateLabel->setBuddy(m_sellDate);
    grid->addWidget(sellDateLabel, line, 0);
    grid->addWidget(
        row(box, { withStrip(box, m_sellDate, makeStrip(box, "SellDateCheckHighLightPanel", m_sellDate)) }),
        line++, 1);

    m_sellTime = new QTimeEdit(box);
    m_sellTime->setObjectName(QStringLiteral("sellTimeDTP"));
    m_sellTime->setDisplayFormat(QStringLiteral("HH:mm"));
    m_sellTime->setTime(m_hooks.now().time());
    m_sellTime->installEventFilter(this);
    auto *sellTimeLabel = new QLabel(QStringLiteral("譲渡時刻◇"), box);
    sellTimeLabel->setObjectName(QStringLiteral("sellTimeDTPLabel"));
    sellTimeLabel->setBuddy(m_sellTime);
    grid->addWidget(sellTimeLabel, line, 0);
    grid->addWidget(
        row(box, { withStrip(box, m_sellTime, makeStrip(box, "SellTimeCheckHighLightPanel", m_sellTime)) }),
        line++, 1);

    m_transOrNot = makeComboBox(box, "transOrNotComboBox", VisitorFieldChecks::transOrNotItems());
    m_transOrNot->setCurrentIndex(0);
    connect(m_transOrNot, &QComboBox::currentIndexChanged, this, [this] { transOrNotComboBoxChange(); });
    auto *transLabel = new QLabel(QStringLiteral("運送区分※"), box);
    transLabel->setObjectName(QStringLiteral("transOrNotComboBoxLabel"));
    transLabel->setBuddy(m_transOrNot);
    grid->addWidget(transLabel, line, 0);
    grid->addWidget(row(box, { m_transOrNot }), line++, 1);

    m_transName = addLabelledEdit(box, "transNameLEdit", QStringLiteral("運送事業者氏名名称△"), 30,
        QStringLiteral("例:○○運送"), Field::TransName);
    m_transName->setMinimumWidth(360);
    QToolButton *button8 = makePickerButton(box, "Button8");
    connect(button8, &QToolButton::clicked, this, [this] { Button8Click(); });
    grid->addWidget(m_labels.value(m_transName), line, 0);
    grid->addWidget(row(box, { m_transName, button8 }), line++, 1);

    m_note = addLabelledEdit(box, "noteLEdit", QStringLiteral("備考◇"), 0,
        QStringLiteral("80文字まで　超えたものは切り捨てられます"), Field::Note);
    m_note->setMinimumWidth(480);
    m_noteButton = makePickerButton(box, "Button12");
    connect(m_noteButton, &QToolButton::clicked, this, [this] { Button12Click(); });
    m_countLabel2 = new QLabel(box);
    m_countLabel2->setObjectName(QStringLiteral("KakuninZikouStrCountLabel2"));
    grid->addWidget(m_labels.value(m_note), line, 0);
    grid->addWidget(row(box, { m_note, m_noteButton, m_countLabel2 }), line++, 1);
    grid->setColumnStretch(1, 1);

    auto *outer = qobject_cast<QBoxLayout *>(page->layout());
    if (!outer)
        outer = new QVBoxLayout(page);
    outer->insertWidget(0, box);
    outer->addStretch(1);
    buildVerdictArea(page);
}

void VisitorPages::buildVerdictArea(QWidget *page)
{
    // Below the sale fields: the verdict with its packing instruction, and the buttons it gates.
    auto *area = new QWidget(page);
    area->setObjectName(QStringLiteral("verdictArea"));
    auto *line = new QHBoxLayout(area);
    line->setContentsMargins(0, 8, 0, 0);

    m_statusLabel = redLabel(area, "StatusLabel", QString());
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setFrameShape(QFrame::StyledPanel);
    m_statusLabel->setMinimumHeight(150);
    QFont statusFont = m_statusLabel->font();
    statusFont.setPixelSize(18);
    statusFont.setBold(true);
    m_statusLabel->setFont(statusFont);
    line->addWidget(m_statusLabel, 1);

    auto *buttons = new QVBoxLayout;
    const auto button = [area, buttons](const char *name, const QString &caption, int height) {
        auto *pushButton = new QPushButton(caption, area);
        pushButton->setObjectName(QString::fromLatin1(name));
        pushButton->setMinimumSize(300, height);
        pushButton->setEnabled(false);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    m_sendButton = button("sendButton", QStringLiteral("登録"), 64);
    QFont sendFont = m_sendButton->font();
    sendFont.setPixelSize(20);
    sendFont.setBold(true);
    m_sendButton->setFont(sendFont);
    m_consumPrintButton = button("ConsumPrtButton", QStringLiteral("消耗品　品目数量リスト　印刷"), 40);
    m_goodsPrintButton = button("GoodsPrtButton", QStringLiteral("販売商品リスト　印刷"), 40);
    buttons->addStretch(1);
    line->addLayout(buttons);

    auto *outer = static_cast<QBoxLayout *>(page->layout());
    outer->insertWidget(
        outer->indexOf(page->findChild<QWidget *>(QStringLiteral("visitorSaleFields"))) + 1, area);
}

// ---------------------------------------------------------------------------------------------------
// The entries

VisitorEntry VisitorPages::entry() const
{
    VisitorEntry entry;
    entry.name = m_name->text();
    entry.birthDate = m_birth->date();
    entry.nation = m_nation->text();
    entry.nationName = m_nationName->text();
    entry.docType = VisitorFieldChecks::itemCode(m_docType->currentText());
    entry.passportNo = m_passportNo->text();
    entry.landingPermitNo = m_permitNo->text();
    entry.status = m_status->text();
    entry.statusName = m_statusName->text();
    entry.landDate = m_landDate->date();
    entry.certificateKind = m_certificateKind->currentIndex();
    entry.certificateKindEnabled = m_certificateKind->isEnabled();
    entry.zaigaiKoukan = m_mission->text();
    entry.certificateDate = m_certificateDate->date();
    entry.certificateDateEnabled = m_certificateDate->isEnabledTo(m_certificateDate->window());
    entry.honseki = m_domicile->text();
    entry.hakyuuNo = m_certificateNo->text();
    entry.portType = VisitorFieldChecks::itemCode(m_portType->currentText());
    if (m_departTick->isChecked())
        entry.departDate = m_departDate->date();
    entry.port = m_port->text();
    entry.portName = m_portName->text();
    entry.vehicle = m_vehicle->text();
    entry.vehicleName = m_vehicleName->text();
    entry.receiptNo = m_receiptNo->text();
    entry.receiptSum = m_receiptSum->AsInt64();
    entry.sellDate = m_sellDate->date();
    entry.sellTime = m_sellTime->time();
    entry.transOrNot = VisitorFieldChecks::itemCode(m_transOrNot->currentText());
    entry.transName = m_transName->text();
    entry.note = m_note->text();
    entry.BirthChangeCheck = BirthChangeCheck;
    entry.landDateChangeCheck = landDateChangeCheck;
    entry.ShoumeiDateChangeCheck = ShoumeiDateChangeCheck;
    return entry;
}

bool VisitorPages::departDateChecked() const
{
    return m_departTick->isChecked();
}

void VisitorPages::setDepartDateChecked(bool checked)
{
    m_departTick->setChecked(checked);
    departDateDTPChange();
}

// ---------------------------------------------------------------------------------------------------
// Rules

std::pair<QString, QString> VisitorPages::pickCountryWith(TkstlCountryListForm &form)
{
    form.exec();
    return std::pair(form.Country_Code, form.Country_Name);
}

void VisitorPages::SetSelectMark(bool picked, QLabel *marker)
{
    if (!marker)
        return;
    marker->setText(picked ? QStringLiteral("選択済") : QStringLiteral("未選択"));
    marker->setAutoFillBackground(true);
    QPalette palette;
    palette.setResolveMask(0);
    palette.setColor(QPalette::Window, picked ? kLightBlue : kPink);
    palette.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    marker->setPalette(palette);
}

void VisitorPages::birthDTPChange()
{
    m_birthCaution->clear();
    BirthChangeCheck = true;
    SetSelectMark(true, m_birthMarker);
}

void VisitorPages::landDateDTPChange(QObject *sender)
{
    m_landSixMonthLabel->setVisible(LandingTooLongAgo(m_landDate->date(), m_sellDate->date()));
    // Picking a sale date must not pass for a picked landing date.
    if (sender != m_sellDate) {
        landDateChangeCheck = true;
        SetSelectMark(true, m_landMarker);
        updateSixMonthLabel();
        if (m_hooks.landDateChanged)
            m_hooks.landDateChanged();
    }
    if (m_hooks.SumButtonClick)
        m_hooks.SumButtonClick();
}

bool VisitorPages::sixMonthShown() const
{
    return !m_landSixMonthLabel->isHidden();
}

bool VisitorPages::certificateTooOldShown() const
{
    return !m_sixMonthLabel->isHidden();
}

void VisitorPages::UpdateCertificateFields()
{
    const CertificateFields rule
        = CertificateFields::decide(m_status->text(), m_certificateKind->currentIndex(), m_hooks.now());
    m_certificateKind->setEnabled(rule.kindEnabled);
    if (rule.kindLabelEnabled)
        m_kindLabel->setEnabled(*rule.kindLabelEnabled);
    if (const auto &fields = rule.fields) {
        m_certificateGroup->setTitle(fields->title);
        m_certificateGroup->setEnabled(fields->group);
        m_mission->setEnabled(fields->zaigaiKoukan);
        m_label34->setEnabled(fields->label34);
        m_label34->setText(fields->label34Caption);
        m_certificateDate->setEnabled(fields->shoumeiDTP);
        m_certificateNo->setEnabled(fields->hakyuuNo);
        m_domicile->setEnabled(fields->honseki);
        m_countLabel->setEnabled(fields->strCountLabel);
        m_confirmationCaption->setEnabled(fields->kakuninZikouLabel2);
    }
    // A certificate that no longer applies stops refusing the sale.
    updateSixMonthLabel();
    if (rule.updateNote)
        UpdateConfirmationNote();
    if (m_hooks.SumButtonClick)
        m_hooks.SumButtonClick();
}

void VisitorPages::UpdateConfirmationNote()
{
    ConfirmationNote::Certificate certificate;
    certificate.kindEnabled = m_certificateKind->isEnabled();
    certificate.kind = m_certificateKind->currentIndex();
    certificate.zaigaiKoukan = m_mission->text();
    certificate.date = m_certificateDate->date();
    certificate.honseki = m_domicile->text();
    certificate.hakyuuNo = m_certificateNo->text();
    m_confirmationNote = ConfirmationNote::build(certificate, m_note->text(), m_hooks.now());
    m_confirmationLabel->setText(m_confirmationNote.text);
    m_countLabel->setText(m_confirmationNote.countText);
    m_countLabel2->setText(m_confirmationNote.countText);
}

void VisitorPages::showVerdict(const TaxFreeVerdict::Result &result)
{
    if (result.receiptSum)
        m_receiptSum->setAsInt64(*result.receiptSum);
    if (result.texts)
        m_statusLabel->setText(result.texts->statusLabel);
    m_sendButton->setEnabled(result.sendEnabled);
    m_consumPrintButton->setEnabled(result.consumPrintEnabled);
    m_goodsPrintButton->setEnabled(result.goodsPrintEnabled);
}

void VisitorPages::ShoumeiDTPChange()
{
    updateSixMonthLabel();
    ShoumeiDateChangeCheck = true;
    SetSelectMark(true, m_certificateMarker);
    UpdateConfirmationNote();
    if (m_hooks.SumButtonClick)
        m_hooks.SumButtonClick();
}

void VisitorPages::updateSixMonthLabel()
{
    // Hidden while the certificate date does not apply, so a stale label never decides a sale.
    const bool applies = m_certificateDate->isEnabledTo(m_certificateDate->window());
    m_sixMonthLabel->setVisible(
        applies && VisitorFieldChecks::certificateTooOld(m_certificateDate->date(), m_landDate->date()));
}

void VisitorPages::docTypeComboBoxChange()
{
    const auto labels = VisitorFieldChecks::docTypeLabels(m_docType->currentIndex());
    if (!labels)
        return;
    m_labels.value(m_passportNo)->setText(labels->passportNoLabel);
    m_labels.value(m_permitNo)->setText(labels->landingPermitNoLabel);
    m_docTypeCaution->setVisible(labels->cautionShown);
}

void VisitorPages::portTypeComboBoxChange()
{
    departDateDTPChange();
}

void VisitorPages::departDateDTPChange()
{
    const bool enabled = VisitorFieldChecks::departureEnabled(m_departTick->isChecked());
    // Leaf controls only: the two name fields inside the same rows stay as they are.
    for (QWidget *child : m_departGroup->findChildren<QWidget *>()) {
        const bool leaf = qobject_cast<QLineEdit *>(child) || qobject_cast<QAbstractButton *>(child)
            || qobject_cast<QLabel *>(child);
        if (leaf && child != m_portName && child != m_vehicleName)
            child->setEnabled(enabled);
    }
}

void VisitorPages::transOrNotComboBoxChange()
{
    const int index = m_transOrNot->currentIndex();
    m_labels.value(m_transName)->setText(VisitorFieldChecks::transNameLabel(index));
    if (VisitorFieldChecks::transportEmptiesCarrier(index))
        m_transName->clear();
}

void VisitorPages::TabSheet1Show()
{
    m_scanner->setFocus();
}

void VisitorPages::nationTextChanged()
{
    // Only a new sale takes the time of its entry; a recalled record keeps its stored time.
    if (!m_hooks.isNewSale())
        return;
    const QDateTime now = m_hooks.now();
    m_sellDate->setDate(now.date());
    m_sellTime->setTime(now.time());
}

// ---------------------------------------------------------------------------------------------------
// Colours and focus

void VisitorPages::runCheck(QLineEdit *edit)
{
    colourEdit(edit);
    if (edit == m_status)
        UpdateCertificateFields();
    if (edit == m_mission || edit == m_domicile || edit == m_certificateNo || edit == m_note)
        UpdateConfirmationNote();
}

void VisitorPages::colourEdit(QLineEdit *edit)
{
    const auto check = m_checked.constFind(edit);
    if (check != m_checked.constEnd() && VisitorFieldChecks::fails(*check, edit->text()))
        MarkFieldColor(*edit, kPink);
    else if (edit->hasFocus())
        MarkFieldColor(*edit, kLightBlue);
    else
        ClearFieldColor(*edit);
}

void VisitorPages::nameLEditEnter(QLineEdit *edit)
{
    m_hooks.keyEnabled(edit, true);
    MarkFieldColor(*edit, kLightBlue);
    if (m_checked.contains(edit))
        runCheck(edit);
}

void VisitorPages::nameLEditExit(QLineEdit *edit)
{
    if (!qobject_cast<TNumberEdit *>(edit)) {
        const QString full = HalfKanaToFull(edit->text());
        if (full != edit->text())
            edit->setText(full);
    }
    const auto check = m_checked.constFind(edit);
    if (check == m_checked.constEnd() || !VisitorFieldChecks::fails(*check, edit->text()))
        ClearFieldColor(*edit);
}

void VisitorPages::moveFocusLater(QWidget *from, int stops)
{
    // After the key is handled, as a posted "next control" message would.
    QTimer::singleShot(0, from, [from, stops] { TabStopAfter(from, stops)->setFocus(Qt::TabFocusReason); });
}

void VisitorPages::dropDocTypeList()
{
    m_docType->setFocus(Qt::OtherFocusReason);
    m_docType->showPopup();
}

// ---------------------------------------------------------------------------------------------------
// Keys

bool VisitorPages::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    if (widget == m_passportPage && event->type() == QEvent::Show) {
        TabSheet1Show();
        return false;
    }
    if (widget == m_scanner) {
        if (event->type() == QEvent::FocusIn)
            MRZInputEditEnter();
        else if (event->type() == QEvent::FocusOut)
            MRZInputEditExit();
        else if (event->type() == QEvent::KeyPress)
            return MRZInputEditKeyPress(static_cast<QKeyEvent *>(event));
        return false;
    }
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            nameLEditEnter(edit);
        } else if (qobject_cast<QDateTimeEdit *>(widget)) {
            m_hooks.keyEnabled(widget, false);
            if (QWidget *strip = m_strips.value(widget))
                strip->show();
        } else if (qobject_cast<QComboBox *>(widget)) {
            if (widget == m_docType || widget == m_portType || widget == m_transOrNot)
                m_hooks.keyEnabled(widget, false);
        }
        break;
    case QEvent::FocusOut:
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            nameLEditExit(edit);
        else if (QWidget *strip = m_strips.value(widget))
            strip->hide();
        break;
    case QEvent::EnabledChange:
        if (widget == m_certificateGroup)
            updateSixMonthLabel();
        break;
    case QEvent::KeyPress:
        try {
            return handleKey(widget, static_cast<QKeyEvent *>(event));
        } catch (const AppError &error) {
            AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
            return true;
        }
    default:
        break;
    }
    return false;
}

bool VisitorPages::handleKey(QWidget *control, QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2 && !(event->modifiers() & ~Qt::KeypadModifier)) {
        const QString name = control->objectName();
        if (control == m_nation || name == QLatin1String("Button5"))
            Button5Click();
        else if (control == m_status || name == QLatin1String("Button2"))
            Button2Click();
        else if (control == m_port || name == QLatin1String("Button6"))
            Button6Click();
        else if (control == m_vehicle || name == QLatin1String("Button7"))
            Button7Click();
        else if (control == m_transName || name == QLatin1String("Button8"))
            Button8Click();
        else if (control == m_note || name == QLatin1String("Button12")) {
            // Without a note table the list has nothing to offer.
            if (m_noteButton->isEnabled())
                Button12Click();
        } else
            return false;
        return true;
    }
    if (isEnterKey(event)) {
        if (control == m_nation)
            nationEnter();
        else if (control == m_status)
            statusEnter();
        else if (control == m_port)
            portEnter();
        else if (control == m_vehicle)
            vehicleEnter();
        else if (control == m_transName) {
            if (m_pageControl->currentWidget() == m_salePage)
                m_note->setFocus(Qt::OtherFocusReason);
        } else if (control == m_landDate || control == m_sellTime) {
            // Enter stays in these two pickers.
        } else if (qobject_cast<QAbstractButton *>(control)) {
            return false;
        } else {
            moveFocusLater(control, 1);
        }
        return true;
    }
    const bool upperCased = control == m_name || control == m_passportNo || control == m_nation
        || control == m_status || control == m_port;
    const QString text = event->text();
    if (upperCased && !text.isEmpty() && text.toUpper() != text) {
        QKeyEvent upper(event->type(), event->key(), event->modifiers(), text.toUpper(),
            event->isAutoRepeat(), ushort(event->count()));
        QApplication::sendEvent(control, &upper);
        return true;
    }
    return false;
}

void VisitorPages::nationEnter()
{
    m_nation->setText(ConvertNationCode(m_nation->text().toUpper()));
    const QString code = m_nation->text().toUpper();
    const QString name = m_hooks.countryNameLookup(code);
    if (name.isEmpty()) {
        m_nation->clear();
        m_nationName->clear();
        m_hooks.beep();
        return;
    }
    m_nation->setText(code);
    m_nationName->setText(name);
    if (m_pageControl->currentWidget() == m_passportPage)
        dropDocTypeList();
}

void VisitorPages::statusEnter()
{
    const QString name = m_hooks.statusNameLookup(m_status->text());
    if (name.isEmpty()) {
        m_status->clear();
        m_statusName->clear();
        m_hooks.beep();
        return;
    }
    m_status->setText(m_status->text().toUpper());
    m_statusName->setText(name);
    moveFocusLater(m_status, 2);
}

void VisitorPages::portEnter()
{
    const QString code = m_port->text().toUpper();
    const QString name = m_hooks.portNameLookup(code);
    if (name.isEmpty()) {
        m_port->clear();
        m_portName->clear();
        m_hooks.beep();
        return;
    }
    m_port->setText(code);
    m_portName->setText(name);
    moveFocusLater(m_port, 2);
}

void VisitorPages::vehicleEnter()
{
    if (m_portType->currentIndex() == 2) {
        const QString name = m_hooks.shipNameLookup(m_vehicle->text().toUpper());
        if (name.isEmpty()) {
            m_vehicle->clear();
            m_vehicleName->clear();
            m_hooks.beep();
            return;
        }
        m_vehicleName->setText(name);
    }
    moveFocusLater(m_vehicle, 2);
}

// ---------------------------------------------------------------------------------------------------
// Pickers

void VisitorPages::Button5Click()
{
    const auto [code, name] = m_hooks.pickCountry();
    m_nation->setText(code);
    m_nationName->setText(name);
    if (!m_nation->text().isEmpty())
        dropDocTypeList();
}

void VisitorPages::Button2Click()
{
    const auto [code, name] = m_hooks.pickStatus();
    m_status->setText(code);
    m_statusName->setText(name);
    if (!code.isEmpty()) {
        m_status->setFocus(Qt::OtherFocusReason);
        moveFocusLater(m_status, 2);
    }
}

void VisitorPages::Button6Click()
{
    const auto [code, name] = m_hooks.pickPort(m_portType->currentIndex());
    m_port->setText(code);
    m_portName->setText(name);
    if (!code.isEmpty()) {
        m_port->setFocus(Qt::OtherFocusReason);
        moveFocusLater(m_port, 2);
    }
}

void VisitorPages::Button7Click()
{
    const auto [code, name] = m_hooks.pickShip();
    m_vehicle->setText(code);
    m_vehicleName->setText(name);
    if (!code.isEmpty()) {
        m_vehicle->setFocus(Qt::OtherFocusReason);
        moveFocusLater(m_vehicle, 2);
    }
}

void VisitorPages::Button8Click()
{
    m_transName->setText(m_hooks.pickCarrier());
    if (!m_transName->text().isEmpty())
        m_note->setFocus(Qt::OtherFocusReason);
}

void VisitorPages::Button12Click()
{
    m_note->setText(m_note->text() + m_hooks.pickNote());
}

void VisitorPages::clearScannerField()
{
    m_scanner->clear();
}

QString VisitorPages::label34Text() const
{
    return m_label34->text();
}

void VisitorPages::setNationText(const QString &text)
{
    m_nation->setText(text);
}
