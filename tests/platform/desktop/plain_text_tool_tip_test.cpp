// A tool tip made from outside text reads exactly as written once Qt renders it.

#include <gtest/gtest.h>

#include <QString>

#include "platform/desktop/plain_text_tool_tip.h"
#include "support/qt_widgets_application.h"
#include "support/shown_tool_tip.h"

namespace tovalune::platform {
namespace {

// Starts the widgets application once for the suite and stops it after the last test.
class PlainTextToolTipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { test::QtWidgetsApplication::stop(); }
};

using test::shownToolTip;

// Each text holds characters that rich text would read as markup or entities; what Qt shows must
// equal the input exactly, Tom &amp; Jerry included.
TEST_F(PlainTextToolTipTest, ShowsOutsideTextAsWritten)
{
    for (const QString& text : {QStringLiteral("Rock & Roll Radio"), QStringLiteral("<b>Bold</b> FM"),
                               QStringLiteral("https://example.org/?a=1&b=<2>"), QStringLiteral("Tom &amp; Jerry"),
                               QStringLiteral("Caf\u00e9 \u201Cjazz\u201D")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(shownToolTip(plainTextToolTip(text)), text);
    }
}

TEST_F(PlainTextToolTipTest, EmptyTextLeavesNoToolTip)
{
    // An empty input gives an empty tool tip string rather than a wrapped empty one.
    EXPECT_TRUE(plainTextToolTip(QString()).isEmpty());
}

TEST_F(PlainTextToolTipTest, KeepsLineBreaks)
{
    // The newline must survive as a line break, and <1> must not be taken as a tag.
    EXPECT_EQ(shownToolTip(plainTextToolTip(QStringLiteral("Song <1>\nNot available"))),
              QStringLiteral("Song <1>\nNot available"));
}

} // namespace
} // namespace tovalune::platform
