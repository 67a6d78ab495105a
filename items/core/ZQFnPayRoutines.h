#pragma once
// Free routines over the yearly pays of financial items: reading a year's pay, creating, merging
// and copying pays between items, giving pays their payers, marking, interpolating and thinning
// the nodes of a pay graph, writing the history of payer changes as text, pay identifiers, and
// listing the items whose cash flows run through an investment account.
//
// None of them keeps state. A pay that a routine creates or clones belongs to the item it is added
// to. Nil items, missing pay lists and missing pays give 0, an empty text, nil or no change.
#include <cstdint>
#include <string>

#include "foundation/ZQFnDecl_Lists.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "platform/ZQDateTime.h"

namespace zq {

// ---- reading the pay of a year ----
void ItemPayPropsByYear(const TFinItem* Item, std::int32_t Year, std::string& Props);
double ItemPayValByYear(const TFinItem* Item, std::int32_t Year);
double ItemPayManualValByYear(const TFinItem* Item, std::int32_t Year);
double ItemPayFullValByYear(const TFinItem* Item, std::int32_t Year);
double ItemPayNomValByYear(const TFinItem* Item, std::int32_t Year);
// Val (NomVal) x the party's share / 100; 0 when the party pays nothing.
double ItemPayPartyValByYear(const TFinItem* Item, std::int32_t Year, std::int32_t PartyID);
double ItemPayPartyNomValByYear(const TFinItem* Item, std::int32_t Year, std::int32_t PartyID);
// As ItemPayPartyValByYear when the pay's Props equals Props exactly; else 0.
double ItemPayPartyValByYearProps(const TFinItem* Item, std::int32_t Year, std::int32_t PartyID,
                                  const std::string& Props);

// ---- creating and changing pays ----
// A new pay of the year with that NomVal, added in year order. With CopyPayers and another pay
// present, it takes the payers of the pay before it (of the second pay when it is the first).
TPay* NewItemPay(TFinItem* Item, std::int32_t Year, bool CopyPayers, double NomVal);
// Adds Value to the NomVal of the year's pay (or creates the pay with Value); nil without pays.
TPay* AddItemNomValByYear(TFinItem* Item, std::int32_t Year, bool CopyPayers, double Value);
// As AddItemNomValByYear, setting NomVal to Value.
TPay* SetItemNomValByYear(TFinItem* Item, std::int32_t Year, bool CopyPayers, double Value);
// Adds a clone of Pay when the item has no pay of its year; else adds the NomVals, and with
// MergePayers (and payers in Pay) merges the payers by amount.
void MergePayIntoItem(TFinItem* Item, const TPay* Pay, bool MergePayers);
// Replaces Dest's pays by clones of Src's.
void CopyPaysTo(const TFinItem* Src, TFinItem* Dest);
// Adds Src's NomVals into Dest's pays of the same years, cloning the pays Dest lacks.
void AddPaysTo(const TFinItem* Src, TFinItem* Dest);
// As AddPaysTo with every amount multiplied by Factor.
void AddScaledPaysTo(const TFinItem* Src, TFinItem* Dest, double Factor);
// Finds or creates the year's pay and adds Factor x value for each (party ID, value) of Amounts
// to that party's payer entry (amounts, not percentages; NomVal unchanged). Parties the plan does
// not know are skipped.
TPay* AddPayersToYearPay(const TIndDblList& Amounts, TFinItem* Item, std::int32_t Year, int Factor);
// Splits Src's pays (and Second's of the same years) between a party's target and the others'.
void SplitPaysForParty(const TFinItem* Src, const TFinItem* Second, TFinItem* PartyTarget,
                       TFinItem* OthersTarget, std::int32_t PartyID, std::uint8_t Scale);

// ---- payers of pays ----
// Each pay takes the payers of the first pay of Pays whose year is not earlier (or of the last).
void CopyPayersFromPays(TFinItem* Item, const TPaysList& Pays);
// Each pay takes a copy of Shares with equal shares.
void SetPaysPayersEqual(TFinItem* Item, const TSharesList& Shares);
// Gives the pays the payers of their year: BaseShares for BaseYear, SharesByYear[k] (TSharesList)
// for BaseYear + 1 + k; a pay whose payers already name the same parties keeps them. With Split,
// the pay of ChangeYear is divided at ChangeDate between BaseShares and NewShares.
void SetPaysPayersByYear(TFinItem* Item, const std::vector<const TSharesList*>& SharesByYear,
                         const TSharesList& BaseShares, bool Split, std::int32_t BaseYear,
                         std::int32_t ChangeYear, const TSharesList* NewShares,
                         TDateTime ChangeDate);
// Same count and every party of either list has a non-zero share in the other.
bool SameShareParties(const TSharesList& A, const TSharesList& B);

// ---- years of enabled pays ----
void GetEnabledPayYears(const TFinItem* Item, std::int32_t& FirstYear, std::int32_t& LastYear);
void GetEnabledPayDates(const TFinItem* Item, TDateTime& FirstDate, TDateTime& LastDate);

// ---- pay identifiers ----
// The base-62 text of NewUniqueID of Index's decimal text.
void NewPayUIDText(int Index, std::string& Text);
// Gives every pay a distinct identifier (letter case ignored) in the first comma field of Props.
void FixPayPropsUIDs(TFinItem* Item);

// ---- pay graph ----
// Every pay gets GraphType 3; pays between two nodes take the rounded straight line between them.
void InterpolatePaysBetweenNodes(TFinItem* Item);
// The first and last pays are nodes, and every pay whose NomVal differs from the previous one's.
void MarkPayNodes(TFinItem* Item);
// Marks the nodes, then (for a graph of type 3) clears the nodes that lie within Tolerance of the
// line between their neighbouring nodes (Tolerance < 0: relative to the pay's NomVal).
void SimplifyPayNodes(TFinItem* Item, double Tolerance);
// "0," + the first pay's payer text, then "," year "," text for each later change.
void EncodePayChanges(const TFinItem* Item, std::string& Text);

// ---- other ----
// The sum of the pay's monthly values (Props as month:value) over the months the pay covers.
double SumPayMonthlyValues(bool FromNow, const TPay* Pay);
// The items whose cash flows ("PORTF") or taxes and expenses ("PORTFTE") go through Account, and
// the share-donation item its "WDIID" names (once, also when it is linked by "PORTF" as well);
// keeps the "HasLinkedItems" cache.
void ListPortfolioLinkedItems(TFinItemList& Items, TFinItem* Account);
// For each party of Parties that pays a part of P (by party object, share above 0), that part of
// P's Val is added for the party to Target's pay of P's year (made when missing), whose Node is
// set. Parts that are not above 0 add nothing.
void CollectPayForParties(const TPay* P, TFinItem* Target, const TSharesList& Parties);
// Gathers into Target (a child of the account) the parties' parts of the pays that the listed
// items (ListPortfolioLinkedItems of the account) route through the account, by the items' entry
// groups and classes: the running costs of homes (all of them with AllHomeCosts, else those
// routed by "PORTFTE", and the purchase routed by "PORTF"), home additions, vacations,
// education and gifts, the purchases of vehicles, personal property and other assets, share
// donations (whose expense and capital-gain pays are then freed), spousal-loan prepayments,
// insurance premiums and the buy/sell pays of joint debts.
void CollectPortfolioLinkedPays(const TFinItemList& Items, TFinItem* Target,
                                const TSharesList& Parties, bool AllHomeCosts);

}  // namespace zq
