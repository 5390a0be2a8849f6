/*
 * Turns parsed release notes into a column of word-wrapped rich-text labels, one per block.
 * styledTextHtml renders each block's runs as escaped HTML with tags for the styling. blockRow
 * picks the font for headings and, for list items, puts the label in a row beside a marker label.
 * Links are rendered and followed only for http, https and mailto targets, checked both when
 * building the HTML and when a link is activated.
 */
#include "shell/about/release_notes_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <variant>

#include "net/url.h"

namespace tovalune {

namespace {

constexpr int kBlockSpacing = 6;
constexpr int kHeadingSpaceAbove = 6;
constexpr int kMarkerSpacing = 6;
constexpr int kMarkerMinimumWidth = 14;

// Targets that do not parse as a URL, or that use any other scheme, are shown as plain text and
// never opened.
bool isOpenableLink(const std::string& target)
{
    const auto url = net::Url::parse(target);
    if (!url)
        return false;
    const std::string scheme = url->schemeLowercased();
    return scheme == "https" || scheme == "http" || scheme == "mailto";
}

QString escaped(const std::string& text)
{
    // Escaping comes first so the inserted <br> tags are not escaped in turn.
    return QString::fromStdString(text).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

std::string withoutTrailingLineBreaks(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

QString styledTextHtml(const StyledText& text)
{
    QString html;
    for (std::size_t index = 0; index < text.runs.size(); ++index) {
        const StyledRun& run = text.runs[index];
        const bool last = index + 1 == text.runs.size();
        // Only the last run loses its trailing line breaks, such as a code block's final newline,
        // which would otherwise leave an empty line below the block.
        QString piece = escaped(last ? withoutTrailingLineBreaks(run.text) : run.text);
        // Tags nest with code innermost and the link outermost, so bold code reads
        // <b><code>…</code></b>.
        if (run.code)
            piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
        if (run.strikethrough)
            piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
        if (run.emphasis)
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        if (run.strong)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        if (run.link && isOpenableLink(*run.link))
            piece = QStringLiteral("<a href=\"") + QString::fromStdString(*run.link).toHtmlEscaped() +
                    QStringLiteral("\">") + piece + QStringLiteral("</a>");
        html += piece;
    }
    // Blanks as written, also several in a row and inside code.
    return QStringLiteral("<span style=\"white-space: pre-wrap\">") + html + QStringLiteral("</span>");
}

ReleaseNotesView::ReleaseNotesView(const ReleaseNotes& notes, Qt::Alignment alignment, LinkOpener openLink,
                                   TextStyle textStyle, QWidget* parent)
    : QWidget(parent), alignment_(alignment), openLink_(std::move(openLink)), textStyle_(textStyle)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBlockSpacing);
    for (const ReleaseNotes::Block& block : notes.blocks) {
        // Headings get extra space above, except the first block, whose id is 0.
        if (std::holds_alternative<ReleaseNotes::Heading>(block.kind) && block.id != 0)
            layout->addSpacing(kHeadingSpaceAbove);
        layout->addWidget(blockRow(block));
    }
}

void ReleaseNotesView::useSecondaryText()
{
    // Reaches every label under this view, the markers included.
    for (QLabel* label : findChildren<QLabel*>())
        useSecondaryColor(*label);
}

QWidget* ReleaseNotesView::blockRow(const ReleaseNotes::Block& block)
{
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("releaseNotesBlock%1").arg(block.id));
    text->setTextFormat(Qt::RichText);
    text->setText(styledTextHtml(block.text));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard |
                                  Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Only horizontal centring is taken from the given alignment; any other value aligns left, and
    // text always sits at the top.
    text->setAlignment((alignment_ & Qt::AlignHCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    connect(text, &QLabel::linkActivated, this, [this](const QString& link) {
        // The target is checked again before it goes to the opener, and nothing happens when no
        // opener was given.
        if (openLink_ && isOpenableLink(link.toStdString()))
            openLink_(link.toStdString());
    });
    text->setFont(fontFor(textStyle_));
    if (const auto* heading = std::get_if<ReleaseNotes::Heading>(&block.kind)) {
        QFont font = fontFor(heading->level <= 2 ? TextStyle::headline : TextStyle::subheadline);
        if (heading->level > 2)
            font.setWeight(QFont::DemiBold);
        text->setFont(font);
    }

    QString marker;
    if (const auto* item = std::get_if<ReleaseNotes::NumberedItem>(&block.kind))
        marker = QString::number(item->ordinal) + u'.';
    else if (std::holds_alternative<ReleaseNotes::BulletItem>(block.kind))
        marker = QStringLiteral("•");
    if (marker.isEmpty())
        return text;

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kMarkerSpacing);
    // The marker column has a fixed width policy with a minimum of 14 and right-aligned text, so
    // "9." and "10." line up at their right edge beside the text.
    auto* markerLabel = plainTextLabel(marker, row);
    markerLabel->setFont(fontFor(textStyle_));
    markerLabel->setMinimumWidth(kMarkerMinimumWidth);
    markerLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    markerLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    useSecondaryColor(*markerLabel);
    // Centred rows put stretches on both sides and give the text no stretch, while left-aligned
    // rows let the text take the remaining width.
    const bool centred = alignment_ & Qt::AlignHCenter;
    if (centred)
        layout->addStretch();
    layout->addWidget(markerLabel, 0, Qt::AlignTop);
    layout->addWidget(text, centred ? 0 : 1, Qt::AlignTop);
    if (centred)
        layout->addStretch();
    return row;
}

} // namespace tovalune
