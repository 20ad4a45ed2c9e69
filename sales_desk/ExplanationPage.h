#pragma once

#include <QWidget>

class QTextBrowser;
class TColorButton;

// The explanation's controls, on the main window's page "制度説明" and on the customer display:
// the language buttons in LangGridPanel, the read-only ExpRichEdit and the accept button
// ColorButton6. The page only shows; the explanation wiring decides what to load and mark.
class ExplanationPage : public QWidget {
    Q_OBJECT

public:
    ExplanationPage(const QString &acceptCaption, QWidget *parent = nullptr);

    // "ColorButton_" + code; none for a code without a button.
    TColorButton *languageButton(const QString &code) const;
    TColorButton *acceptButton() const { return m_accept; }
    QTextBrowser *expRichEdit() const { return m_text; }

    // Every language button gets the usual face and tag 0, then the chosen one the lighter face
    // and tag 1 (an empty code marks none).
    void markLanguage(const QString &code);
    // The first language whose button has tag 1, in button order; empty when none.
    QString markedLanguage() const;
    void showHtml(const QString &html);
    // The accept button's face and hover colour (the pulse).
    void setAcceptColor(const QColor &color);

signals:
    void languageClicked(const QString &code);
    void acceptClicked();

private:
    QTextBrowser *m_text = nullptr;
    TColorButton *m_accept = nullptr;
};
