#pragma once
// A small plan model shared by the tests of the plan engine.
//
// PlanFixture holds the product's default chart of entries (LoadDefaultChart, the tables of
// foundation/data) with the fixture's own entries on top, a personal-product model with
// participants of every kind, the current date 1 January 2024 and the English language (the
// current model, chart, date and language are restored when the fixture goes). Participants (ID: who):
//   1 "Non party" (status 10)       2 Paul, principal, male, born 1970, dies 2060
//   3 Mary, principal, female, born 1972, dies 2065
//   4 Kid, child (status 2, relation 4), born 2010, dies 2090
//   300 Corp1 (corporation)   301 Trust1 (trust)   302 JV1 (joint venture)
// The fixture's own entries (EntryID: item class row, entry type); an entry a test adds with the ID
// of a default chart's entry takes that entry's place (PlaceChartEntry):
//   100 plain item (row 0, stores pays)        101 financed item (row 25, stores pays)
//   102 asset header (row 3, stores owners)     103 asset (row 1, a placeholder, stores pays)
//   104 default child of 100 (I_T 20, stores nothing)
// Items are made through the registry (NewItem); AddPay gives an item a pay with payers.
// AddSampleItems puts items of the core classes into the model:
//   Account   plain item (100), pays 2024 to 2026 of 1000 paid 60/40 by Paul and Mary
//   Financed  financed item (101) owned by Paul (owner flag 2), with a child Account2 (100)
//             holding one pay of 2024 paid by Paul
//   Header    asset header (102) owned jointly (flag 4) by both principals, with an asset (103,
//             a placeholder row) as its child
// AddFullModel fills the model with one of everything a model file holds, on top of the sample
// items: a corporate participant (CorpPart, status 40, its UID as ID), settings lines on the items
// and the model, a to-do tree (two top-level tasks, the first with a sub-task), a message, three
// log records, the portfolio coefficients and the share valuation, and LastRecalc and
// LastOpenDate with a time of day. DumpModel writes a model out field by field as text, so that
// two models compare with one EXPECT_EQ and a difference shows where it is.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"

namespace zqtest {

class PlanFixture {
public:
  // FileName is the model's file ("FinItems.dat" in its model folder), empty for none;
  // MainModels the list whose confidential password the model's file uses.
  // ModelInfo, when given, is the model's record (its LastEdit stamps the projection).
  // Models, when given, is the model list the model's record belongs to.
  explicit PlanFixture(zq::TProduct product = zq::PROD_KX, const std::string& FileName = "",
                       zq::TModels* MainModels = nullptr, zq::TModelInfoRec* ModelInfo = nullptr,
                       zq::TModels* Models = nullptr);
  ~PlanFixture();
  PlanFixture(const PlanFixture&) = delete;
  PlanFixture& operator=(const PlanFixture&) = delete;

  // An entry type of the chart by what it stores (0 nothing, 1 owners, 2 pays): the chart's first
  // three types.
  zq::TEntryType* Type(int storeType) const;
  // Adds an entry to the chart (as a root, or as a child of Parent), in place of an entry of the
  // same ID.
  zq::TEntry* AddEntry(std::int32_t EntryID, std::int32_t ItemClassNo, int storeType,
                       zq::TFPay fpay = zq::FP_ALL, zq::TEntry* Parent = nullptr);
  zq::TEntry* Entry(std::int32_t EntryID) const { return Chart->GetEntryByID(EntryID); }

  // An item of the entry made through the registry with the model's next item ID: a top-level
  // item of Model, or the last child of Parent.
  zq::TFinItem* NewItem(zq::TEntry* entry, zq::TFinItem* Parent = nullptr);
  zq::TFinItem* NewItem(std::int32_t EntryID, zq::TFinItem* Parent = nullptr) {
    return NewItem(Entry(EntryID), Parent);
  }
  // An item of the entry where the chart puts it: under a new item of the entry's parent when the
  // entry has one (a plain yearly item under the header that holds its owners), else at the top.
  zq::TFinItem* NewItemInPlace(std::int32_t EntryID) {
    zq::TEntry* e = Entry(EntryID);
    return NewItem(e, e && e->Parent ? NewItem(e->Parent) : nullptr);
  }
  // Removes the corporation, the trust and the joint venture (principals of status 1 too), for
  // tests that count the principal persons.
  void RemoveBodies();
  // Adds a pay of the year with that nominal value and payers (party, share).
  zq::TPay* AddPay(zq::TFinItem* item, std::int32_t year, double nomVal,
                   std::initializer_list<std::pair<zq::TParty*, double>> payers = {});

  void AddSampleItems();
  void AddFullModel();
  // A will of the party (an item of the will entry -2483, owned by the party, "WILL" 1), so that
  // the model answers that the party has a will. WillsForAll gives every participant one.
  zq::TFinItem* AddWill(zq::TParticipant* Party);
  void WillsForAll();
  // An employee (a corporate participant of status 40 and relation 50, born 1980, dying 2070) of
  // the employer, with that ID as its ID and UID.
  zq::TCorpParticipant* AddEmployee(std::int32_t ID, zq::TParticipant* Employer);

  // A model over the fixture's chart, for reading a file into.
  std::unique_ptr<zq::TModelData> NewModel(const std::string& FileName,
                                           zq::TModels* MainModels = nullptr) const;

  std::unique_ptr<zq::TEntries> Chart;
  std::unique_ptr<zq::TModelData> Model;
  zq::TParticipant* NonParty = nullptr;
  zq::TParticipant* Paul = nullptr;
  zq::TParticipant* Mary = nullptr;
  zq::TParticipant* Kid = nullptr;
  zq::TCorporation* Corp = nullptr;
  zq::TTrust* Trust = nullptr;
  zq::TJointVenture* JV = nullptr;
  zq::TFinItem* Account = nullptr;
  zq::TFinItem* Financed = nullptr;
  zq::TFinItem* Account2 = nullptr;
  zq::TFinItem* Header = nullptr;
  zq::TFinItem* HeaderAsset = nullptr;
  zq::TCorpParticipant* CorpPart = nullptr;

private:
  zq::TProduct fProduct;
  zq::TCurDateGuard fDate;
  zq::TCurrentModelGuard fCurrent;
  zq::TCurEntriesGuard fEntries;
  zq::TFrenchLanguageGuard fFrench;
};

// The model as text: block fields, participants (with their property groups), the item tree
// (with owners, settings lines, pays and payers), the to-do tree, messages, log and settings.
std::string DumpModel(const zq::TModelData& md);

}  // namespace zqtest
