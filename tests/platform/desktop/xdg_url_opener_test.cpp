/*
 * Puts shell scripts named xdg-open and xdg-mime first on PATH, then drives XdgUrlOpener through
 * open() and hasHandler(), pumping Qt events until each callback answers. The scripts append what
 * they were given to record files in a temporary folder. Marker files made with set() and removed
 * with remove() make them block, hang or exit with a chosen code, so each test arranges an outcome
 * before it calls. The tests then read back that a link arrives as one argument, that exit codes
 * and time limits decide the answer, and that an activation token reaches only the xdg-open it was
 * given for.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QByteArray>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/desktop/xdg_url_opener.h"
#include "support/qt_gui_application.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::platform {
namespace {

using namespace std::chrono_literals;
using test::pumpQtEvents;
using test::waitUntil;

// Stand-ins for xdg-open and xdg-mime, first on PATH for the test's length. Both note the
// activation tokens they were given. xdg-open notes each link, stays running while the file
// "hold" exists and exits with the code in "exit-code"; xdg-mime names a handler for the
// schemes listed in "handled" and hangs while "hang" exists.
class StandInTools {
public:
    // PATH is saved before anything changes it, so the destructor can restore it exactly.
    StandInTools() : savedPath_(qgetenv("PATH"))
    {
        const std::string dir = directory_.path().string();
        // xdg-open appends its first argument to "opened" and both activation variables to
        // "tokens", writing "none" for an unset one. It then loops while "hold" exists and exits
        // with the number stored in "exit-code", or 0 when there is none.
        install("xdg-open", "#!/bin/sh\n"
                            "printf '%s\\n' \"$1\" >> '" + dir + "/opened'\n"
                            "printf '%s|%s\\n' \"${XDG_ACTIVATION_TOKEN-none}\" \"${DESKTOP_STARTUP_ID-none}\" >> '" +
                                dir + "/tokens'\n"
                            "while [ -e '" + dir + "/hold' ]; do sleep 0.01; done\n"
                            "[ -e '" + dir + "/exit-code' ] && exit \"$(cat '" + dir + "/exit-code')\"\n"
                            "exit 0\n");
        // xdg-mime strips the x-scheme-handler/ prefix from its third argument. It prints a
        // handler only when that scheme is a whole line of "handled"; with no such file it prints
        // nothing.
        install("xdg-mime", "#!/bin/sh\n"
                            "printf '%s|%s\\n' \"${XDG_ACTIVATION_TOKEN-none}\" \"${DESKTOP_STARTUP_ID-none}\" >> '" +
                                dir + "/mime-tokens'\n"
                            "while [ -e '" + dir + "/hang' ]; do sleep 0.01; done\n"
                            "scheme=\"${3#x-scheme-handler/}\"\n"
                            "grep -qx \"$scheme\" '" + dir + "/handled' 2>/dev/null && echo handler.desktop\n"
                            "exit 0\n");
        // The script folder comes before the saved PATH, so these scripts are found first.
        qputenv("PATH", QByteArray::fromStdString(directory_.file("bin").string()) + ":" + savedPath_);
    }
    ~StandInTools() { qputenv("PATH", savedPath_); }

    void set(const std::string& name, const std::string& contents) { directory_.writeFile(name, contents); }
    void remove(const std::string& name) { std::filesystem::remove(directory_.file(name)); }
    // Makes the tools unreachable: PATH holds nothing else.
    void hideTools() { qputenv("PATH", QByteArray::fromStdString(directory_.file("empty").string())); }

    std::string opened() const { return contents("opened"); }
    std::string tokens() const { return contents("tokens"); }
    std::string mimeTokens() const { return contents("mime-tokens"); }

private:
    std::string contents(const std::string& name) const
    {
        std::ifstream file(directory_.file(name));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    void install(const std::string& name, const std::string& script)
    {
        const std::filesystem::path file = directory_.writeFile("bin/" + name, script);
        ::chmod(file.c_str(), 0755);
    }

    test::TempDir directory_{"tovalune-xdg-tools"};
    QByteArray savedPath_;
};

class XdgUrlOpenerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtGuiApplication::start(); }

    // The answer of one open(); none when none came before the deadline.
    std::optional<bool> openAndWait(XdgUrlOpener& opener, const std::string& url,
                                    const std::optional<std::string>& activationToken = std::nullopt)
    {
        std::optional<bool> answer;
        opener.open(url, activationToken, [&answer](bool opened) { answer = opened; });
        // The wait's own result is ignored; a timeout shows up as an empty answer.
        waitUntil(pumpQtEvents, [&] { return answer.has_value(); });
        return answer;
    }
    std::optional<bool> askAndWait(XdgUrlOpener& opener, const std::string& scheme)
    {
        std::optional<bool> answer;
        opener.hasHandler(scheme, [&answer](bool handled) { answer = handled; });
        waitUntil(pumpQtEvents, [&] { return answer.has_value(); });
        return answer;
    }

    StandInTools tools;
};

TEST_F(XdgUrlOpenerTest, OpeningAnswersLaterWithoutHoldingTheCaller)
{
    XdgUrlOpener opener;
    tools.set("hold", "");
    std::optional<bool> answer;
    // A link holding "?" and "&", which a shell would treat specially.
    opener.open("https://example.com/a?b=1&c=2", [&answer](bool opened) { answer = opened; });
    // The callback has not run when open() returns, so open() does not wait for xdg-open.
    EXPECT_FALSE(answer.has_value()) << "open() returned before xdg-open ended";

    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return !tools.opened().empty(); }));
    // The whole link arrives as one line, so it was passed as a single argument.
    EXPECT_EQ(tools.opened(), "https://example.com/a?b=1&c=2\n") << "one argument, no shell";
    EXPECT_FALSE(answer.has_value()) << "xdg-open still runs";

    tools.remove("hold");
    ASSERT_TRUE(waitUntil(pumpQtEvents, [&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
}

TEST_F(XdgUrlOpenerTest, XdgOpensExitCodeDecides)
{
    XdgUrlOpener opener;
    EXPECT_EQ(openAndWait(opener, "mailto:someone@example.com"), true);
    tools.set("exit-code", "3");
    // Any non-zero exit code of xdg-open answers false; exit 0 answered true just above.
    EXPECT_EQ(openAndWait(opener, "mailto:someone@example.com"), false) << "no application for the link";
    tools.set("exit-code", "4");
    EXPECT_EQ(openAndWait(opener, "file:///nowhere"), false);
    tools.hideTools();
    // With only an empty folder on PATH, xdg-open cannot be started and the answer is false.
    EXPECT_EQ(openAndWait(opener, "https://example.com/"), false) << "no xdg-open at all";
}

TEST_F(XdgUrlOpenerTest, AnXdgOpenStillRunningCountsAsHandedOver)
{
    // Once handOverAfter (100 ms) passes with xdg-open still running, the open counts as done,
    // even though it would later exit with 1.
    XdgUrlOpener opener(XdgUrlOpener::Options{.handOverAfter = 100ms, .queryLimit = 2000ms});
    tools.set("hold", "");
    tools.set("exit-code", "1");
    EXPECT_EQ(openAndWait(opener, "https://example.com/"), true);
    // Its later exit changes nothing; the opener ends what still runs when it goes.
    tools.remove("hold");
}

TEST_F(XdgUrlOpenerTest, TheActivationTokenGoesToTheOpenedApplicationAndOnlyOnce)
{
    XdgUrlOpener opener;
    // What this program was started with must not reach later children.
    qputenv("XDG_ACTIVATION_TOKEN", "spent");
    qputenv("DESKTOP_STARTUP_ID", "spent");
    // The token is given only for this first open. xdg-open sees it in both variables, while the
    // second open sees neither the token nor the "spent" values inherited from this process.
    EXPECT_EQ(openAndWait(opener, "file:///tmp/Recordings", "token-1"), true);
    EXPECT_EQ(openAndWait(opener, "https://example.com/"), true);
    EXPECT_EQ(askAndWait(opener, "music"), false);
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    // Each record line is XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID joined by "|".
    EXPECT_EQ(tools.tokens(), "token-1|token-1\nnone|none\n");
    EXPECT_EQ(tools.mimeTokens(), "none|none\n") << "xdg-mime never gets one";
}

TEST_F(XdgUrlOpenerTest, HandlersAreAskedOfXdgMime)
{
    // A queryLimit of 200 ms bounds each xdg-mime run, which the hanging case relies on.
    XdgUrlOpener opener(XdgUrlOpener::Options{.handOverAfter = 5000ms, .queryLimit = 200ms});
    tools.set("handled", "music\n");
    EXPECT_EQ(askAndWait(opener, "music"), true);
    EXPECT_EQ(askAndWait(opener, "spotify"), false);
    // A scheme with a space and capitals answers false.
    EXPECT_EQ(askAndWait(opener, "Music Player"), false) << "not a scheme name";
    tools.set("hang", "");
    EXPECT_EQ(askAndWait(opener, "music"), false) << "a hanging xdg-mime is ended";
    tools.remove("hang");
    tools.hideTools();
    EXPECT_EQ(askAndWait(opener, "music"), false);
}

} // namespace
} // namespace tovalune::platform
