// The AppStream metainfo installed with the desktop file: software centres list the
// program only when it validates and names the desktop file that is installed with it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "shell/about/build_info.h"

namespace tovalune {
namespace {

const std::filesystem::path kResources = TOVALUNE_RESOURCES_DIR;
const std::filesystem::path kMetainfo = kResources / "io.quorvane.Sorrelkin.metainfo.xml";

TEST(Metainfo, LaunchesTheInstalledDesktopFile)
{
    std::ifstream in(kMetainfo);
    ASSERT_TRUE(in) << kMetainfo;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("<id>io.quorvane.Sorrelkin</id>"), std::string::npos);
    const std::string launchable = "<launchable type=\"desktop-id\">io.quorvane.Sorrelkin.desktop</launchable>";
    EXPECT_NE(text.find(launchable), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(kResources / "io.quorvane.Sorrelkin.desktop"));
}

TEST(Metainfo, NamesThisVersionAsTheNewestRelease)
{
    std::ifstream in(kMetainfo);
    ASSERT_TRUE(in) << kMetainfo;
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::optional<std::string> version = BuildSettings::compiled().value(BuildSettings::kVersion);
    ASSERT_TRUE(version);
    const std::size_t releases = text.find("<releases>");
    ASSERT_NE(releases, std::string::npos);
    // Newest first: the first entry is this build's.
    EXPECT_EQ(text.find("<release ", releases), text.find("<release version=\"" + *version + "\"", releases));
}

// Pedantic: only the hint about the upper-case letter in the application id, which stays as it is.
TEST(Metainfo, PassesTheAppStreamValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (validator.isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed (scripts/setup-deps installs it)";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
                              QStringLiteral("--no-color"), QString::fromStdString(kMetainfo.string())});
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const bool isFinding = line.size() > 2 && line.at(1) == QLatin1Char(':') && line.at(0).isUpper();
        if (isFinding) {
            EXPECT_TRUE(line.contains(QStringLiteral("cid-contains-uppercase-letter"))) << line.toStdString();
        }
    }
}

} // namespace
} // namespace tovalune
