/*
 * Runs a fixed-size modal prompt with a masked field and hands back the typed text. ask() sets the
 * label, centres the dialog on its parent's window and enters exec(). Showing the dialog passes
 * through showEvent(), which empties the field, so a reused form starts blank. Edits that change
 * the text reach PassLEditChange(), which ties the OK button to a non-empty field; OK ends in
 * accept(), and ask() then reads the field.
 */
#include "shared/TkstlBackupRestorePassForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The field shows "*" for each character, whatever the style's own mask is.
class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TkstlBackupRestorePassForm::TkstlBackupRestorePassForm(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TkstlBackupRestorePassForm"));
    setWindowTitle(QStringLiteral("Kestrel - バックアップ・リストア"));
    setFixedSize(509, 210);
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("Label2"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_note->hide();
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("パスワード"));
    m_pass = new QLineEdit;
    m_pass->setObjectName(QStringLiteral("PassLEdit"));
    auto *mask = new StarMaskStyle;
    // setStyle() does not take ownership of a style. As a child of the field, the proxy lives as
    // long as the field and is deleted with it.
    mask->setParent(m_pass);
    m_pass->setStyle(mask);
    m_pass->setEchoMode(QLineEdit::Password);
    caption->setBuddy(m_pass);
    row->addStretch();
    row->addWidget(caption);
    row->addWidget(m_pass, 1);
    row->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addStretch();
    layout->addWidget(m_label, 1);
    layout->addWidget(m_note);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(m_pass, &QLineEdit::textChanged, this, &TkstlBackupRestorePassForm::PassLEditChange);
    connect(m_ok, &QPushButton::clicked, this, &TkstlBackupRestorePassForm::Button1Click);
    // No textChanged has fired yet, so the first state is set here: the field is empty and OK
    // starts disabled.
    PassLEditChange();
}

void TkstlBackupRestorePassForm::setLabelText(const QString &text)
{
    // The callers join their two lines with a lone CR, which a label does not break on.
    m_label->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void TkstlBackupRestorePassForm::setNoteText(const QString &text)
{
    m_note->setText(text);
    // A hidden label takes no room in the layout, so an empty note leaves no gap.
    m_note->setVisible(!text.isEmpty());
}

QString TkstlBackupRestorePassForm::password() const
{
    return m_pass->text();
}

std::optional<QString> TkstlBackupRestorePassForm::ask(const QString &labelText)
{
    setLabelText(labelText);
    if (QWidget *owner = parentWidget()) {
        const QWidget *top = owner->window();
        // Puts the two centres together: with the owner's centre at (960, 540) and this 509 x 210
        // dialog's own centre at (254, 104), the corner goes to (706, 436). move() also sets
        // WA_Moved, by which WindowPlacementGuard knows not to centre the window again.
        move(top->frameGeometry().center() - rect().center());
    }
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    // The field is cleared on show, not on close, so the text is still there after exec() returns.
    return password();
}

void TkstlBackupRestorePassForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TkstlBackupRestorePassForm::FormShow()
{
    // Clearing a filled field fires textChanged, so OK is disabled again without a separate call.
    m_pass->clear();
    m_pass->setFocus();
}

void TkstlBackupRestorePassForm::PassLEditChange()
{
    m_ok->setEnabled(!m_pass->text().isEmpty());
}

void TkstlBackupRestorePassForm::Button1Click()
{
    accept();
}
