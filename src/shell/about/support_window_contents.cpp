/*
 * Builds the widgets shown in the About and welcome windows from bundled resources.
 * makeAboutContent reads the About content from the compiled settings, the build information and
 * the bundle, then hands the view its services. makeWelcomeContent loads the onboarding document
 * and may add a paragraph to its second page. It also supplies a picture loader that decodes PNG
 * resources by name.
 */
#include "shell/about/support_window_contents.h"

#include <QImage>

#include <algorithm>
#include <QWidget>

#include "library/resource_locator.h"
#include "shell/about/about_view.h"
#include "shell/about/app_updater.h"
#include "shell/about/onboarding_view.h"
#include "shell/windows/window_contents.h"

namespace tovalune {

namespace {

// The second page tells what happens to the songs heard.
constexpr std::size_t kSongsPage = 1;

void appendToSongsPage(OnboardingDocument& document, const std::string& text)
{
    // A document with fewer than two pages gets no note. This includes the empty document used
    // when loading fails.
    if (document.pages.size() <= kSongsPage)
        return;
    // Block ids are positions in the whole document: the new one comes after all of them.
    int nextID = 0;
    // With block ids 0 to 6 across all pages, the new paragraph gets 7; with no blocks at all it
    // gets 0.
    for (const OnboardingPage& page : document.pages) {
        for (const ReleaseNotes::Block& block : page.body.blocks)
            nextID = std::max(nextID, block.id + 1);
    }
    document.pages[kSongsPage].body.blocks.push_back(ReleaseNotes::Block{
        .id = nextID, .kind = ReleaseNotes::Paragraph{}, .text = StyledText{.runs = {StyledRun{.text = text}}}});
}

} // namespace

std::unique_ptr<QWidget> makeAboutContent(const AboutWindowServices& services)
{
    // An empty recognitionAvailable function counts as unavailable and is never called.
    return std::make_unique<AboutView>(
        AboutContent::read(BuildSettings::compiled(), AppBuildInfo::current(), ResourceLocator::bundled()),
        AboutView::Services{
            .mainThread = services.mainThread,
            .support = SupportActions::Services::forProgram(services.opener, nullptr),
            .windowAlerts = services.alerts,
            .updater = AppUpdater::shared().controller(),
            .recognitionAvailable = services.recognitionAvailable && services.recognitionAvailable(),
        });
}

std::unique_ptr<QWidget> makeWelcomeContent(const WelcomeWindowContext& context, std::function<bool()> reduceMotion,
                                            const std::optional<std::string>& songIdentificationNote)
{
    OnboardingDocument document =
        OnboardingDocument::load(ResourceLocator::bundled()).value_or(OnboardingDocument{});
    if (songIdentificationNote)
        appendToSongsPage(document, *songIdentificationNote);
    return std::make_unique<OnboardingView>(
        std::move(document),
        OnboardingView::Services{
            .onFinish = context.onFinish,
            .cloudSync = context.cloudSync,
            .reduceMotion = std::move(reduceMotion),
            .picture = [](const std::string& name) -> std::optional<QImage> {
                // Each request reads the resource again. A missing file, or bytes that do not
                // decode as an image, give no picture.
                const std::optional<std::string> bytes = ResourceLocator::bundled().contents(name, "png");
                if (!bytes)
                    return std::nullopt;
                QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()),
                                                static_cast<int>(bytes->size()));
                if (image.isNull())
                    return std::nullopt;
                return image;
            },
        });
}

} // namespace tovalune
