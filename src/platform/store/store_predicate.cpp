#include "platform/store/store_predicate.h"

#include <algorithm>
#include <variant>

#include "platform/store/search_folding.h"
#include "platform/store/search_text_presence.h"

namespace tovalune::platform {

struct StorePredicate::Node {
  enum class Kind { constant, comparison, contains, allOf, anyOf, negation };
  Kind kind = Kind::constant;
  bool constant = true;
  std::size_t attribute = 0;
  Comparison comparison = Comparison::equal;
  StoreValue value;
  std::string text;
  TextMatch match = TextMatch::exact;
  std::vector<StorePredicate> terms;
};

namespace {

using Node = StorePredicate::Node;

const char* sqlOperator(StorePredicate::Comparison comparison) {
  switch (comparison) {
    case StorePredicate::Comparison::equal:
      return "IS";
    case StorePredicate::Comparison::notEqual:
      return "IS NOT";
    case StorePredicate::Comparison::less:
      return "<";
    case StorePredicate::Comparison::lessOrEqual:
      return "<=";
    case StorePredicate::Comparison::greater:
      return ">";
    case StorePredicate::Comparison::greaterOrEqual:
      return ">=";
  }
  return "IS";
}

// A folded containment test the entity's search table can serve.
bool isIndexedSearch(const Node& node, const EntitySchema& entity) {
  return node.kind == Node::Kind::contains && node.match == StorePredicate::TextMatch::ignoringCaseAndDiacritics &&
         entity.isSearchable(node.attribute);
}

// A text as one phrase of the full-text query language: quoted, quotes doubled, so
// nothing in it is read as an operator.
std::string quotedPhrase(std::string_view text) {
  std::string phrase = "\"";
  for (const char c : text) {
    if (c == '"') phrase += '"';
    phrase += c;
  }
  return phrase + "\"";
}

// The folded containment of `text` in any of `attributes`, all searchable. The search
// table only narrows the rows down; the folded test itself decides, so the result is
// the plain scan's. First, whether the needle occurs in the folded texts at all: a term
// without columns, which SQLite evaluates once before it reads a row, so a needle found
// nowhere costs no walk through the rows. Then a needle of three characters or more is
// looked up in the trigram index; a shorter one, which the index cannot serve, is tested
// row by row in the sort order, which stops at the fetch limit.
std::string indexedSearchSql(const EntitySchema& entity, const std::vector<std::size_t>& attributes,
                             const std::string& text, std::vector<StoreValue>& bindings) {
  const std::string folded = searchFolded(text);
  const std::string table = quotedIdentifier(searchTableName(entity.name));
  // The full-text table keeps the folded texts in its content table.
  std::string narrowing = std::string(kSearchPresenceFunction) + "(?, ?) = 1";
  bindings.emplace_back(searchContentTableName(entity.name));
  bindings.emplace_back(folded);
  if (characterCount(folded) >= 3) {
    std::string columns;
    for (const std::size_t attribute : attributes) {
      if (!columns.empty()) columns += ' ';
      columns += entity.attributes[attribute].name;
    }
    bindings.emplace_back("{" + columns + "} : " + quotedPhrase(folded));
    // "+" keeps the planner from driving the query by rowid: walking the sort order
    // and stopping at the limit beats sorting every match of a frequent needle.
    narrowing += " AND +" + quotedIdentifier(entity.name) + ".rowid IN (SELECT rowid FROM " + table + " WHERE " +
                 table + " MATCH ?)";
  }
  std::string test;
  for (const std::size_t attribute : attributes) {
    if (!test.empty()) test += " OR ";
    test += std::string(kFoldedContainsFunction) + "(" + quotedIdentifier(entity.attributes[attribute].name) +
            ", ?) = 1";
    bindings.emplace_back(text);
  }
  return "(" + narrowing + " AND (" + test + "))";
}

bool isOrdered(StorePredicate::Comparison comparison) {
  return comparison != StorePredicate::Comparison::equal && comparison != StorePredicate::Comparison::notEqual;
}

}  // namespace

bool foldedContains(std::string_view haystack, std::string_view needle) {
  // As a search field expects: letter case, accents and full/half width do not count.
  if (needle.empty()) return false;
  return searchFoldedContains(haystack, searchFolded(needle));
}

StorePredicate StorePredicate::always() {
  auto node = std::make_shared<Node>();
  node->constant = true;
  return StorePredicate(std::move(node));
}

StorePredicate StorePredicate::never() {
  auto node = std::make_shared<Node>();
  node->constant = false;
  return StorePredicate(std::move(node));
}

StorePredicate StorePredicate::compare(std::size_t attribute, Comparison comparison, StoreValue value) {
  if (isOrdered(comparison) && isNull(value)) return never();
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::comparison;
  node->attribute = attribute;
  node->comparison = comparison;
  node->value = std::move(value);
  return StorePredicate(std::move(node));
}

StorePredicate StorePredicate::contains(std::size_t attribute, std::string text, TextMatch match) {
  if (text.empty()) return never();
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::contains;
  node->attribute = attribute;
  node->text = std::move(text);
  node->match = match;
  return StorePredicate(std::move(node));
}

StorePredicate StorePredicate::allOf(std::vector<StorePredicate> terms) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::allOf;
  node->terms = std::move(terms);
  return StorePredicate(std::move(node));
}

StorePredicate StorePredicate::anyOf(std::vector<StorePredicate> terms) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::anyOf;
  node->terms = std::move(terms);
  return StorePredicate(std::move(node));
}

StorePredicate StorePredicate::negation(StorePredicate term) {
  auto node = std::make_shared<Node>();
  node->kind = Node::Kind::negation;
  node->terms.push_back(std::move(term));
  return StorePredicate(std::move(node));
}

bool StorePredicate::isValidFor(const EntitySchema& entity) const {
  switch (node_->kind) {
    case Node::Kind::constant:
      return true;
    case Node::Kind::comparison:
    case Node::Kind::contains:
      return node_->attribute < entity.attributes.size();
    default:
      for (const auto& term : node_->terms) {
        if (!term.isValidFor(entity)) return false;
      }
      return true;
  }
}

bool StorePredicate::searchesText(const EntitySchema& entity) const {
  if (isIndexedSearch(*node_, entity)) return true;
  for (const auto& term : node_->terms) {
    if (term.searchesText(entity)) return true;
  }
  return false;
}

void StorePredicate::collectTerms(std::vector<const StorePredicate*>& terms) const {
  for (const auto& term : node_->terms) {
    if (term.node_->kind == node_->kind) {
      term.collectTerms(terms);
    } else {
      terms.push_back(&term);
    }
  }
}

std::string StorePredicate::sql(const EntitySchema& entity, std::vector<StoreValue>& bindings) const {
  const Node& node = *node_;
  switch (node.kind) {
    case Node::Kind::constant:
      return node.constant ? "1" : "0";
    case Node::Kind::comparison: {
      const std::string column = quotedIdentifier(entity.attributes[node.attribute].name);
      bindings.push_back(node.value);
      const std::string test = column + " " + sqlOperator(node.comparison) + " ?";
      // IS and IS NOT are two-valued already; the ordered comparisons give NULL for an
      // absent value, which must read as false so that NOT keeps it out.
      return isOrdered(node.comparison) ? "COALESCE(" + test + ", 0)" : "(" + test + ")";
    }
    case Node::Kind::contains: {
      const std::string column = quotedIdentifier(entity.attributes[node.attribute].name);
      if (isIndexedSearch(node, entity)) return indexedSearchSql(entity, {node.attribute}, node.text, bindings);
      bindings.emplace_back(node.text);
      if (node.match == TextMatch::exact) return "(COALESCE(instr(" + column + ", ?), 0) > 0)";
      return std::string("(") + kFoldedContainsFunction + "(" + column + ", ?) = 1)";
    }
    case Node::Kind::allOf:
    case Node::Kind::anyOf: {
      // a || b || c arrives as (a || b) || c: its terms are read as one list, so that
      // the searches of one text in several indexed attributes become one look-up.
      std::vector<const StorePredicate*> terms;
      collectTerms(terms);
      if (terms.empty()) return node.kind == Node::Kind::allOf ? "1" : "0";
      const char* joiner = node.kind == Node::Kind::allOf ? " AND " : " OR ";
      std::vector<bool> grouped(terms.size(), false);
      std::string result = "(";
      for (std::size_t i = 0; i < terms.size(); ++i) {
        if (grouped[i]) continue;
        if (result.size() > 1) result += joiner;
        const Node& term = *terms[i]->node_;
        if (node.kind != Node::Kind::anyOf || !isIndexedSearch(term, entity)) {
          result += terms[i]->sql(entity, bindings);
          continue;
        }
        std::vector<std::size_t> attributes{term.attribute};
        for (std::size_t j = i + 1; j < terms.size(); ++j) {
          const Node& other = *terms[j]->node_;
          if (!grouped[j] && isIndexedSearch(other, entity) && other.text == term.text) {
            grouped[j] = true;
            if (std::find(attributes.begin(), attributes.end(), other.attribute) == attributes.end()) {
              attributes.push_back(other.attribute);
            }
          }
        }
        result += indexedSearchSql(entity, attributes, term.text, bindings);
      }
      return result + ")";
    }
    case Node::Kind::negation:
      return "(NOT " + node.terms.front().sql(entity, bindings) + ")";
  }
  return "0";
}

bool StorePredicate::evaluate(std::span<const StoreValue> values) const {
  const Node& node = *node_;
  switch (node.kind) {
    case Node::Kind::constant:
      return node.constant;
    case Node::Kind::comparison: {
      if (node.attribute >= values.size()) return false;
      const StoreValue& value = values[node.attribute];
      const bool same = compareStoreValues(value, node.value) == 0;
      switch (node.comparison) {
        case Comparison::equal:
          return same;
        case Comparison::notEqual:
          return !same;
        default:
          break;
      }
      if (isNull(value)) return false;
      const auto order = compareStoreValues(value, node.value);
      switch (node.comparison) {
        case Comparison::less:
          return order < 0;
        case Comparison::lessOrEqual:
          return order <= 0;
        case Comparison::greater:
          return order > 0;
        default:
          return order >= 0;
      }
    }
    case Node::Kind::contains: {
      if (node.attribute >= values.size()) return false;
      const auto* text = std::get_if<std::string>(&values[node.attribute]);
      if (text == nullptr) return false;
      if (node.match == TextMatch::exact) return text->find(node.text) != std::string::npos;
      return foldedContains(*text, node.text);
    }
    case Node::Kind::allOf:
      for (const auto& term : node.terms) {
        if (!term.evaluate(values)) return false;
      }
      return true;
    case Node::Kind::anyOf:
      for (const auto& term : node.terms) {
        if (term.evaluate(values)) return true;
      }
      return false;
    case Node::Kind::negation:
      return !node.terms.front().evaluate(values);
  }
  return false;
}

}  // namespace tovalune::platform
