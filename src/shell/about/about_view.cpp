#include "shell/about/about_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "concurrency/main_thread.h"
#include "platform/desktop/plain_text_tool_tip.h"
#include "platform/desktop/updater.h"
#include "platform/desktop/url_opener.h"
#include "shell/about/program_icon.h"
#include "shell/about/release_notes_view.h"
#include "platform/symbols/symbol_images.h"
#include "shell/windows/view_style.h"

namespace tovalune {

namespace {

constexpr int kIconSize = 80;
constexpr int kLinkSymbolSize = 16;
constexpr int kRowPadding = 10;
constexpr char kPackageManagerUpdates[] = "Your package manager keeps Tovalune up to date.";
constexpr char kNoReleaseNotes[] = "No release notes were included with this build.";

// The label starts without a parent; the layout it is added to adopts it. Secondary labels get the
// dimmer text color.
QLabel* wrappedLabel(const QString& text, TextStyle style, bool secondary)
{
    QLabel* label = plainTextLabel(text, nullptr);
    label->setWordWrap(true);
    label->setFont(fontFor(style));
    if (secondary)
        useSecondaryColor(*label);
    return label;
}

// The object name links this line to the separator rule in each section box's style sheet.
QFrame* separatorLine()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("aboutRowSeparator"));
    return line;
}

// The vertical title-and-description stack of a row.
QWidget* titledText(const QString& title, const QString& description)
{
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    // Two pixels between the title and the description.
    layout->setSpacing(2);
    layout->addWidget(wrappedLabel(title, TextStyle::body, false));
    layout->addWidget(wrappedLabel(description, TextStyle::caption, true));
    return stack;
}

// A row that opens its link when clicked anywhere, or with Space or Return while focused.
class LinkRow final : public QWidget {
public:
    // The pointing-hand cursor marks the row as a link, and strong focus lets Tab reach it so the
    // keys below work.
    explicit LinkRow(std::function<void()> activate) : activate_(std::move(activate))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Fires only when the left button is released inside the row, so dragging off the row
        // before releasing cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            activate_();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        // Enter covers the keypad key beside Return. Other keys go to QWidget so that focus
        // navigation still works.
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
            activate_();
        else
            QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> activate_;
};

} // namespace

AboutView::AboutView(AboutContent content, Services services, QWidget* parent)
    : QWidget(parent),
      content_(std::move(content)),
      mainThread_(services.mainThread),
      support_(std::move(services.support)),
      updater_(services.updater),
      recognitionAvailable_(services.recognitionAvailable)
{
    setObjectName(QStringLiteral("aboutView"));
    support_.alertOver(*this, services.windowAlerts);
    // kSize fixes the window size; the form scrolls inside it.
    setFixedSize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    // Stretch 1 gives the scrolling form all the height the header leaves.
    layout->addWidget(makeForm(), 1);
}

QWidget* AboutView::makeHeader()
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(24, 20, 24, 8);
    layout->setSpacing(16);
    layout->setAlignment(Qt::AlignTop);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // The icon is drawn at kIconSize and scaled into a label of exactly that size.
    icon->setPixmap(programIcon().pixmap(kIconSize, kIconSize));
    icon->setFixedSize(kIconSize, kIconSize);
    icon->setScaledContents(true);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* name = plainTextLabel(QString::fromStdString(content_.productName), header);
    name->setObjectName(QStringLiteral("aboutProductName"));
    QFont nameFont = fontFor(TextStyle::title);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    texts->addWidget(name);

    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(6);
    QLabel* version = plainTextLabel(QString::fromStdString(content_.versionLine()), header);
    version->setObjectName(QStringLiteral("aboutVersion"));
    // Selectable so the version can also be copied by hand.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    useSecondaryColor(*version);
    versionRow->addWidget(version);
    copyButton_ = new QToolButton;
    copyButton_->setObjectName(QStringLiteral("copyVersionDetails"));
    copyButton_->setAutoRaise(true);
    copyButton_->setToolTip(QStringLiteral("Copy version details"));
    copyButton_->setAccessibleName(QStringLiteral("Copy version details"));
    connect(copyButton_, &QToolButton::clicked, this, [this] { copyVersionDetails(); });
    versionRow->addWidget(copyButton_);
    versionRow->addStretch();
    texts->addLayout(versionRow);
    // Gives the new button its initial copy icon; setDidCopyVersion skips the icon while
    // copyButton_ is null, so the button must be created first.
    setDidCopyVersion(false);

    // Shown only when the build carries a source revision.
    if (const auto commit = content_.commitLine()) {
        QLabel* label = plainTextLabel(QString::fromStdString(*commit), header);
        label->setObjectName(QStringLiteral("aboutCommit"));
        QFont mono = fontFor(TextStyle::caption);
        // The monospace family plus the style hint as a backup keep revision characters evenly
        // spaced.
        mono.setFamilies({QStringLiteral("monospace")});
        mono.setStyleHint(QFont::Monospace);
        label->setFont(mono);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        useSecondaryColor(*label);
        texts->addWidget(label);
    }
    if (content_.copyright) {
        texts->addSpacing(4);
        QLabel* label = wrappedLabel(QString::fromStdString(*content_.copyright), TextStyle::caption, true);
        label->setObjectName(QStringLiteral("aboutCopyright"));
        texts->addWidget(label);
    }
    layout->addLayout(texts, 1);
    return header;
}

QWidget* AboutView::makeForm()
{
    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("aboutForm"));
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 8, 20, 20);
    layout->setSpacing(16);

    // Links inside the release notes open through the same opener as the acknowledgement rows.
    const auto openLink = [this](const std::string& url) { support_.services().opener.open(url, {}); };
    QWidget* notes = nullptr;
    // Release notes with no blocks get the placeholder, just as missing ones do.
    if (content_.hasReleaseNotes())
        notes = new ReleaseNotesView(*content_.releaseNotes, Qt::AlignLeft, openLink);
    else
        notes = wrappedLabel(QString::fromLatin1(kNoReleaseNotes), TextStyle::body, true);
    notes->setObjectName(QStringLiteral("aboutReleaseNotes"));
    layout->addWidget(
        makeSection(QStringLiteral("What’s New in ") + QString::fromStdString(content_.buildInfo.version), {notes}));

    const QString product = QString::fromStdString(content_.productName);
    const QString address = QString::fromStdString(support_.services().supportEmailAddress);
    std::vector<QWidget*> supportRows;
    // Without an updater the row gets no button, because makeSupportRow skips the button for an
    // empty title, so the empty action is never connected.
    if (updater_ != nullptr) {
        supportRows.push_back(makeSupportRow(
            QStringLiteral("Updates"), product + QStringLiteral(" checks for a new version once a day and asks before installing it."),
            QStringLiteral("Check for Updates…"), "checkForUpdates", [this] { checkForUpdates(); }));
    } else {
        supportRows.push_back(makeSupportRow(QStringLiteral("Updates"), QString::fromLatin1(kPackageManagerUpdates),
                                             QString(), "updates", {}));
    }
    supportRows.push_back(makeSupportRow(
        QStringLiteral("Have an idea or a comment?"),
        QStringLiteral("Opens a prepared email to ") + address + QStringLiteral(", the independent developer of ") +
            product +
            QStringLiteral(" — not Apple, a station, AudD, or Spotify. It carries the version details shown above; "
                           "you choose the address you write from, and nothing is sent until you send it."),
        QStringLiteral("Send Feedback…"), "sendFeedback", [this] { support_.openFeedbackEmail(); }));
    supportRows.push_back(makeSupportRow(
        QStringLiteral("Something not working?"),
        QStringLiteral("Opens a prepared email to ") + address +
            QStringLiteral(" with the version and system details shown above. Nothing is sent until you send it."),
        QStringLiteral("Report a Problem…"), "reportProblem", [this] { support_.openProblemReportEmail(); }));
    // Only App Store copies get the rating row.
    if (content_.showsRating()) {
        supportRows.push_back(makeSupportRow(
            QStringLiteral("Rate ") + product + QStringLiteral(" on the App Store"),
            QStringLiteral("Opens the App Store page where you can leave a rating or a review."),
            QStringLiteral("Rate ") + product + QStringLiteral("…"), "rateTovalune",
            [this] { support_.openAppStoreReviewPage(); }));
    }
    layout->addWidget(makeSection(QStringLiteral("Support"), supportRows));

    std::vector<QWidget*> acknowledgementRows;
    // The rows arrive already limited to https links, in acknowledgement order.
    for (const Acknowledgement& acknowledgement : aboutAcknowledgements(recognitionAvailable_, updater_))
        acknowledgementRows.push_back(makeAcknowledgementRow(acknowledgement));
    layout->addWidget(makeSection(QStringLiteral("Acknowledgements"), acknowledgementRows));
    // The stretch keeps the sections at the top when they are shorter than the viewport.
    layout->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("aboutScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the viewport width, and with no horizontal scrolling the long
    // texts wrap instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    return scroll;
}

QWidget* AboutView::makeSection(const QString& title, const std::vector<QWidget*>& rows)
{
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* header = plainTextLabel(title, section);
    QFont headerFont = fontFor(TextStyle::subheadline);
    headerFont.setWeight(QFont::DemiBold);
    header->setFont(headerFont);
    header->setContentsMargins(4, 0, 0, 0);
    useSecondaryColor(*header);
    layout->addWidget(header);

    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("aboutSectionBox"));
    // Both rules sit on the box, so the separators inside it pick up the midlight color;
    // max-height keeps each separator to one pixel.
    box->setStyleSheet(QStringLiteral("QFrame#aboutSectionBox { background: palette(base); border: 1px solid "
                                      "palette(midlight); border-radius: 8px; }"
                                      "QFrame#aboutRowSeparator { color: palette(midlight); border: none; "
                                      "background: palette(midlight); max-height: 1px; }"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(kRowPadding, 0, kRowPadding, 0);
    boxLayout->setSpacing(0);
    // Separators go only between rows, so n rows get n−1 lines; for example, three support rows
    // get two.
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (index > 0)
            boxLayout->addWidget(separatorLine());
        // Vertical padding comes from each row widget's margins, horizontal padding from the box
        // layout's margins.
        rows[index]->setContentsMargins(0, kRowPadding, 0, kRowPadding);
        boxLayout->addWidget(rows[index]);
    }
    layout->addWidget(box);
    return section;
}

QWidget* AboutView::makeSupportRow(const QString& title, const QString& description, const QString& buttonTitle,
                                   const char* identifier, std::function<void()> action)
{
    auto* row = new QWidget;
    // Names come from the identifier: "row-" plus the identifier for the row, and the bare
    // identifier for its button.
    row->setObjectName(QStringLiteral("row-") + QString::fromLatin1(identifier));
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(12);
    layout->addWidget(titledText(title, description), 1);
    if (!buttonTitle.isEmpty()) {
        auto* button = new QPushButton(buttonTitle);
        button->setObjectName(QString::fromLatin1(identifier));
        // Kept from becoming the default button when it gains focus.
        button->setAutoDefault(false);
        // The action is checked before each call, so an empty function does nothing on click.
        connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
            if (action)
                action();
        });
        layout->addWidget(button, 0, Qt::AlignTop);
    }
    return row;
}

QWidget* AboutView::makeAcknowledgementRow(const Acknowledgement& acknowledgement)
{
    // The URL is captured by value; activating the row opens it through the support services'
    // opener.
    auto* row = new LinkRow([this, url = acknowledgement.url] { support_.services().opener.open(url, {}); });
    row->setObjectName(QStringLiteral("acknowledgement-") + QString::fromStdString(acknowledgement.name));
    // The tooltip shows the full address as plain text.
    row->setToolTip(platform::plainTextToolTip(QString::fromStdString(acknowledgement.url)));
    row->setAccessibleName(QString::fromStdString(acknowledgement.name));
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(12);
    layout->addWidget(titledText(QString::fromStdString(acknowledgement.name),
                                 QString::fromStdString(acknowledgement.role)),
                      1);
    auto* arrow = new QLabel;
    // The arrow is tinted like secondary text and rendered at the widget's device pixel ratio.
    arrow->setPixmap(platform::symbolPixmap("arrow.up.forward.square", kLinkSymbolSize, secondaryTextColor(palette()),
                                  devicePixelRatioF()));
    layout->addWidget(arrow, 0, Qt::AlignTop);
    // The whole row is the click target.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Returned only after every child, including the arrow, has been made transparent to the
    // mouse; a child added afterwards would take clicks away from LinkRow.
    return row;
}

void AboutView::copyVersionDetails()
{
    // Without a copyText service nothing is copied, yet the checkmark below still shows.
    if (support_.services().copyText)
        support_.services().copyText(content_.buildInfo.versionDetails(content_.productName));
    setDidCopyVersion(true);
    // The QPointer lets the delayed job detect that the view was destroyed before it ran.
    const QPointer<AboutView> self(this);
    // Each copy queues its own reset and keeps its handle. An earlier reset can clear the
    // checkmark early: with copies at 0 s and 1 s, the mark clears at kCopiedMarkDuration after
    // the first copy.
    copiedMarkResets_.push_back(mainThread_.postDelayed(kCopiedMarkDuration, [self] {
        if (self)
            self->setDidCopyVersion(false);
    }));
}

void AboutView::checkForUpdates()
{
    // Raises and activates the window holding this view before asking the updater to check.
    if (QWidget* top = window()) {
        top->raise();
        top->activateWindow();
    }
    if (updater_ != nullptr)
        updater_->checkForUpdates();
}

void AboutView::setDidCopyVersion(bool copied)
{
    // The flag is recorded even before the button exists; the icon alternates between the
    // checkmark and the document symbols.
    didCopyVersion_ = copied;
    if (copyButton_ != nullptr)
        copyButton_->setIcon(symbolIcon(copied ? "checkmark" : "doc.on.doc", kLinkSymbolSize, secondaryTextColor(palette())));
}

} // namespace tovalune
