/*
 * Builds the About and Welcome window contents from bundled resources. About shows the compiled
 * build's content and gets support actions with no modal presenter, next to the window alert
 * presenter given to the view. Welcome shows the bundled onboarding document, with pictures read
 * from bundled PNG resources on demand.
 */
#include "shell/support_window_contents.h"

#include <QImage>
#include <QWidget>

#include "library/resource_locator.h"
#include "shell/about_view.h"
#include "shell/app_updater.h"
#include "shell/onboarding_view.h"
#include "shell/window_contents.h"

namespace tovalune {

std::unique_ptr<QWidget> makeAboutContent(const AboutWindowServices& services)
{
    // An empty recognitionAvailable function counts as no recognition rather than being called.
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

std::unique_ptr<QWidget> makeWelcomeContent(const WelcomeWindowContext& context, std::function<bool()> reduceMotion)
{
    // A document that fails to load becomes an empty default one rather than failing here.
    OnboardingDocument document =
        OnboardingDocument::load(ResourceLocator::bundled()).value_or(OnboardingDocument{});
    return std::make_unique<OnboardingView>(
        std::move(document),
        OnboardingView::Services{
            .onFinish = context.onFinish,
            .cloudSync = context.cloudSync,
            .reduceMotion = std::move(reduceMotion),
            .picture = [](const std::string& name) -> std::optional<QImage> {
                // A missing resource and bytes QImage cannot decode both give no picture, never a
                // null image.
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
