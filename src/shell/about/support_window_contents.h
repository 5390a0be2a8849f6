#pragma once

// The About and welcome windows' contents as the program makes them: the build's own
// information, resources, clipboard, mail client and updater.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tovalune {

class MainThread;
struct WelcomeWindowContext;

namespace platform {
class UrlOpener;
class WindowAlertPresenter;
} // namespace platform

struct AboutWindowServices {
    MainThread& mainThread;
    platform::UrlOpener& opener;
    platform::WindowAlertPresenter& alerts;
    // Whether songs can be identified in this run.
    std::function<bool()> recognitionAvailable;
};

std::unique_ptr<QWidget> makeAboutContent(const AboutWindowServices& services);

// `reduceMotion` is asked at every page change. `songIdentificationNote`, when given, ends the
// page about songs (the second).
std::unique_ptr<QWidget> makeWelcomeContent(const WelcomeWindowContext& context, std::function<bool()> reduceMotion,
                                            const std::optional<std::string>& songIdentificationNote = std::nullopt);

} // namespace tovalune
