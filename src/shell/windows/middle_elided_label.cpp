/*
 * Keeps the untouched text in fullText_ and shows an elided copy, recomputed from the current
 * content width at each setFullText and each resize.
 */
#include "shell/windows/middle_elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace tovalune {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy lets layouts shrink the label below its text width, and that
    // is what makes elision happen.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text)
{
    fullText_ = text;
    elide();
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    // Zero width with the usual height, so the minimum width never grows with the length of the
    // text.
    return {0, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, contentsRect().width()));
}

} // namespace tovalune
