#pragma once

#include "core/GoodsButtonPages.h"
#include "shared/TColorButton.h"

#include <optional>

// A goods button: a colour button with the JAN code of a single-item button and the goods type and
// rate that a press writes into the goods line.
class TkstlButton : public TColorButton {
    Q_OBJECT

public:
    using TkstlGoodsType = ::TkstlGoodsType;
    using TkstlReducedType = ::TkstlReducedType;

    explicit TkstlButton(QWidget *parent = nullptr);

    QString Code() const { return FCode; }
    void setCode(const QString &code) { FCode = code; }
    TkstlGoodsType GoodsType() const { return FGoodsType; }
    void setGoodsType(TkstlGoodsType type) { FGoodsType = type; }
    TkstlReducedType ReducedType() const { return FReducedType; }
    void setReducedType(TkstlReducedType type) { FReducedType = type; }

    // Caption, code, types and colours as one value, and back.
    GoodsButtonFace face() const;
    void setFace(const GoodsButtonFace &face);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The back colour while the mouse is over the button, which then shows its hover colour.
    std::optional<QColor> m_restingBack;
    QString FCode;
    TkstlGoodsType FGoodsType = TkstlGoodsType::gtGeneral;
    TkstlReducedType FReducedType = TkstlReducedType::rtNotReduced;
};
