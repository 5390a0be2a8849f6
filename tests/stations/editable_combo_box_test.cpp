/*
 * Tests the suggestion filter and the editable combo box built on it: filtering by substring
 * without regard to case, inline completion by prefix, and when the box writes its text through
 * edited. The fixture fills the box with four countries and records each text it writes, so the
 * tests compare both the list and what was written.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include <string>
#include <vector>

#include "stations/editable_combo_box.h"
#include "stations/suggestion_filter.h"
#include "stations_fixture.h"

namespace tovalune::test {
namespace {

using namespace stations;
using Strings = std::vector<std::string>;

const Strings kCountries = {"Algeria", "Georgia", "Germany", "Nigeria"};

TEST(SuggestionFilter, ContainsAndBeginsWithIgnoreCaseButNotAccents)
{
    struct Case {
        std::string typed;
        Strings listed;
        std::optional<std::string> completion;
    };
    // Matching ignores case but not accents, so "gér" finds nothing, and blank or empty text lists
    // everything. " ger " is trimmed for filtering but gets no completion, while plain "ger"
    // completes to the first entry that begins with it.
    const std::vector<Case> cases = {
        {"ger", {"Algeria", "Germany", "Nigeria"}, "Germany"},
        {"GER", {"Algeria", "Germany", "Nigeria"}, "Germany"},
        {"gér", {}, std::nullopt},
        {"   ", kCountries, std::nullopt},
        {" ger ", {"Algeria", "Germany", "Nigeria"}, std::nullopt},
        {"xyz", {}, std::nullopt},
        {"", kCountries, std::nullopt},
    };
    for (const auto& [typed, listed, completion] : cases) {
        const Strings filtered = filterSuggestions(kCountries, typed);
        EXPECT_EQ(filtered, listed) << typed;
        EXPECT_EQ(completeSuggestion(filtered, typed), completion) << typed;
    }
}

class EditableComboBoxTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        field.setSuggestions(kCountries);
        QObject::connect(&field, &EditableComboBox::edited, [this](const std::string& text) { written.push_back(text); });
        field.show();
    }

    void type(const QString& text) { typeText(*field.lineEdit(), text); }

    EditableComboBox field{"Country"};
    Strings written;
};

TEST_F(EditableComboBoxTest, TypingFiltersCompletesInlineAndWritesTheFieldsText)
{
    // There are twelve visible items and no QCompleter, so the completion checked below comes from
    // the box itself.
    EXPECT_EQ(field.maxVisibleItems(), 12);
    EXPECT_EQ(field.completer(), nullptr);
    EXPECT_EQ(field.accessibleName(), "Country");
    // "ger" completes to "germany": the typed letters keep their case, and the appended "many" is
    // selected so the next key replaces it.
    type("ger");
    EXPECT_EQ(field.filteredSuggestions(), (Strings{"Algeria", "Germany", "Nigeria"}));
    EXPECT_EQ(field.count(), 3);
    EXPECT_EQ(field.lineEdit()->text(), "germany") << "the typed letters stay, the rest is appended";
    EXPECT_EQ(field.lineEdit()->selectedText(), "many");
    EXPECT_EQ(written.back(), "germany");

    // A deletion removes the completion and does not complete again.
    pressKey(*field.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field.lineEdit()->text(), "ger");
    EXPECT_EQ(written.back(), "ger");
}

TEST_F(EditableComboBoxTest, NoMatchKeepsTheTextAndBlanksShowEverything)
{
    type("xyz");
    EXPECT_TRUE(field.filteredSuggestions().empty());
    EXPECT_EQ(field.count(), 0);
    EXPECT_EQ(field.lineEdit()->text(), "xyz");
    EXPECT_EQ(written.back(), "xyz");
    field.lineEdit()->selectAll();
    // Typing two spaces over the selected text lists all four countries again.
    type("  ");
    EXPECT_EQ(field.filteredSuggestions(), kCountries);
    EXPECT_EQ(field.lineEdit()->text(), "  ") << "a reload keeps the text";
}

TEST_F(EditableComboBoxTest, PickingAnItemWritesLikeTyping)
{
    // "ria" filters to Algeria and Nigeria. Activating row 1 sets and writes Nigeria, then
    // refilters the list by that text.
    type("ria");
    ASSERT_EQ(field.count(), 2);
    field.setCurrentIndex(1);
    Q_EMIT field.activated(1);
    EXPECT_EQ(field.lineEdit()->text(), "Nigeria");
    EXPECT_EQ(written.back(), "Nigeria");
    EXPECT_EQ(field.filteredSuggestions(), (Strings{"Nigeria"}));
}

TEST_F(EditableComboBoxTest, OutsideChangesAndNewSuggestionsRefilterWithoutNeedlessReloads)
{
    // setText and setSuggestions refilter but never write through edited.
    field.setText("nia");
    EXPECT_EQ(field.lineEdit()->text(), "nia");
    EXPECT_TRUE(field.filteredSuggestions().empty());
    field.setSuggestions({"Albania", "Romania", "France"});
    EXPECT_EQ(field.filteredSuggestions(), (Strings{"Albania", "Romania"}));
    EXPECT_EQ(field.lineEdit()->text(), "nia");

    // reloadCount stays the same because the filtered list is still Albania and Romania after both
    // calls.
    const int reloads = field.reloadCount();
    field.setSuggestions({"Albania", "Romania", "Spain"});
    field.setText("nia");
    EXPECT_EQ(field.reloadCount(), reloads) << "the filtered list did not change";

    field.setText("");
    EXPECT_EQ(field.lineEdit()->text(), "");
    EXPECT_EQ(field.filteredSuggestions(), (Strings{"Albania", "Romania", "Spain"}));
    EXPECT_TRUE(written.empty()) << "outside changes are not written back";
}

}  // namespace
}  // namespace tovalune::test
