/*
 * Maps account names to TAcNum values and back: InitAcNumNames fills an array indexed by ordinal
 * and a sorted list whose object slots carry the same ordinals, and FindAcNum searches that list.
 * Before the list is built and after DoneAcNumNames, a lookup returns false and leaves Line
 * untouched.
 */
#include "foundation/ZQFnDecl_AcNum.h"

#include <cstdint>

namespace zq {

std::array<std::string, kAcNumCount> AcNumNames;
std::unique_ptr<TStringList> AcNumNameList;

namespace {
TObject* ObjectOfOrdinal(int ordinal) {
  return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(ordinal));
}
}  // namespace

bool FindAcNum(std::string_view Name, TAcNum& Line) {
  if (!AcNumNameList) return false;
  int index = 0;
  if (!AcNumNameList->Find(Name, index)) return false;
  Line = static_cast<TAcNum>(AcNumFromObject(AcNumNameList->Objects(index)));
  return true;
}

void InitAcNumNames() {
  // The list carries ordinals in its object slots, never objects, so it must not own them.
  auto list = std::make_unique<TStringList>(false);
  // Set before sorting, so that the sort order and the later searches follow the same case rule.
  list->CaseSensitive = false;
  for (int i = 0; i < kAcNumCount; ++i) {
    const std::string_view id = acnumdata::kIdentifiers[static_cast<std::size_t>(i)];
    AcNumNames[static_cast<std::size_t>(i)] = std::string(id.substr(2));
    list->AddObject(AcNumNames[static_cast<std::size_t>(i)], ObjectOfOrdinal(i));
  }
  list->SetSorted(true);
  AcNumNameList = std::move(list);
}

void DoneAcNumNames() {
  AcNumNameList.reset();
  for (std::string& s : AcNumNames) s.clear();
}

}  // namespace zq
