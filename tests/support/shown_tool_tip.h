#pragma once

// The text a tool tip shows once Qt renders it: rich text is rendered, anything else is
// taken literally, as QToolTip decides.

#include <QString>
#include <QTextDocument>

namespace tovalune::test {

inline QString shownToolTip(const QString& toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

} // namespace tovalune::test
