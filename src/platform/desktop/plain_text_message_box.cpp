/*
 * Forces a message box and all its child labels to plain text, so outside text shows literally.
 */
#include "platform/desktop/plain_text_message_box.h"

#include <QLabel>
#include <QMessageBox>

namespace tovalune::platform {

void showLabelsAsPlainText(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace tovalune::platform
