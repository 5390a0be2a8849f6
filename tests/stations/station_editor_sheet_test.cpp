/*
 * Checks the station editor sheet. First its static rules for URL validity, Save availability and
 * the warning are checked through a table of name and URL pairs. Then the live sheet is checked:
 * its fields, Save button and warning must follow the same rules as the text changes. Each sheet
 * reports a save through a callback that the fixture appends to saved_, so a test can check both
 * what was handed back and whether the sheet closed.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <optional>
#include <utility>

#include "stations/station_editor_sheet.h"
#include "stations_fixture.h"

namespace tovalune::test {
namespace {

using stations::StationEditorSheet;

TEST(StationEditorRules, AddressCheckSaveAndWarning)
{
    struct Case {
        const char* name;
        const char* url;
        bool valid;
        bool canSave;
        bool warns;
    };
    // URLs are trimmed before they are checked. Blank or whitespace-only URLs are invalid but show
    // no warning. The scheme must be lower-case http or https, though "http:" with nothing after
    // it still passes. A blank name blocks Save even when the URL is valid.
    const Case cases[] = {
        {"", "", false, false, false},
        {"Jazz", "", false, false, false},
        {"Jazz", "   \n", false, false, false},
        {"   ", "https://radio.example.com/stream", true, false, false},
        {"Jazz", "  https://radio.example.com/stream \n", true, true, false},
        {"Jazz", "https://radio.example.com/stream\n", true, true, false},
        {"Jazz", "ftp://radio.example.com/stream", false, false, true},
        {"Jazz", "radio.example.com/stream", false, false, true},
        {"Jazz", "HTTP://radio.example.com/stream", false, false, true},
        {"Jazz", "http:", true, true, false},
        {"Jazz", "http:stream", true, true, false},
        {"Jazz", "https://bad host/", false, false, true},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's name and URL.
        SCOPED_TRACE(std::string(c.name) + " | " + c.url);
        EXPECT_EQ(StationEditorSheet::isStreamURLValid(c.url), c.valid);
        EXPECT_EQ(StationEditorSheet::canSave(c.name, c.url), c.canSave);
        EXPECT_EQ(StationEditorSheet::showsWarning(c.url), c.warns);
    }
}

class StationEditorSheetTest : public WidgetTest {
protected:
    // A sheet over a parent window, recording what it saves.
    QPointer<StationEditorSheet> open(std::string_view name = "", std::string_view url = "")
    {
        // Each call replaces parent_, which deletes the previous parent and, as its Qt child, the
        // previous sheet. A QPointer to that sheet then reads null instead of dangling.
        parent_ = std::make_unique<QWidget>();
        parent_->show();
        auto* sheet = new StationEditorSheet(
            "Add Station", name, url,
            [this](const std::string& savedName, const std::string& savedURL) {
                saved_.emplace_back(savedName, savedURL);
            },
            parent_.get());
        sheet->open();
        return sheet;
    }

    std::unique_ptr<QWidget> parent_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(StationEditorSheetTest, OpensEmptyWithoutWarningAndWithSaveDisabled)
{
    auto sheet = open();
    EXPECT_EQ(sheet->nameField().text(), "");
    EXPECT_EQ(sheet->streamURLField().text(), "");
    EXPECT_FALSE(sheet->isWarningShown());
    EXPECT_FALSE(sheet->saveButton().isEnabled());
    // Save is the default button, so Return in a field triggers it while Save is enabled.
    EXPECT_TRUE(sheet->saveButton().isDefault());
    EXPECT_EQ(sheet->width(), StationEditorSheet::kWidth);
    // Window modality blocks only the parent window, not the whole application.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    // The warning follows every text change: it appears for an ftp address and goes away for an
    // https one.
    sheet->streamURLField().setText("ftp://radio.example.com/stream");
    EXPECT_TRUE(sheet->isWarningShown());
    sheet->streamURLField().setText("https://radio.example.com/stream");
    EXPECT_FALSE(sheet->isWarningShown());
    // A valid URL alone is not enough, because the name is still blank.
    EXPECT_FALSE(sheet->saveButton().isEnabled()) << "a blank name keeps Save disabled";
}

TEST_F(StationEditorSheetTest, SaveHandsBackTrimmedTextsAndCloses)
{
    auto sheet = open();
    sheet->nameField().setText("  Jazz  Café ");
    sheet->streamURLField().setText(" https://radio.example.com/stream\n");
    ASSERT_TRUE(sheet->saveButton().isEnabled());
    sheet->saveButton().click();
    ASSERT_EQ(saved_.size(), 1u);
    // Only the ends are trimmed. The double space inside the name and the non-ASCII letter pass
    // through as typed.
    EXPECT_EQ(saved_[0].first, "Jazz  Café");
    EXPECT_EQ(saved_[0].second, "https://radio.example.com/stream");
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(StationEditorSheetTest, ReturnSavesOnlyWhileEnabledAndEscapeCancels)
{
    auto sheet = open("Jazz", "ftp://radio.example.com/stream");
    // Return with an ftp address does nothing because Save is disabled, and the sheet stays open.
    pressKey(sheet->streamURLField(), Qt::Key_Return);
    EXPECT_TRUE(saved_.empty());
    EXPECT_TRUE(sheet->isVisible());

    sheet->streamURLField().setText("https://radio.example.com/stream");
    pressKey(sheet->streamURLField(), Qt::Key_Return);
    EXPECT_EQ(saved_.size(), 1u);
    EXPECT_FALSE(sheet->isVisible());

    // This second open() replaces the first sheet's parent. saved_ keeps the earlier save, so the
    // count is still one after Escape.
    auto cancelled = open("Jazz", "https://radio.example.com/stream");
    pressKey(cancelled->nameField(), Qt::Key_Escape);
    EXPECT_EQ(saved_.size(), 1u);
    EXPECT_FALSE(cancelled->isVisible());
}

TEST_F(StationEditorSheetTest, CancelOnAnEditHandsNothingBack)
{
    auto sheet = open("Jazz ", "https://radio.example.com/stream ");
    // The starting texts are shown exactly as passed; trimming happens only on save.
    EXPECT_EQ(sheet->nameField().text(), "Jazz ") << "starting texts are untrimmed";
    sheet->nameField().setText("Blues");
    // Cancel discards the edited name: nothing is handed back and the sheet hides.
    sheet->cancelButton().click();
    EXPECT_TRUE(saved_.empty());
    EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
}  // namespace tovalune::test
