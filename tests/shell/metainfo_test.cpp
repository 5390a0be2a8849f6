// The AppStream metainfo installed with the desktop file: software centres list the
// program only when it validates and names the desktop file that is installed with it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tovalune {
namespace {

const std::filesystem::path kResources = TOVALUNE_RESOURCES_DIR;
const std::filesystem::path kMetainfo = kResources / "io.quorvane.Sorrelkin.metainfo.xml";

TEST(Metainfo, LaunchesTheInstalledDesktopFile)
{
    std::ifstream in(kMetainfo);
    ASSERT_TRUE(in) << kMetainfo;
    // The whole file is read and checked by plain substring search, so any whitespace or attribute
    // change inside these elements fails the test.
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("<id>io.quorvane.Sorrelkin</id>"), std::string::npos);
    const std::string launchable = "<launchable type=\"desktop-id\">io.quorvane.Sorrelkin.desktop</launchable>";
    EXPECT_NE(text.find(launchable), std::string::npos);
    // The desktop file named as launchable must exist beside the metainfo.
    EXPECT_TRUE(std::filesystem::exists(kResources / "io.quorvane.Sorrelkin.desktop"));
}

TEST(Metainfo, PassesTheAppStreamValidator)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    // Skips rather than fails when the validator is not on PATH.
    if (validator.isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed (scripts/setup-deps installs it)";
    QProcess process;
    // Merging the channels lets a failure print the validator's diagnostics from both stdout and
    // stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // --no-net keeps the validation offline.
    process.start(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                              QString::fromStdString(kMetainfo.string())});
    // A run that lasts longer than 60 000 ms fails here.
    ASSERT_TRUE(process.waitForFinished(60'000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}

} // namespace
} // namespace tovalune
