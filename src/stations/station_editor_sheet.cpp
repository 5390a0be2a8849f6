/*
 * Shows a window-modal dialog for a station's name and stream address. The constructor lays out a
 * heading, the two fields, a warning row and Cancel and Save, then calls refresh. Every text
 * change calls refresh, which enables Save through canSave and shows the warning through
 * showsWarning; both are static, so tests can check the rules without a dialog. Save runs
 * saveAndClose, which trims both texts, passes them to the save action and accepts. The dialog
 * then deletes itself.
 */
#include "stations/station_editor_sheet.h"

#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <utility>

#include "library/url_text.h"
#include "stations/station_symbols.h"
#include "text/trim.h"

namespace tovalune::stations {
namespace {

constexpr int kSheetPadding = 24;
constexpr int kSheetSpacing = 18;
constexpr int kWarningSymbolSize = 14;

std::string trimmed(const QLineEdit& field)
{
    // Reads the field and removes surrounding whitespace and newlines; the saved values always go
    // through this.
    return text::trimWhitespaceAndNewlines(field.text().toStdString());
}

}  // namespace

StationEditorSheet::StationEditorSheet(const std::string& title, std::string_view name,
                                       std::string_view streamURLString, SaveAction save, QWidget* parent)
    : QDialog(parent), saveAction_(std::move(save))
{
    // Closing destroys the dialog, so callers must not keep its pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QString::fromStdString(title));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSheetPadding, kSheetPadding, kSheetPadding, kSheetPadding);
    layout->setSpacing(kSheetSpacing);
    // The height follows the content (the warning comes and goes); the width is fixed.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The spacer sets the content width: 500 − 2 × 24 = 452 pixels. With SetFixedSize, the dialog
    // is therefore 500 wide however long the texts are.
    layout->addSpacerItem(new QSpacerItem(kWidth - 2 * kSheetPadding, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));

    auto* heading = new QLabel(QString::fromStdString(title));
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = heading->font();
    // Scales the heading to 1.4 times the default font, so a 10-point font becomes 14 points.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    name_ = new QLineEdit(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    name_->setObjectName(QStringLiteral("stationName"));
    streamURL_ = new QLineEdit(QString::fromUtf8(streamURLString.data(), static_cast<qsizetype>(streamURLString.size())));
    streamURL_->setObjectName(QStringLiteral("stationStreamURL"));
    streamURL_->setPlaceholderText(QStringLiteral("https://radio.example.com/stream"));
    form->addRow(tr("Name"), name_);
    form->addRow(tr("Stream URL"), streamURL_);
    layout->addLayout(form);

    warning_ = new QWidget;
    auto* warningLayout = new QHBoxLayout(warning_);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    auto* warningSymbol = new QLabel;
    warningSymbol->setPixmap(symbolPixmap("exclamationmark.triangle.fill", kWarningSymbolSize, warningColour(),
                                          devicePixelRatioF()));
    auto* warningText = new QLabel(tr("Use a valid HTTP or HTTPS stream URL."));
    warningText->setFont(captionFont(warningText->font()));
    QPalette palette = warningText->palette();
    palette.setColor(QPalette::WindowText, warningColour());
    warningText->setPalette(palette);
    warningLayout->addWidget(warningSymbol);
    warningLayout->addWidget(warningText, 1);
    layout->addWidget(warning_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(tr("Cancel"));
    // Cancel must not become the default button when focused, so Return always means Save.
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(tr("Save"));
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &StationEditorSheet::saveAndClose);
    connect(name_, &QLineEdit::textChanged, this, &StationEditorSheet::refresh);
    connect(streamURL_, &QLineEdit::textChanged, this, &StationEditorSheet::refresh);
    // An initial refresh makes a sheet opened with empty or invalid texts start with Save disabled
    // and the right warning state.
    refresh();
}

bool StationEditorSheet::isStreamURLValid(std::string_view streamURLString)
{
    return isPlayableStreamURLText(streamURLString);
}

bool StationEditorSheet::canSave(std::string_view name, std::string_view streamURLString)
{
    // A name of only spaces counts as empty, so "   " with a valid address still cannot be saved.
    return !text::trimWhitespaceAndNewlines(name).empty() && isStreamURLValid(streamURLString);
}

bool StationEditorSheet::showsWarning(std::string_view streamURLString)
{
    // A blank address shows no warning, so a fresh sheet opens quietly, but Save stays disabled
    // until an address is typed.
    return !text::trimWhitespaceAndNewlines(streamURLString).empty() && !isStreamURLValid(streamURLString);
}

bool StationEditorSheet::isWarningShown() const
{
    // isHidden reflects setHidden even before the dialog is on screen, where isVisible would
    // report false.
    return !warning_->isHidden();
}

void StationEditorSheet::refresh()
{
    // The raw text is passed on because the checks trim it themselves.
    const std::string url = streamURL_->text().toStdString();
    save_->setEnabled(canSave(name_->text().toStdString(), url));
    warning_->setHidden(!showsWarning(url));
}

void StationEditorSheet::saveAndClose()
{
    // Return can reach this slot through the default button, so a disabled Save is checked here as
    // well.
    if (!save_->isEnabled())
        return;
    const std::string name = trimmed(*name_);
    const std::string url = trimmed(*streamURL_);
    if (saveAction_)
        saveAction_(name, url);
    // accept closes the dialog, and with WA_DeleteOnClose that also deletes it.
    accept();
}

}  // namespace tovalune::stations
