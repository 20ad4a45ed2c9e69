/*
 * Builds the settings window's tabs and makes the controls that sit on them. buildWindow takes the
 * content from each page builder, wraps it in a scroll area, adds it as a tab and puts the bottom
 * area underneath. The control makers record a bound control in m_bound under its setting key and
 * pass its changes straight to m_settings, so no separate step collects the values. Push buttons
 * can instead be routed by object name through runHookedButton to an action in hooks().
 */
#include "sales_desk/TkstlProForm.h"

#include "sales_desk/SettingsPageParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTabWidget>
#include <QVBoxLayout>

// The settings window's frame of pages and the controls bound to a setting each.

namespace {

// Password fields show "*" for each character. A style of their own rather than a style sheet: a
// sheet would keep the field in the theme it was first drawn with.
class PasswordStarStyle : public QProxyStyle {
public:
    // Over Fusion, the style of both themes.
    PasswordStarStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    // QLineEdit asks its style for the mask character through this hint, so one override is enough
    // and the other hints fall through to Fusion.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// The validator belongs to the edit and goes with it. It matches the whole text, so the pattern
// needs no anchors. It restrains typing only: setText from code can still put in a text that does
// not match.
void SettingsPageParts::limitTyping(QLineEdit *edit, const QString &pattern)
{
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption), edit));
}

// The wrapper takes over the content's name: for "TabSheet6" the returned page is "TabSheet6" and
// the content becomes "TabSheet6Content". The page must read the name before it is changed. The
// scroll area takes ownership of the content, while the page has no parent until the caller places
// it.
QWidget *SettingsPageParts::scrollingPage(QWidget *content)
{
    auto *page = new QWidget;
    page->setObjectName(content->objectName());
    content->setObjectName(content->objectName() + QStringLiteral("Content"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(page);
    area->setFrameShape(QFrame::NoFrame);
    // Without this the content would stay at its own size instead of following the width and
    // height of the tab.
    area->setWidgetResizable(true);
    area->setWidget(content);
    layout->addWidget(area);
    return page;
}

QLabel *SettingsPageParts::buddyCaption(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

void TkstlProForm::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // The builders run here, in the order written, so the page members they set are ready before
    // the loop compares with them.
    const std::pair<QWidget *, QString> pages[] = {
        { buildShopPage(), QStringLiteral("販売場・事業所情報") },
        { buildCertificatePage(), QStringLiteral("クライアント証明書") },
        { buildDatabasePage(), QStringLiteral("データベース設定") },
        { buildOperationsPage(), QStringLiteral("データベース操作") },
        { buildPrinterPage(), QStringLiteral("プリンタ") },
        { buildAboutPage(), QStringLiteral("このソフトウェアに関して") },
    };
    for (const auto &[content, title] : pages) {
        QWidget *page = SettingsPageParts::scrollingPage(content);
        // The builders set these members to the inner content. The tab widget knows only the
        // scrolling wrapper, so without the switch the comparison with widget(index) below would
        // never match.
        if (content == m_operationsPage)
            m_operationsPage = page;
        else if (content == m_aboutPage)
            m_aboutPage = page;
        m_pages->addTab(page, title);
    }
    // Connected after the tabs are in, because adding the first tab already changes the current
    // index. Pages are compared by widget, not by number, so the tabs can be reordered without
    // touching this.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_pages->widget(index) == m_operationsPage)
            TabSheet6Show();
        else if (m_pages->widget(index) == m_aboutPage)
            showLicenceText();
    });
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildBottomArea());
}

// textChanged also fires on setText, so a value put in by code reaches the settings just as typing
// does. Each key has one place in m_bound: a second control made for the same key would take it
// over.
QLineEdit *TkstlProForm::lineEdit(const char *name, SettingKey key)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    m_bound[key] = edit;
    connect(edit, &QLineEdit::textChanged, this,
        [this, key](const QString &text) { m_settings->set(key, text); });
    if (KestrelSettingsValues::info(key).type == KestrelSettingsValues::Type::Password) {
        edit->setEchoMode(QLineEdit::Password);
        auto *style = new PasswordStarStyle;
        // setStyle does not take ownership, so the style is made a child of the one field that
        // uses it.
        style->setParent(edit);
        edit->setStyle(style);
    }
    return edit;
}

QCheckBox *TkstlProForm::checkBox(const char *name, const QString &text, SettingKey key)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    m_bound[key] = box;
    connect(box, &QCheckBox::toggled, this, [this, key](bool checked) { m_settings->set(key, checked); });
    return box;
}

QComboBox *TkstlProForm::comboBox(const char *name, const QStringList &items, SettingKey key)
{
    auto *box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setEnabled(false); // fixed by the file only
    m_bound[key] = box;
    // The items are added before this connection, so the jump from no index to 0 does not
    // overwrite the stored value. Index -1 means no choice and is not stored. Disabling the box
    // stops the user only; a change from code still gets here.
    connect(box, &QComboBox::currentIndexChanged, this, [this, key](int index) {
        if (index >= 0)
            m_settings->set(key, index);
    });
    return box;
}

QPushButton *TkstlProForm::button(const char *name, const QString &text)
{
    auto *b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, and Enter in a field could then press one of
    // them.
    b->setAutoDefault(false);
    return b;
}

// Each mode has a boolean setting of its own. When one exclusive button replaces another, both
// emit toggled, so the old key is written false and the new one true.
QRadioButton *TkstlProForm::modeButton(const char *name, const QString &text, SettingKey key)
{
    auto *radio = new QRadioButton(text);
    radio->setObjectName(QString::fromLatin1(name));
    m_bound[key] = radio;
    connect(
        radio, &QRadioButton::toggled, this, [this, key](bool checked) { m_settings->set(key, checked); });
    return radio;
}

// A name without an entry, or with an empty function, does nothing.
void TkstlProForm::runHookedButton(const QString &name)
{
    const auto &actions = hooks().buttonActions;
    const auto action = actions.find(name);
    if (action != actions.end() && action->second)
        action->second(*this);
}

// The field is found by its object name, not through a member. If that name changes where the
// field is made, this returns an empty string and setRestoreFileName does nothing.
QString TkstlProForm::restoreFileName() const
{
    const auto *edit = findChild<QLineEdit *>(QStringLiteral("RestoreFileLEdit"));
    return edit ? edit->text() : QString();
}

void TkstlProForm::setRestoreFileName(const QString &path)
{
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("RestoreFileLEdit")))
        edit->setText(path);
}

void TkstlProForm::setHookedButtonEnabled(const QString &name, bool enabled)
{
    if (auto *b = findChild<QPushButton *>(name))
        b->setEnabled(enabled);
}
