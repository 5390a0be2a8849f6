/*
 * Checks that each StorePredicate selects the same rows when the store runs it as a query and when
 * it is evaluated in memory on the same values. SetUp writes the four kRows into an in-memory
 * store in one transaction and keeps a copy of every inserted value vector. fromStore fetches and
 * counts matching rows through the connection, inMemory calls evaluate on the kept copies, and
 * each table case compares both label sets with its expected set. Further tests check that sorting
 * on the optional note follows compareStoreValues, and that a predicate on an attribute index
 * outside the schema fails with invalidSchema.
 */
#include "platform/store/store_predicate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/store/object_store.h"
#include "platform/store/toy_schema.h"

namespace tovalune::platform {
namespace {

using test::kCount;
using test::kLabel;
using test::kNote;
using Comparison = StorePredicate::Comparison;
using TextMatch = StorePredicate::TextMatch;

// One test row; note is optional so that row "b" has no note and gives every case its absent
// value.
struct Row {
  std::string label;
  std::int64_t count;
  std::optional<std::string> note;
};

// The values are picked for the cases below: a single quote, double quotes, % and _ (the SQL LIKE
// wildcards) must match only literally, "Café" tests case and accent folding, -3 gives a negative
// count and "b" has no note.
const std::vector<Row> kRows{
    {"a", 1, "it's 100% \"quoted\""},
    {"b", 5, std::nullopt},
    {"c", 10, "Caf\u00e9 del Mar"},
    {"d", -3, "100_percent"},
};

// Every predicate runs in SQL and in memory; both must give the expected rows.
class StorePredicateTest : public testing::Test {
 protected:
  // Order matters: the store must be open before a connection, and the schema entity is read from
  // the open store before rows are written. A failed ASSERT here ends SetUp, so the test body then
  // runs on whatever was set up so far.
  void SetUp() override {
    auto store = ObjectStore::openInMemory(test::toySchema());
    ASSERT_TRUE(store.ok());
    store_ = std::move(*store);
    auto connection = store_->openConnection();
    ASSERT_TRUE(connection.ok());
    connection_.emplace(std::move(*connection));
    item_ = store_->schema().entity("Item");
    auto transaction = connection_->beginWrite();
    ASSERT_TRUE(transaction.ok());
    for (const auto& row : kRows) {
      // Starting from the schema defaults fills tags and owner. Note is written only when the row
      // has one, so row "b" keeps the default note value that the absent cases rely on.
      std::vector<StoreValue> values = item_->defaultValues();
      values[kLabel] = row.label;
      values[kCount] = row.count;
      if (row.note) values[kNote] = *row.note;
      // Labels are distinct, so "uuid-a" to "uuid-d" give each row its own id.
      ASSERT_TRUE(connection_->insertRow(*item_, "uuid-" + row.label, values).ok());
      // The very vector written to the store is kept, so both paths judge identical values.
      memoryRows_.push_back(values);
    }
    ASSERT_TRUE(transaction->commit().ok());
  }

  std::set<std::string> fromStore(const StorePredicate& predicate) {
    // The query fields are predicate, sort keys, limit and offset; none of these is set here
    // except the predicate, so every matching row comes back.
    auto rows = connection_->fetchRows(*item_, RowQuery{predicate, {}, std::nullopt, 0});
    EXPECT_TRUE(rows.ok()) << (rows.ok() ? "" : rows.error().message);
    std::set<std::string> labels;
    // A set ignores the order the store returns rows in, because only membership is compared.
    for (const auto& row : *rows) labels.insert(std::get<std::string>(row.values[kLabel]));
    // countRows gets the same predicate, so the count query is checked against the fetch in every
    // case.
    EXPECT_EQ(*connection_->countRows(*item_, predicate), static_cast<std::int64_t>(labels.size()));
    return labels;
  }

  std::set<std::string> inMemory(const StorePredicate& predicate) {
    std::set<std::string> labels;
    for (const auto& values : memoryRows_) {
      if (predicate.evaluate(values)) labels.insert(std::get<std::string>(values[kLabel]));
    }
    return labels;
  }

  // store_ owns the store; item_ points into its schema and is valid only while store_ lives.
  std::shared_ptr<ObjectStore> store_;
  // Held in an optional because a connection exists only after the store has opened.
  std::optional<StoreConnection> connection_;
  const EntitySchema* item_ = nullptr;
  std::vector<std::vector<StoreValue>> memoryRows_;
};

TEST_F(StorePredicateTest, StoreAndMemoryAgree) {
  const auto note = [](Comparison c, StoreValue v) { return StorePredicate::compare(kNote, c, std::move(v)); };
  const auto count = [](Comparison c, std::int64_t v) { return StorePredicate::compare(kCount, c, v); };
  struct Case {
    const char* name;
    StorePredicate predicate;
    std::set<std::string> expected;
  };
  // Worked example for the ordered cases: note > "C" keeps "it's…" ('i' sorts after 'C') and
  // "Café…" (longer than the prefix "C"), drops "100_percent" ('1' sorts before 'C'), and drops
  // the absent note of b, giving {a, c}. Its negation is therefore {b, d}: absent values fail
  // ordered comparisons but pass their negation. notEqual to a value also keeps b, which differs
  // from how plain SQL treats NULL.
  const std::vector<Case> cases{
      {"quotes and percent are literal", note(Comparison::equal, std::string("it's 100% \"quoted\"")), {"a"}},
      {"percent is no wildcard", StorePredicate::contains(kNote, "100%", TextMatch::exact), {"a"}},
      {"underscore is no wildcard", StorePredicate::contains(kNote, "0_p", TextMatch::exact), {"d"}},
      {"quote inside contains", StorePredicate::contains(kNote, "'s 100", TextMatch::exact), {"a"}},
      {"exact contains keeps case and accents", StorePredicate::contains(kNote, "cafe", TextMatch::exact), {}},
      {"folded contains", StorePredicate::contains(kNote, "CAFE DEL", TextMatch::ignoringCaseAndDiacritics), {"c"}},
      {"empty text matches nothing", StorePredicate::contains(kNote, "", TextMatch::exact), {}},
      {"equal to absent is absence", note(Comparison::equal, StoreValue{}), {"b"}},
      {"not equal to absent is presence", note(Comparison::notEqual, StoreValue{}), {"a", "c", "d"}},
      {"not equal keeps absent values", note(Comparison::notEqual, std::string("100_percent")), {"a", "b", "c"}},
      {"negated equality keeps absent values",
       StorePredicate::negation(note(Comparison::equal, std::string("x"))),
       {"a", "b", "c", "d"}},
      {"ordered comparison skips absent", note(Comparison::greater, std::string("C")), {"a", "c"}},
      {"its negation takes absent", StorePredicate::negation(note(Comparison::greater, std::string("C"))), {"b", "d"}},
      {"ordered comparison with absent is false", note(Comparison::less, StoreValue{}), {}},
      {"integers", count(Comparison::greaterOrEqual, 5), {"b", "c"}},
      {"negative integers", count(Comparison::less, 0), {"d"}},
      {"any of", StorePredicate::anyOf({count(Comparison::equal, 1), count(Comparison::equal, 10)}), {"a", "c"}},
      {"all of",
       StorePredicate::allOf({count(Comparison::greater, 0), note(Comparison::notEqual, StoreValue{})}),
       {"a", "c"}},
      {"empty all of", StorePredicate::allOf({}), {"a", "b", "c", "d"}},
      {"empty any of", StorePredicate::anyOf({}), {}},
      {"never", StorePredicate::never(), {}},
  };
  // SCOPED_TRACE adds the case name to any failure inside this iteration.
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(fromStore(testCase.predicate), testCase.expected);
    EXPECT_EQ(inMemory(testCase.predicate), testCase.expected);
  }
}

TEST_F(StorePredicateTest, StoreSortOrderMatchesTheInMemoryComparison) {
  for (const bool ascending : {true, false}) {
    auto rows = connection_->fetchRows(*item_, RowQuery{std::nullopt, {{kNote, ascending}}, std::nullopt, 0});
    ASSERT_TRUE(rows.ok());
    // stable_sort keeps insertion order for equal keys; the four notes all differ, so here the
    // expected order is fully set by compareStoreValues.
    std::vector<std::vector<StoreValue>> sorted = memoryRows_;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& x, const auto& y) {
      const auto order = compareStoreValues(x[kNote], y[kNote]);
      return ascending ? order < 0 : order > 0;
    });
    ASSERT_EQ(rows->size(), sorted.size());
    // Rows are compared by position, so the store's order must match exactly.
    for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ((*rows)[i].values[kLabel], sorted[i][kLabel]);
  }
  // Absent first when ascending, as SQLite sorts NULL.
  auto rows = connection_->fetchRows(*item_, RowQuery{std::nullopt, {{kNote, true}}, std::size_t{2}, 1});
  ASSERT_TRUE(rows.ok());
  // Ascending order is b (absent), d, c, a; skipping one row and taking two leaves d then c.
  ASSERT_EQ(rows->size(), 2U);
  EXPECT_EQ((*rows)[0].values[kLabel], StoreValue{std::string("d")});
  EXPECT_EQ((*rows)[1].values[kLabel], StoreValue{std::string("c")});
}

// Index 99 lies past Item's five attributes, so the fetch must fail with an error rather than read
// outside the row.
TEST_F(StorePredicateTest, PredicateOnAMissingAttributeIsAnError) {
  auto rows = connection_->fetchRows(
      *item_, RowQuery{StorePredicate::compare(99, Comparison::equal, std::int64_t{1}), {}, std::nullopt, 0});
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error().code, StoreErrorCode::invalidSchema);
}

}  // namespace
}  // namespace tovalune::platform
