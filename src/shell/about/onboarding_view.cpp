/*
 * Builds the fixed-size welcome window: a page area whose single child is rebuilt per page, page
 * dots, a divider and a footer with Back, a cloud-import hint, Skip and a Continue or Done button.
 * Navigation goes through setPage, which ignores out-of-range or unchanged indices and calls
 * showCurrentPage; that swaps the page widget, optionally fades it in, moves the dots and calls
 * refreshFooter. Finishing reports to services_.onFinish: true from Skip, false from the primary
 * button on the last page. The cloud-sync signal only refreshes the footer.
 */
#include "shell/about/onboarding_view.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "library/cloud_sync_status.h"
#include "shell/about/release_notes_view.h"
#include "platform/symbols/symbol_images.h"
#include "shell/windows/view_style.h"

namespace tovalune {

namespace {

// Pictures are scaled up or down, keeping their aspect, to fit inside this box.
constexpr QSize kPictureMaximum{520, 300};
constexpr int kPictureCornerRadius = 10;
constexpr int kSymbolCircle = 96;
constexpr int kPageSymbolSize = 44;
constexpr int kBodyMaximumWidth = 440;
constexpr int kPageSidePadding = 40;
constexpr int kDotSize = 7;
constexpr int kDotSpacing = 7;
constexpr qreal kOtherDotOpacity = 0.35;

// One dot per page; the current one in the accent colour.
class PageDots final : public QWidget {
public:
    PageDots(int count, QWidget* parent) : QWidget(parent), count_(count)
    {
        setObjectName(QStringLiteral("onboardingPageDots"));
        setFixedHeight(kDotSize);
        // Width of the dots and their gaps: 3 pages need 3 × 7 + 2 × 7 = 35 pixels; no pages need
        // none.
        setMinimumWidth(count > 0 ? count * kDotSize + (count - 1) * kDotSpacing : 0);
    }

    void setCurrent(int current)
    {
        current_ = current;
        // The spoken number counts from 1, so index 0 of 3 pages reads "Page 1 of 3".
        setAccessibleName(QStringLiteral("Page %1 of %2").arg(current + 1).arg(count_));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const int width = count_ * kDotSize + std::max(0, count_ - 1) * kDotSpacing;
        // The dots are centred in whatever width the layout gives, which may exceed the minimum.
        int x = (this->width() - width) / 2;
        for (int index = 0; index < count_; ++index) {
            QColor color = palette().color(QPalette::Highlight);
            if (index != current_) {
                // Other dots use the secondary text colour at 35% opacity; the current one keeps
                // the palette highlight.
                color = secondaryTextColor(palette());
                color.setAlphaF(kOtherDotOpacity);
            }
            painter.setBrush(color);
            painter.drawEllipse(QRect(x, 0, kDotSize, kDotSize));
            x += kDotSize + kDotSpacing;
        }
    }

private:
    int count_;
    int current_ = 0;
};

QPixmap roundedPicture(const QImage& image, qreal devicePixelRatio)
{
    // Example: a 400×200 image is enlarged to 520×260, and a 1040×900 one reduced to 346×300.
    const QSize fitted = image.size().scaled(kPictureMaximum, Qt::KeepAspectRatio).boundedTo(kPictureMaximum);
    // The backing pixmap is in device pixels, e.g. 520×260 at ratio 2 is 1040×520, and is marked
    // with the ratio so it draws at logical size.
    QPixmap pixmap(fitted * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(fitted)), kPictureCornerRadius, kPictureCornerRadius);
    // Clipping to the rounded rectangle gives corners of radius 10, with transparent pixels
    // outside.
    painter.setClipPath(clip);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(fitted)), image);
    return pixmap;
}

QPixmap symbolBadge(const std::string& symbolName, const QColor& accent, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(kSymbolCircle, kSymbolCircle) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, kSymbolCircle);
    // The gradient runs from a lighter accent at the top to the plain accent at the bottom.
    gradient.setColorAt(0, accent.lighter(125));
    gradient.setColorAt(1, accent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRect(0, 0, kSymbolCircle, kSymbolCircle));
    // Centres the 44-pixel symbol in the 96-pixel circle: (96 − 44) / 2 = 26.
    const int offset = (kSymbolCircle - kPageSymbolSize) / 2;
    painter.drawPixmap(offset, offset, platform::symbolPixmap(symbolName, kPageSymbolSize, Qt::white, devicePixelRatio));
    return pixmap;
}

} // namespace

OnboardingView::OnboardingView(OnboardingDocument document, Services services, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), services_(std::move(services))
{
    setObjectName(QStringLiteral("onboardingView"));
    setFixedSize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* pageArea = new QWidget;
    // This layout holds only the current page widget, which showCurrentPage replaces on each
    // change.
    pageArea_ = new QVBoxLayout(pageArea);
    pageArea_->setContentsMargins(kPageSidePadding, 8, kPageSidePadding, 0);
    layout->addWidget(pageArea, 1);

    // The dot count is fixed here from the document's pages.
    auto* dots = new PageDots(static_cast<int>(document_.pages.size()), this);
    dots_ = dots;
    layout->addWidget(dots_, 0, Qt::AlignHCenter);
    layout->addSpacing(14);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    back_ = new QPushButton(QStringLiteral("Back"));
    back_->setObjectName(QStringLiteral("onboardingBack"));
    connect(back_, &QPushButton::clicked, this, [this] { showPreviousPage(); });
    footer->addWidget(back_);
    footer->addStretch();

    stationsIncoming_ = new QWidget;
    stationsIncoming_->setObjectName(QStringLiteral("onboardingStationsIncoming"));
    auto* hint = new QHBoxLayout(stationsIncoming_);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(6);
    auto* hintIcon = new QLabel;
    hintIcon->setPixmap(platform::symbolPixmap("icloud.and.arrow.down", 16, secondaryTextColor(palette()), devicePixelRatioF()));
    hint->addWidget(hintIcon);
    QLabel* hintText = plainTextLabel(QStringLiteral("Checking iCloud for your stations…"), stationsIncoming_);
    hintText->setFont(fontFor(TextStyle::callout));
    useSecondaryColor(*hintText);
    hint->addWidget(hintText);
    // Its visibility is set by refreshFooter, first when the constructor shows the opening page.
    footer->addWidget(stationsIncoming_);

    skip_ = new QPushButton(QStringLiteral("Skip"));
    skip_->setObjectName(QStringLiteral("onboardingSkip"));
    connect(skip_, &QPushButton::clicked, this, [this] {
        // Without an onFinish callback a click does nothing and the view stays.
        if (services_.onFinish)
            services_.onFinish(true);
    });
    footer->addWidget(skip_);

    primary_ = new QPushButton;
    primary_->setObjectName(QStringLiteral("onboardingContinue"));
    primary_->setDefault(true);
    QFont primaryFont = primary_->font();
    primaryFont.setWeight(QFont::DemiBold);
    primary_->setFont(primaryFont);
    connect(primary_, &QPushButton::clicked, this, [this] { advance(); });
    footer->addWidget(primary_);
    layout->addLayout(footer);

    // Return is the primary button's, as in a dialog.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, primary_, &QPushButton::click);
    }
    // A settling import changes only the hint beside the buttons, so only the footer is refreshed.
    connect(&services_.cloudSync, &CloudSyncStatus::firstImportSettledChanged, this, [this] { refreshFooter(); });

    // The opening page appears without a fade.
    showCurrentPage(false);
}

bool OnboardingView::isLastPage() const
{
    // With no pages, size − 1 is −1, so any index counts as the last page.
    return pageIndex_ >= static_cast<int>(document_.pages.size()) - 1;
}

bool OnboardingView::isTransitionRunning() const
{
    return transition_ && transition_->state() == QAbstractAnimation::Running;
}

void OnboardingView::setPage(int index)
{
    // Out-of-range and unchanged indices leave the page untouched, so Back on page 0 or a repeated
    // call rebuilds nothing.
    if (index < 0 || index >= static_cast<int>(document_.pages.size()) || index == pageIndex_)
        return;
    pageIndex_ = index;
    // An absent reduceMotion callback counts as false, so the change is animated.
    const bool reduceMotion = services_.reduceMotion && services_.reduceMotion();
    showCurrentPage(!reduceMotion);
}

void OnboardingView::showPreviousPage()
{
    setPage(pageIndex_ - 1);
}

void OnboardingView::advance()
{
    // Before the last page the primary button moves on; on the last page it finishes with false.
    if (pageIndex_ < static_cast<int>(document_.pages.size()) - 1) {
        setPage(pageIndex_ + 1);
        return;
    }
    if (services_.onFinish)
        services_.onFinish(false);
}

void OnboardingView::showCurrentPage(bool animated)
{
    // A fade still running is stopped before its page is replaced.
    if (transition_)
        transition_->stop();
    if (pageContent_ != nullptr) {
        pageArea_->removeWidget(pageContent_);
        pageContent_->hide();
        // The old page leaves the layout and is hidden at once, and is deleted once control
        // returns to the event loop.
        pageContent_->deleteLater();
    }
    if (pageIndex_ >= 0 && pageIndex_ < static_cast<int>(document_.pages.size())) {
        pageContent_ = makePage(document_.pages[static_cast<std::size_t>(pageIndex_)]);
    } else {
        QLabel* welcome = plainTextLabel(QStringLiteral("Welcome to Tovalune"), nullptr);
        QFont font = fontFor(TextStyle::title2);
        font.setWeight(QFont::DemiBold);
        welcome->setFont(font);
        welcome->setAlignment(Qt::AlignCenter);
        pageContent_ = welcome;
    }
    pageArea_->addWidget(pageContent_);
    if (animated) {
        // The new page starts fully transparent and fades to opaque over kTransitionMilliseconds.
        auto* opacity = new QGraphicsOpacityEffect(pageContent_);
        opacity->setOpacity(0);
        pageContent_->setGraphicsEffect(opacity);
        // Parented to the page, so deleting the page also deletes the animation.
        auto* fade = new QPropertyAnimation(opacity, "opacity", pageContent_);
        fade->setDuration(kTransitionMilliseconds);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        // The effect is dropped afterwards: it would render the page through an offscreen copy.
        connect(fade, &QPropertyAnimation::finished, pageContent_,
                [page = QPointer<QWidget>(pageContent_)] {
                    if (page)
                        page->setGraphicsEffect(nullptr);
                });
        transition_ = fade;
        // DeleteWhenStopped frees the animation when it finishes or when the next page change
        // stops it.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The cast relies on dots_ having been created as a PageDots in the constructor.
    static_cast<PageDots*>(dots_)->setCurrent(pageIndex_);
    refreshFooter();
}

QWidget* OnboardingView::makePage(const OnboardingPage& page)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("onboardingPage%1").arg(page.id));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addStretch();

    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("onboardingPicture"));
    picture->setAlignment(Qt::AlignCenter);
    // A missing picture callback, no image or a null image all fall back to the page's symbol
    // badge.
    const std::optional<QImage> image = services_.picture ? services_.picture(page.pictureName()) : std::nullopt;
    if (image && !image->isNull()) {
        picture->setPixmap(roundedPicture(*image, devicePixelRatioF()));
        auto* shadow = new QGraphicsDropShadowEffect(picture);
        // Shadow alpha: 0.18 × 255 = 45.9, truncated to 45.
        shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.18 * 255)));
        shadow->setBlurRadius(14);
        shadow->setOffset(0, 6);
        picture->setGraphicsEffect(shadow);
    } else {
        picture->setPixmap(symbolBadge(page.symbolName, palette().color(QPalette::Highlight), devicePixelRatioF()));
    }
    layout->addWidget(picture, 0, Qt::AlignHCenter);

    QLabel* title = plainTextLabel(QString::fromStdString(page.title), content);
    title->setObjectName(QStringLiteral("onboardingTitle"));
    QFont titleFont = fontFor(TextStyle::largeTitle);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    // The page body reuses the release-notes renderer, centred, in the title3 style and the
    // secondary text colour.
    auto* body = new ReleaseNotesView(page.body, Qt::AlignHCenter, {}, TextStyle::title3);
    body->setObjectName(QStringLiteral("onboardingBody"));
    body->useSecondaryText();
    body->setMaximumWidth(kBodyMaximumWidth);
    // Centred by stretches, not by alignment: an aligned item's height would be measured at
    // the page's full width, cutting off the lines the narrower text wraps into.
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    // Stretch factor 1 lets the body grow up to its 440-pixel maximum before the side stretches
    // take the rest.
    centred->addWidget(body, 1);
    centred->addStretch();
    layout->addLayout(centred);
    layout->addStretch();
    return content;
}

void OnboardingView::refreshFooter()
{
    const bool last = isLastPage();
    back_->setEnabled(pageIndex_ > 0);
    // The cloud hint shows only on the last page while the first import has not settled; Skip
    // shows on every page except the last.
    stationsIncoming_->setVisible(last && !services_.cloudSync.isFirstImportSettled());
    skip_->setVisible(!last);
    primary_->setText(last ? QStringLiteral("Done") : QStringLiteral("Continue"));
}

} // namespace tovalune
