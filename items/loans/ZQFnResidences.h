#pragma once
// Where the persons of a plan live, and the items of a plan by owner.
//
// The province table gives each province and territory its residence entry of the chart, its
// sales-tax rate and its default real-estate growth rate. A person's residence is recorded as
// residence items, one per province lived in, each starting in the year of its first pay; the
// residence list indexes them per person and answers a person's province in a year. The index of
// items by owner that the balance keeps (TPersonItems) is filled by the loaders defined here.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "items/core/ZQFnFinItem.h"

namespace zq {

class TModelData;
class TParticipant;

// One row of the province table. The rates are kept as the texts the table stores.
struct TProvinceRow {
  std::string_view Name;
  std::string_view Abbreviation;
  std::int32_t EntryID;
  std::string_view SalesTax;      // a fraction
  std::string_view RealEstGrowth;  // percent per year
  std::int32_t Index;
};

// The 13 rows in table order; a participant's province number is its row number (1 to 13).
std::span<const TProvinceRow> ProvinceTable();
// The row whose entry ID is EntryID; nil when none (entry 891 has none).
const TProvinceRow* FindProvinceRow(std::int32_t EntryID);

// A residence record: the province entry from a year on.
struct TResidenceRec {
  std::int32_t EntryID = 0;
  std::int32_t Year = 0;
};

// The residence records of every person, keyed by the person's ID as decimal text, in the order
// the persons were first added. A person has at most one record per year.
class TResidenceList {
public:
  explicit TResidenceList(TModelData* md) : md(md) {}
  TResidenceList(const TResidenceList&) = delete;
  TResidenceList& operator=(const TResidenceList&) = delete;

  // Drops every person's records.
  void Clear();
  // A list for the same model with a copy of every person's records, in the same order.
  std::unique_ptr<TResidenceList> Clone() const;
  // Rebuilds the records from the model's residence items (excluded items and an item being
  // deleted left out): one record per item with pays, from its party and its first pay's year.
  // Then a person whose earliest record starts after the current year has it moved to the
  // current year, and Stretched tells whether that happened to anyone.
  void Load();
  // Appends the record for the person unless the person already has one of that year.
  void Add(std::int32_t PeopleID, std::int32_t Year, std::int32_t EntryID);
  // The ID of the last principal (status 1) of the model whose ID is above 1; 0 when none or
  // without a model. PartyID does not change the answer.
  std::int32_t ReplaceByParty(std::int32_t PartyID) const;
  // The province entry of the person in the year: the record with the greatest year not after
  // Year, else (all start later) the person's first record. A person without records who is not a
  // principal takes, with AllowReplaceByPrincipal, the province of ReplaceByParty; otherwise 0.
  std::int32_t Find(std::int32_t PeopleID, std::int32_t Year, bool AllowReplaceByPrincipal) const;
  // The residence item behind Find: the person's first item (excluded items left out) of the
  // province entry found, asking the principal's province and item when the person has none of
  // its own; nil when there is no province or no such item.
  TFinItem* FindItem(std::int32_t PeopleID, std::int32_t Year) const;
  // The sales-tax and real-estate growth rates of a province entry; 0 for an entry of no row.
  static double PSTRate(std::int32_t ProvinceID);
  static double REstRate(std::int32_t ProvinceID);

  // The persons listed, as decimal IDs, and the records of one of them.
  int Count() const { return static_cast<int>(fPeople.size()); }
  const std::string& Names(int Index) const { return fPeople.at(std::size_t(Index)).Key; }
  // The person's records in list order; nil when the person has none.
  const std::vector<TResidenceRec>* Records(std::int32_t PeopleID) const;

  TModelData* md = nullptr;  // borrowed
  bool Stretched = false;

private:
  struct TPerson {
    std::string Key;
    std::vector<TResidenceRec> Recs;
  };
  const TPerson* FindPerson(std::int32_t PeopleID) const;
  TPerson* FindPerson(std::int32_t PeopleID);
  std::vector<TPerson> fPeople;
};

// A person's residence in a province from the year of the item's first pay. "OWN" names the
// resident; "ApplyBeforeDelete" "NO" leaves the other residences alone when it is deleted.
class TResidence : public TFinItem {
public:
  using TFinItem::TFinItem;
  static TItemClass ClassInfo();
  static constexpr const char* kAllYearsRecorded = "All party's life years already have province record";

  // The other residences adjusted, then the model's records rebuilt without this one.
  void BeforeDelete() override;
  // The first pay's year follows the start, the current residence sets its person's province
  // number, and the model's records are rebuilt, so that an added, edited or moved residence
  // counts from the next question on, as it does once the plan is read again.
  void NotifyEdit() override;
  // The model's records are rebuilt: an excluded residence counts for nothing.
  void AfterIncludeExclude() override;
  void AfterNewCreated(TSharesList* slOwners) override;
  TItemClassAr UsedByClasses() override;
  bool CanPowerBILevels() override { return false; }
  // The registry's class function: empty when a new residence may be added for the party.
  static std::string CanBeCreated(TModelData* md, std::int32_t PartyID);

  // The first owner; nil when none.
  TParticipant* FindOwner();
  // Prop up to ToYear, 0 after it.
  static double GetContProp(double Prop, std::int32_t Year, std::int32_t ToYear) { return Year > ToYear ? 0 : Prop; }
};

}  // namespace zq
