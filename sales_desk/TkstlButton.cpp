/*
 * Carries a goods button's data and keeps its normal back colour aside during hover, so that
 * reading or replacing the face gives the same result wherever the mouse is.
 */
#include "sales_desk/TkstlButton.h"

#include "shared/ColorMath.h"

#include <QEnterEvent>

TkstlButton::TkstlButton(QWidget *parent)
    : TColorButton(parent)
{
}

GoodsButtonFace TkstlButton::face() const
{
    GoodsButtonFace face;
    face.caption = text();
    face.code = FCode;
    face.goodsType = FGoodsType;
    face.reducedType = FReducedType;
    // During hover BackColor() may be the hover colour, so the saved one takes precedence.
    face.backColor = ColorToTColor(m_restingBack.value_or(BackColor()));
    face.hoverColor = ColorToTColor(HoverColor());
    face.textColor = ColorToTColor(ForeColor());
    return face;
}

void TkstlButton::setFace(const GoodsButtonFace &face)
{
    setText(face.caption);
    FCode = face.code;
    FGoodsType = face.goodsType;
    FReducedType = face.reducedType;
    // Under the mouse the new back colour is only stored, and leaveEvent applies it.
    if (m_restingBack)
        m_restingBack = TColorToColor(face.backColor);
    setBackColor(TColorToColor(m_restingBack ? face.hoverColor : face.backColor));
    setHoverColor(TColorToColor(face.hoverColor));
    setForeColor(TColorToColor(face.textColor));
}

void TkstlButton::enterEvent(QEnterEvent *event)
{
    // Must precede the base handler, which may change the colour.
    m_restingBack = BackColor();
    TColorButton::enterEvent(event);
}

void TkstlButton::leaveEvent(QEvent *event)
{
    const bool wasHovered = m_restingBack.has_value();
    const QColor resting = m_restingBack.value_or(BackColor());
    m_restingBack.reset();
    TColorButton::leaveEvent(event);
    if (wasHovered && Tag() != 1)
        setBackColor(resting);
}
