#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class QWidget;

// The scanner field at the top of "パスポート情報" (MRZInputEdit) and the hidden demonstration
// button: a keyboard-wedge scanner types a passport zone or a Visit Japan Web code followed by Enter.
// The page opens on this field.
class ScannerField : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<bool(const QString &text)>;
    // `readZone` and `readCode` read the scanned text onto the fields and tell whether they could;
    // `keyEnabled` tells the on-screen keyboard whether its Enter key serves the field.
    ScannerField(QWidget *passportPage, Reader readZone, Reader readCode,
        std::function<void(QObject *sender, bool enabled)> keyEnabled);

    void MRZInputEditEnter();
    void MRZInputEditExit();
    // Enter reads a passport zone ("P...") or else a Visit Japan Web code. True when the key is
    // swallowed, which only a failed read does.
    bool MRZInputEditKeyPress(QKeyEvent *event);
    // "Button4": reads the specimen zone kDemoZone.
    void Button4Click();
    void TabSheet1Show();

    QLineEdit *MRZInputEdit = nullptr;
    QPushButton *Button4 = nullptr;

    static const QString kDemoZone;
    static constexpr QColor kMoneyGreen { 192, 220, 192 };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_page;
    Reader m_readZone;
    Reader m_readCode;
    std::function<void(QObject *, bool)> m_keyEnabled;
};
