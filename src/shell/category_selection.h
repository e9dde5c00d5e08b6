// The current category and the current tasklist as the main window's Tools toolbar shows
// and chooses them: the lists its two boxes offer, and making a category or a tasklist
// current. The boxes themselves are the toolbar's (shell/forms/toolbars.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class TDatabase;

struct TRegistryChoice {
  std::string text;  // the member's name
  std::int32_t member = 0;
};

struct TRegistryChoices {
  std::vector<TRegistryChoice> items;  // the live members in member order
  std::string shown;                   // the text the box shows
  std::int32_t selected = 0;           // the member shown (0: none)
};

// The categories for a box that shows `member`: every category record is checked by the
// collection on the way and written back when the check mended it. A member that is no
// longer a category shows "#deleted category# (Pos=<member>)" ("None" for 0) and gives
// selected 0.
TRegistryChoices CategoryChoices(TDatabase& db, std::int32_t member);
// The tasklists, the current one shown.
TRegistryChoices TasklistChoices(TDatabase& db);

// Makes the category current (its record checked and mended as above); the element the
// element window then shows: the last descendant of the category's hook (0 when the
// category is not live).
std::int32_t SelectCategory(TDatabase& db, std::int32_t member);
// Makes the tasklist current; false when it is not a live tasklist.
bool SelectTasklist(TDatabase& db, std::int32_t member);

}  // namespace qv
