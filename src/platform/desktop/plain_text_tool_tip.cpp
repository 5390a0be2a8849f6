#include "platform/desktop/plain_text_tool_tip.h"

#include <QTextDocument>

namespace tovalune::platform {

QString plainTextToolTip(const QString& text)
{
    // Empty stays empty: Qt takes that for "no tool tip" and falls back where it can.
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace tovalune::platform
