#pragma once

// One line of plain text that, when it does not fit, loses characters in its middle, so a
// folder path keeps both its start and its name.

#include <QLabel>
#include <QString>

namespace tovalune {

class MiddleElidedLabel final : public QLabel {
    Q_OBJECT

public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString fullText_;
};

} // namespace tovalune
