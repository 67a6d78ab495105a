#pragma once
// The pieces the plans of the corpus are made of, as a planner's screens make them: an item of an
// entry of the default chart with its children, owned by a party and dated, its settings decoded
// and its roles bound; plain yearly items; a party's main bank account; a party's residence.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/CorpusPlans.h"

namespace zq {
class TPortfolio;
}

namespace zqtest::corpus::kit {

using TPayers = std::vector<std::pair<zq::TParty*, double>>;

// The settings a new plan starts with, as a plan read from a file without them holds them: the
// plan's capital-gains inclusion rate (a model made in memory has it at 0 until its maker sets it).
void NewPlanSettings(PlanFixture& F);
// An item of the entry owned by Owner from 1 January of FirstYear to the plan's last year, with
// one child of each child entry dated alike, its settings decoded and its roles bound.
zq::TFinItem* Loaded(PlanFixture& F, std::int32_t EntryID, zq::TParty* Owner, std::int32_t FirstYear);
// One ownership pay a year of the owner's, from the first year to the plan's last, with the props.
void OwnedYears(PlanFixture& F, zq::TFinItem* Ownership, zq::TParty* Owner, std::int32_t FirstYear,
                const std::string& Props = "");
// A plain yearly item: an item of the header entry owned by Owner over the plan's years, and its
// child of the header's child entry holding Value a year from First to Last, paid by the payers
// (Owner alone when none are given). Returns the child.
zq::TFinItem* Yearly(PlanFixture& F, std::int32_t HeaderID, zq::TParty* Owner, std::int32_t First, std::int32_t Last,
                     double Value, TPayers Payers = {});
// The plain yearly item Child (as Yearly returns it) held by the principals jointly: its header's
// owners replaced by each of them with the joint owner's flag. An item the household holds so ends
// with the last of their lives, not with one of them.
void HeldJointly(zq::TFinItem* Child, std::initializer_list<zq::TParty*> Principals);
// The party's main bank account (EntryID 948 or a product's other primary account), holding
// Opening on 1 January of the plan's first year and earning nothing; its ownership (the party's
// cash position) holds a pay of the owner's every year. A Source account is a source of the
// owner's automatic withdrawals (the corporate and trust engines count its cash as the cash on
// hand their distributions and dividends are paid from).
zq::TPortfolio* Bank(PlanFixture& F, zq::TParty* Owner, std::int32_t EntryID = 948, double Opening = 0,
                     bool Source = false);
// An investment account of the entry worth Value on 1 January of the plan's first year, earning
// nothing, its cash kept in the owner's main bank account, a source of the automatic withdrawals
// of that order.
zq::TPortfolio* Account(PlanFixture& F, std::int32_t EntryID, zq::TParty* Owner, double Value, std::int32_t Order);
// The party lives in the province of the residence entry (a child of the header 880 of
// residences) from 1 January of Since on.
void Resident(PlanFixture& F, zq::TParty* Party, std::int32_t ProvinceEntry, std::int32_t Since);
// A person of the plan (status 1 a principal, 2 a child), dying after the plan's last year.
zq::TParticipant* Person(PlanFixture& F, std::int32_t ID, std::uint8_t Status, std::uint8_t Rel, const char* First,
                         const char* Last, std::int32_t Born, std::uint8_t TaxStatus);

}  // namespace zqtest::corpus::kit
