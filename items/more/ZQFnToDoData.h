#pragma once
// One entry of a plan's to-do list: a task with a name, a due date, a priority and a done flag,
// optionally tied to a financial item and to the persons it concerns (the share list itself),
// holding its sub-tasks as a tree. The plan model keeps the top-level tasks (lToDo) and reads and
// writes the tree with its model file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZQFnParty_Shares.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

class TFinItem;

class TToDoData : public TSharesList, public TObject {
public:
  TToDoData() = default;
  ~TToDoData() override = default;

  std::string Name;
  TFinItem* FinItem = nullptr;   // not owned
  std::int32_t EntryID = 0;      // -1 when the task belongs to no item
  std::int32_t ItemID = 0;
  double Val = 0;
  std::string Accounts;
  std::string NameProp, CheckedProp, DateProp, PriorProp, OutLookProp;
  bool Checked = false;
  TDateTime fFDate = 0;
  std::int32_t Priority = 1;
  std::int32_t PartyID = 0;
  TToDoData* Parent = nullptr;   // not owned
  std::vector<std::unique_ptr<TToDoData>> Children;  // owned, in order
  std::string OutLookEntryID;

  TDateTime FDate() const { return fFDate; }
  void SetFDate(TDateTime Value) { fFDate = Value; }

  // Year values kept in the linked item's settings: "RPTY" holds the first year, the setting
  // PropName holds "<value without year>;<v1>,<v2>,..." where vK belongs to year RPTY + K - 1.
  // A Year of 0 or less reads or writes the value without year. Empty without a linked item or a
  // setting name.
  std::string GetYearProp(const std::string& PropName, std::int32_t Year) const;
  void SetYearProp(const std::string& PropName, std::int32_t Year, const std::string& Value);
  // "Joint" for a task of nobody or of two principals; the principal's first name for one
  // principal; the first person's first name when no principal is among them.
  std::string GetPartyName() const;
};

}  // namespace zq
