/*
 * Builds the explanation's controls and keeps the language choice in the buttons themselves. The
 * language list drives everything: one button is made per entry, named after its code, and later
 * calls find it again by that name. Clicks leave as signals, and the owner answers by calling
 * markLanguage and showHtml. The tag, not the colour, is what markedLanguage reads back.
 */
#include "sales_desk/ExplanationPage.h"

#include "sales_desk/ExplanationText.h"
#include "shared/ColorMath.h"
#include "shared/TColorButton.h"

#include <QGridLayout>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

void paintGreen(TColorButton &button)
{
    button.setFlat(true);
    button.setForeColor(Qt::white);
    button.setBackColor(TColorToColor(kExplanationBackColor));
    button.setHoverColor(TColorToColor(kExplanationHoverColor));
    button.setCursor(Qt::PointingHandCursor);
}

} // namespace

ExplanationPage::ExplanationPage(const QString &acceptCaption, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("LangGridPanel"));
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(4);
    int column = 0;
    for (const ExplanationLanguage &language : ExplanationLanguages()) {
        auto *button = new TColorButton(language.caption, grid);
        button->setObjectName(QStringLiteral("ColorButton_") + language.code);
        button->setMinimumHeight(40);
        // Shared width, whatever the caption: the customer display may be made small.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        paintGreen(*button);
        // The code is copied into the slot, so the signal carries the language whichever button is
        // clicked.
        connect(button, &QPushButton::clicked, this,
            [this, code = language.code] { emit languageClicked(code); });
        gridLayout->addWidget(button, 0, column++);
    }
    layout->addWidget(grid);

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("ExpRichEdit"));
    m_text->setReadOnly(true);
    // A click on a link in the text must not make the browser leave the explanation.
    m_text->setOpenLinks(false);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The same size on the clerk's page and on the customer display, whatever the window's own font
    // (the family still follows the window).
    QFont textFont;
    textFont.setPixelSize(kExplanationTextPixels);
    m_text->setFont(textFont);
    layout->addWidget(m_text, 1);

    m_accept = new TColorButton(acceptCaption, this);
    m_accept->setObjectName(QStringLiteral("ColorButton6"));
    m_accept->setMinimumHeight(56);
    QFont big = m_accept->font();
    // A font set in pixels reports a point size of -1, so the same factor of 1.6 is then applied
    // to the pixel size in whole numbers: 16 gives 128 / 5 = 25.
    if (big.pointSizeF() > 0)
        big.setPointSizeF(big.pointSizeF() * 1.6);
    else
        big.setPixelSize(big.pixelSize() * 8 / 5);
    big.setBold(true);
    m_accept->setFont(big);
    paintGreen(*m_accept);
    connect(m_accept, &QPushButton::clicked, this, &ExplanationPage::acceptClicked);
    layout->addWidget(m_accept);
}

TColorButton *ExplanationPage::languageButton(const QString &code) const
{
    // The code is checked against the list first, so an unknown or empty code returns null without
    // a search by name.
    for (const ExplanationLanguage &language : ExplanationLanguages())
        if (language.code == code)
            return findChild<TColorButton *>(QStringLiteral("ColorButton_") + code);
    return nullptr;
}

void ExplanationPage::markLanguage(const QString &code)
{
    for (const ExplanationLanguage &language : ExplanationLanguages()) {
        TColorButton *button = languageButton(language.code);
        const bool chosen = language.code == code;
        // The hover colour doubles as the mark of the chosen button. All buttons are rewritten on
        // each call, so at most one keeps tag 1.
        button->setBackColor(TColorToColor(chosen ? kExplanationHoverColor : kExplanationBackColor));
        button->setTag(chosen ? 1 : 0);
    }
}

QString ExplanationPage::markedLanguage() const
{
    // The button is used without a null check. This relies on the constructor having made one for
    // each entry of the list.
    for (const ExplanationLanguage &language : ExplanationLanguages())
        if (languageButton(language.code)->Tag() == 1)
            return language.code;
    return {};
}

void ExplanationPage::showHtml(const QString &html)
{
    // Empty HTML, as a failed load gives, removes the previous language's text instead of leaving
    // it under the new mark.
    if (html.isEmpty())
        m_text->clear();
    else
        m_text->setHtml(html);
}

void ExplanationPage::setAcceptColor(const QColor &color)
{
    // Face and hover get the same colour, so the pulse stays visible while the pointer rests on
    // the button.
    m_accept->setBackColor(color);
    m_accept->setHoverColor(color);
    m_accept->update();
}
