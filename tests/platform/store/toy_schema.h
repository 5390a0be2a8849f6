/*
 * Builds a two-entity schema, Owner and Item, for store tests, with constants giving the position
 * of each Item attribute.
 */
#pragma once

// A small schema for exercising the store without the library's records.

#include "platform/store/store_schema.h"

namespace tovalune::platform::test {

// Item attribute indexes.
inline constexpr std::size_t kLabel = 0;
inline constexpr std::size_t kCount = 1;
inline constexpr std::size_t kNote = 2;
inline constexpr std::size_t kTags = 3;
inline constexpr std::size_t kOwner = 4;

inline StoreSchema toySchema() {
  EntitySchema owner{"Owner", {AttributeSchema::text("name", "")}, {}, {}};
  // The attribute order here must match kLabel to kOwner, because tests index value vectors by
  // those constants; reordering breaks every test that uses them.
  EntitySchema item{"Item",
                    {
                        AttributeSchema::text("label", ""),
                        AttributeSchema::integer("count", 0),
                        AttributeSchema::optional("note", AttributeType::text),
                        AttributeSchema::textList("tags"),
                        AttributeSchema::reference("owner", "Owner", DeleteRule::nullify),
                    },
                    {},
                    {{"note"}}};
  return StoreSchema{"1.0.0", 1, {owner, item}};
}

}  // namespace tovalune::platform::test
