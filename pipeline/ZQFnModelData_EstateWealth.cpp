// The estate-versus-wealth trials: the plan re-projected under each target tax bracket and each
// order of the three withdrawal-source kinds; the choice of one trial written back into the plan;
// and the family tax cut.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnOwned.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnEstate.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "platform/ZQDateTime.h"
#include <functional>
#include <memory>
#include "items/core/ZQFnItemClasses.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "pipeline/ZQFnEstate.h"
#include "pipeline/ZQFnTrials.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

// Projects the plan to the last year of the longer-lived principal party, up to four times with a
// target tax bracket and then six times with a withdrawal order, and records the estate and net
// worth figures of each trial. A recorded trial can later be written back, either as bracket
// settings on both parties or as order numbers on their withdrawal sources. The two steps share
// DoingEstateWealth.WDOrder, which has to be sized before positions are put into it. The remaining
// methods turn the projected balance and the wills into texts and sorted graph nodes, and compute
// a yearly credit from two persons' tax values.
void TModelData::SetTaxBracket(TParticipant* P, std::int32_t TaxBracketIndex, bool OASOpt) {
  if (!P) return;
  // The setting spans the current year up to the participant's last year.
  P->TaxBracketIndexApplyFrom = CurYear;
  P->TaxBracketIndexApplyTo = P->LifeExpYear();
  // Both options and the bracket are cleared first, so at most one option is on afterwards. A
  // positive index turns on TAX_OPTINCWDAUTO; with 0 or less the bracket stays 0 and OASOpt
  // decides the other option.
  P->SetTaxVal(TAX_OPTOASWDAUTO, 0);
  P->SetTaxVal(TAX_OPTINCWDAUTO, 0);
  P->TaxBracketIndex = 0;
  if (TaxBracketIndex > 0) {
    P->SetTaxVal(TAX_OPTINCWDAUTO, 1);
    P->TaxBracketIndex = TaxBracketIndex;
  } else {
    P->SetTaxVal(TAX_OPTOASWDAUTO, OASOpt ? 1 : 0);
  }
}

// The arguments are positions, not kinds: a is the slot of TTFSA, b of TRetPlan and c of
// TPortfolioX. For 1, 2, 0 the resulting order is TPortfolioX, TTFSA, TRetPlan.
void TModelData::PopulateWDOrderArray(std::int32_t a, std::int32_t b, std::int32_t c) {
  TItemClassAr& order = DoingEstateWealth.WDOrder;
  auto put = [&order](std::int32_t pos, TItemClass cls) {
    // A position outside the array is dropped silently, so callers give the array three slots
    // first.
    if (pos >= 0 && pos < static_cast<std::int32_t>(order.size())) order[static_cast<std::size_t>(pos)] = cls;
  };
  put(a, ItemClassOf(icl::TTFSA));
  put(b, ItemClassOf(icl::TRetPlan));
  put(c, ItemClassOf(icl::TPortfolioX));
}

namespace {

// A missing character or one that is not a digit counts as 0.
std::int32_t Digit(const std::string& s, std::size_t i) {
  return i < s.size() && s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : 0;
}

// Writes each source's 1-based position into its order key.
void WriteOrder(TStringList& Sources, const char* Key) {
  // An entry without an item is skipped but still uses up its number, so the numbers follow the
  // list order and may have gaps.
  for (int i = 0; i < Sources.Count(); ++i)
    if (TFinItem* fi = ObjectItem(Sources.Objects(i))) fi->SpecProps().SetValue(Key, std::to_string(i + 1));
}

}  // namespace

// Writes one trial into the plan; an index outside the results leaves the plan untouched. The
// trial's TaxBracket decides which of the two forms is written.
void TModelData::ApplyEstateWealthProportion(TResultsList& TryResults, std::int32_t ResultTry) {
  if (ResultTry < 0 || ResultTry >= TryResults.Count()) return;
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  const TTryResult* t = TryResults.Get(ResultTry);
  if (t->TaxBracket != 0) {
    for (TParticipant* p : {p1, p2})
      if (p) {
        // Bracket trials were measured with an empty order array, so the order saved at the start
        // of the trials is brought back rather than a new one written.
        RestoreOldAutoWithdrawalsOrder(p);
        SetTaxBracket(p, t->TaxBracket, false);
      }
    return;
  }
  // The order array outlives no trial run, so the chosen order gets an array of its own here.
  if (DoingEstateWealth.WDOrder.size() < 3) DoingEstateWealth.WDOrder.resize(3, nullptr);
  // A trial stored as "201" puts TTFSA third, TRetPlan first and TPortfolioX second.
  PopulateWDOrderArray(Digit(t->WDOrder, 0), Digit(t->WDOrder, 1), Digit(t->WDOrder, 2));
  for (TParticipant* p : {p1, p2}) {
    if (!p) continue;
    TStringList assets;
    ListAssetAutoWD(assets, p->ID, true);
    // The sort is handed the plan and not the order, so WDOrder must be filled before this call.
    // Assets and retirement plans are sorted separately, and each list is numbered from 1 under
    // its own key.
    EngineCalls().SortWDForEstateWealth(this, assets);
    WriteOrder(assets, "RRSPAUTOWDORD");
    TStringList plans;
    ListRetAutoWD(plans, p->ID, true);
    EngineCalls().SortWDForEstateWealth(this, plans);
    WriteOrder(plans, "AUTOWDORD");
  }
}

// Results go out through TryResults; the return value is true on each path, also when no trial
// could be run.
bool TModelData::CalcEstateWealthProportion(std::int32_t, TResultsList& TryResults, std::int32_t&) {
  TParticipant *p1 = nullptr, *p2 = nullptr;
  GetPrincParties(p1, p2);
  // The second party is measured only when it strictly outlives the first: last years 2055 and
  // 2060 choose the second, 2060 and 2060 the first.
  TParticipant* person = p2 && p1 && p2->LifeExpYear() > p1->LifeExpYear() ? p2 : p1;
  if (!person) return true;
  for (TParticipant* p : {p1, p2})
    if (p) {
      // Saved before the first trial, because SetTaxBracket overwrites the parties' settings in
      // the loops below.
      SaveOldAutoWithdrawalsOrder(p);
      SaveOldTaxBracket(p);
    }

  // Put back on every path: the re-entrancy record and the balance as it was before the trials.
  // The restored balance is left unstamped: the items keep the last trial's automatic pays, so
  // the next recalculation must run again.
  struct TRestore {
    TModelData* md;
    TDoingRec saved;
    std::unique_ptr<TBalance> copy;
    // Runs when the method is left, also by an exception. It covers the record and the balance
    // only; the parties keep the bracket settings of the last trial.
    ~TRestore() {
      if (copy) {
        md->Balance.reset(copy->Clone(md, true, -1).release());
        md->Balance->SetDataLastEdit(0);
      }
      md->DoingEstateWealth = saved;
    }
  } restore{this, DoingEstateWealth, Balance ? Balance->Clone(this, true, -1) : nullptr};

  DoingEstateWealth.Act = true;
  // The bracket trials run with an empty order array; the order trials fill it later.
  DoingEstateWealth.WDOrder.clear();

  const std::int32_t D = person->LifeExpYear();
  TEstateRec erc;
  erc.md = this;
  erc.PeopleID = person->ID;
  // Runs one trial under the settings now in the plan. The projection has to come first, since the
  // estate and the net worth are taken from the balance it produces.
  auto measure = [&](double& sum, double& avail, double& nw) {
    CalcBalance(D, true, false, true, -1);
    CalcEstate(erc, false);
    sum = 0;
    for (int i = 0; i < erc.dlShares.Count(); ++i) sum += erc.dlShares.Get(i);
    avail = erc.valAvail;
    // Net worth is read one year before the last year: for D = 2060 it is the 2059 value.
    nw = Balance->FindVal("NW", D - 1, person->ID, -1);
  };

  for (std::int32_t bracket = 1; bracket <= 4; ++bracket) {
    for (TParticipant* p : {p1, p2}) SetTaxBracket(p, bracket, false);
    double sum, avail, nw;
    measure(sum, avail, nw);
    // A refused result ends the bracket trials only; the order trials below still run.
    if (!TryResults.AddResult("", bracket, sum, avail, nw, false)) break;
  }
  // The target bracket and both options are switched off, so the orders are compared without the
  // effect of the fourth bracket trial.
  for (TParticipant* p : {p1, p2}) SetTaxBracket(p, 0, false);
  DoingEstateWealth.WDOrder.assign(3, nullptr);
  // These are the six permutations of three positions, so each trial overwrites every slot left by
  // the one before.
  for (const char* order : {"012", "021", "102", "120", "201", "210"}) {
    PopulateWDOrderArray(order[0] - '0', order[1] - '0', order[2] - '0');
    double sum, avail, nw;
    measure(sum, avail, nw);
    // Bracket 0 marks an order trial; ApplyEstateWealthProportion tells the two kinds apart by it.
    TryResults.AddResult(order, 0, sum, avail, nw, true);
  }
  return true;
}

// Collects the lines of the given accounts, each expected to end in a bar and its value, and
// rewrites those values when tax is spread or today's money is asked for. Without a balance the
// list comes back empty.
void TModelData::ListEstateDtl(std::uint8_t DtlType, TStringList& ss, std::int32_t Year, std::int32_t PartyID,
                               const std::vector<std::string>& arAccs, bool Tdy) {
  ss.Clear();
  if (!Balance) return;
  double sum = 0;
  std::vector<std::int32_t> excluded;
  if (DtlType == 1) excluded.push_back(6105);
  for (const std::string& acc : arAccs) Balance->ListAccountItems(acc, excluded, Year, PartyID, ss, sum);
  const double tax = DtlType == 1 ? Balance->FindVal("E1_IT", Year, PartyID, 0) : 0;
  // The sum is the divisor of the spread, so a zero sum turns spreading off.
  const bool spread = DtlType == 1 && tax > 0 && sum != 0;
  if (!spread && !Tdy) return;
  for (int i = 0; i < ss.Count(); ++i) {
    const std::string& line = ss[i];
    // The last bar is used, so the text before the value may itself contain bars. A line with no
    // bar stays as it is.
    const std::size_t bar = line.rfind('|');
    if (bar == std::string::npos) continue;
    double v = StrToFloatDefDot(line.substr(bar + 1), 0);
    // Each line takes tax in proportion to its value: with tax 300 and a sum of 1000, a line of
    // 200 becomes 260.
    if (spread) v += tax * v / sum;
    // Discounting follows the spread, so the tax share is discounted together with the value.
    if (Tdy) v = DiscountByValueOverTime(CurYear + 1, Year, &InflRate(), v);
    ss.SetString(i, line.substr(0, bar + 1) + FloatToStrDot(v));
  }
}

namespace {

// Appends one receiver to a will-map text.
void AddReceiver(std::string& Text, std::int32_t& HighKoef, TParty*& Party, TParty* Who, double Value) {
  Text += Who->FirstName() + "|" + FormatFloat(CurrencyMaskWhole, Value) + ";";
  // Party names the receiver only while there is exactly one; the second receiver sets it back to
  // null, and it stays null for later ones.
  Party = ++HighKoef == 1 ? Who : nullptr;
}

}  // namespace

// Lists the will's percentage shares as amounts of the available estate. True means at least one
// receiver was added; on false the text holds just its heading.
bool TModelData::GetPrAllocation(std::int32_t PartyID, double EstateAvailVal, std::string& Text,
                                 std::int32_t& HighKoef, TParty*& Party) {
  Text = "% Allocation;";
  HighKoef = 0;
  Party = nullptr;
  TParticipant* person = Participants.FindByID(PartyID);
  TFinItem* will = Balance ? Balance->EstateWills.Find(PartyID) : nullptr;
  if (!will || !person) return false;
  const TBenef* b = will->lBenefs && will->lBenefs->Count() > 0 ? will->lBenefs->Get(0) : nullptr;
  if (!b) return false;
  auto over = [&](const TSharesList& shares) {
    for (int i = 0; i < shares.Count(); ++i) {
      const TPayer* s = shares.Get(i);
      auto* h = dynamic_cast<TParticipant*>(s->Party);
      // Only participants who outlive the person receive, and a share of 0 is still listed. A
      // share of 25 of 400000 gives 100000.
      if (s->Share >= 0 && h && h->LifeExpYear() > person->LifeExpYear())
        AddReceiver(Text, HighKoef, Party, h, s->Share * EstateAvailVal / 100);
    }
  };
  over(*b);
  // Contingent receivers count only when no primary one qualified.
  if (HighKoef == 0 && b->Contingent && b->Contingent->Count() > 0) over(*b->Contingent);
  return HighKoef > 0;
}

bool TModelData::GetInsBenefits(std::int32_t, const TEstateRec& erc, std::string& Text, std::int32_t& HighKoef,
                                TParty*& Party) {
  Text = "Insurance;";
  HighKoef = 0;
  Party = nullptr;
  if (!erc.adI1_INS_L) return false;
  for (TParticipant* p : erc.lParties) {
    // Parties with status 60 are passed over even if they have an insurance value.
    if (!p || p->Status() == 60) continue;
    const double v = erc.adI1_INS_L->FindVal(p->ID);
    if (v > 0) AddReceiver(Text, HighKoef, Party, p, v);
  }
  return HighKoef > 0;
}

bool TModelData::GetDlAllocation(std::int32_t PartyID, std::string& Text, std::int32_t& HighKoef, TParty*& Party) {
  Text = "$ Allocation;";
  HighKoef = 0;
  Party = nullptr;
  TFinItem* will = Balance ? Balance->EstateWills.Find(PartyID) : nullptr;
  auto* estate = ItemAs<TEstate>(will);
  TFinItem* spec = estate ? estate->SpecAmountBenefs : nullptr;
  const TPay* pay = spec && spec->Pays() && spec->Pays()->Count() > 0 ? spec->Pays()->Get(0) : nullptr;
  if (!pay) return false;
  for (int i = 0; i < pay->Count(); ++i) {
    const TPayer* s = pay->Get(i);
    // The person's own share is left out. A nominal 50000 with a share of 40 gives 20000.
    if (s->Party && s->Party->ID != PartyID) AddReceiver(Text, HighKoef, Party, s->Party, pay->NomVal() * s->Share / 100);
  }
  return HighKoef > 0;
}

bool TModelData::GetBequests(std::int32_t PartyID, std::string& Text, std::int32_t& HighKoef, TParty*& Party) {
  Text = "Bequests;";
  HighKoef = 0;
  // Party is fixed here whatever the number of bequests, and HighKoef counts items rather than
  // receivers.
  Party = Participants.FindByID(kCharitiesPartyID);
  TFinItemList items;
  FindByEntryIDOwned(&items, {493}, PartyID, false);
  for (int i = 0; i < items.Count(); ++i) {
    TFinItem* fi = items.Get(i);
    // The amount is the pay of the item's end year; an item with no positive pay in that year is
    // not listed.
    const TPay* pay = fi->PayByYear(YearOf(fi->dtEnd()));
    if (pay && pay->Val() > 0) {
      Text += fi->Name() + "|" + FormatFloat(CurrencyMaskWhole, pay->Val()) + ";";
      ++HighKoef;
    }
  }
  return HighKoef > 0;
}

// True means the item belongs to the person in the last year, even if nobody receives it. On false
// the output arguments keep what the caller had in them.
bool TModelData::GetFinItemWill(std::int32_t PartyID, TFinItem* FinItem, std::string& Text, std::int32_t& HighKoef,
                                TParty*& Party, double& FinItemWillValue) {
  TParticipant* person = Participants.FindByID(PartyID);
  if (!person || !FinItem) return false;
  const std::int32_t D = person->LifeExpYear();
  auto* port = dynamic_cast<TPortfolio*>(FinItem);
  if (FinItem->dtEnd() != 0 && YearOf(FinItem->dtEnd()) < D) return false;
  // A portfolio also qualifies when it was owned in the year before the last one.
  if (!FinItem->OwnedByInYear(D, PartyID) && !(port && FinItem->OwnedByInYear(D - 1, PartyID))) return false;
  HighKoef = 0;
  Party = nullptr;
  Text = FinItem->Name() + ";";
  TFinItem* own = FinItem->Ownership;
  double value = FinItem->ValueInYear(D);
  if (port && port->TotalValue) value = port->TotalValue->ValueInYear(D);
  auto* owned = dynamic_cast<TOwned*>(FinItem);
  const bool jtwros = own && (owned || dynamic_cast<TPortfolioX*>(FinItem)) && own->GetIsJTWROS(D);
  // A joint item with a recorded joint pay uses that amount as it stands. Otherwise the whole
  // value is cut to the person's share, so 200000 at 50 gives 100000; without an ownership pay the
  // whole value remains.
  if (jtwros && owned && owned->JTWROS && owned->JTWROS->PayByYear(D)) {
    value = owned->JTWROS->PayByYear(D)->Val();
  } else if (own && own->PayByYear(D)) {
    value *= own->PayByYear(D)->ShareVal(person) / 100;
  }
  if (value > 0 && own && own->lBenefs) {
    for (const TBenef* b : *own->lBenefs) {
      if (b->Participant != person) continue;
      // Primary shares must be above 0 while contingent shares may be 0; zeroToo switches between
      // the two tests.
      auto over = [&](const TSharesList& shares, bool zeroToo) {
        for (int i = 0; i < shares.Count(); ++i) {
          const TPayer* s = shares.Get(i);
          auto* h = dynamic_cast<TParticipant*>(s->Party);
          if ((zeroToo ? s->Share >= 0 : s->Share > 0) && h && h->LifeExpYear() > D)
            AddReceiver(Text, HighKoef, Party, h, value * s->Share / 100);
        }
      };
      over(*b, false);
      if (HighKoef == 0 && b->Contingent && b->Contingent->Count() > 0) over(*b->Contingent, true);
    }
  }
  FinItemWillValue = value;
  return true;
}

void TModelData::GetWillList(std::vector<std::unique_ptr<TWillGraphNode>>& lst, std::int32_t PartyID,
                             const TEstateRec& erc) {
  lst.clear();
  std::vector<std::pair<std::string, std::unique_ptr<TWillGraphNode>>> keyed;
  auto summary = [&](std::int32_t id, bool ok, std::string& text, std::int32_t n, TParty* who) {
    if (!ok) return;
    auto node = std::make_unique<TWillGraphNode>();
    node->Text = text;
    node->ItemID = id;
    node->PartyID = PartyID;
    node->HeightKoef = n;
    node->Party = who;
    // Ids -1 to -4 give the keys "01" to "04". Item keys start with group 1, 2 or 3, so the
    // summaries sort ahead of them.
    keyed.emplace_back("0" + std::to_string(-id), std::move(node));
  };
  std::string text;
  std::int32_t n = 0;
  TParty* who = nullptr;
  // The call stands in its own statement because summary takes n and who by value; within one
  // argument list they could be read before the call had set them.
  bool ok = GetDlAllocation(PartyID, text, n, who);
  summary(-1, ok, text, n, who);
  ok = GetPrAllocation(PartyID, erc.valAvail, text, n, who);
  summary(-2, ok, text, n, who);
  ok = GetInsBenefits(PartyID, erc, text, n, who);
  summary(-3, ok, text, n, who);
  ok = GetBequests(PartyID, text, n, who);
  summary(-4, ok, text, n, who);

  TParticipant* person = Participants.FindByID(PartyID);
  const std::int32_t D = person ? person->LifeExpYear() : 0;
  std::function<void(TFinItem*)> walk = [&](TFinItem* fi) {
    // An excluded item hides its whole subtree, since the walk returns before reaching the
    // children.
    if (fi->isExclude()) return;
    double value = 0;
    std::string t;
    if (fi->IsWillAsset() && GetFinItemWill(PartyID, fi, t, n, who, value)) {
      auto node = std::make_unique<TWillGraphNode>();
      node->Text = t;
      node->Group = 1;
      if (fi->Ownership && fi->Ownership->GetIsJTWROS(D)) node->Group = 2;
      // Tested last, so a portfolio is in group 3 even when it is jointly owned.
      if (dynamic_cast<TPortfolio*>(fi)) node->Group = 3;
      node->ItemID = fi->ItemID();
      node->PartyID = PartyID;
      node->HeightKoef = n;
      node->Party = who;
      const TEntry* e = fi->oEntry;
      // The parts are joined without padding and compared as text, so among otherwise equal keys
      // item 10 comes before item 9.
      std::string key = std::to_string(node->Group) + std::to_string(e ? e->I_T : 0) +
                        std::to_string(e ? e->I_A : 0) + std::to_string(fi->ItemID());
      keyed.emplace_back(std::move(key), std::move(node));
    }
    for (int i = 0; i < fi->Children.Count(); ++i) walk(fi->Children.Get(i));
  };
  for (int i = 0; i < Count(); ++i) walk(Get(i));
  // The stable sort keeps nodes with equal keys in the order in which they were found.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [key, node] : keyed) lst.push_back(std::move(node));
}

// Builds a text such as "Name;Age 90 (2055)" for the last year; an unknown party leaves Text
// unchanged.
void TModelData::GetPartyWillText(std::int32_t PartyID, std::string& Text) {
  TParticipant* p = Participants.FindByID(PartyID);
  if (!p) return;
  const int year = p->LifeExpYear();
  Text = p->FirstName() + ";Age " + std::to_string(p->AgeInYear(year)) + " (" + std::to_string(year) + ")";
}

bool TModelData::SubjectToFamilyTaxCut(std::int32_t aYear) {
  // With the 64 bit set, a start year of 2030 rules out 2030 and later but not 2029; a start year
  // of 0 rules out every year.
  if (FPModelInfo && (FPModelInfo->TaxOpt & 64) &&
      (FPModelInfo->SplitPensionStartYear == 0 || FPModelInfo->SplitPensionStartYear <= aYear))
    return false;
  int partners = 0, children = 0;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    const std::uint8_t ts = p->TaxStatus(aYear);
    if (p->Status() == 1 && (ts == 1 || ts == 2)) ++partners;
    if (p->Status() == 2 && p->RelStatus() == 4 && ts == 5 && p->AgeInYear(aYear) <= 17) ++children;
  }
  // Exactly two partners are needed, and at least one child aged 17 or less in that year.
  return partners == 2 && children > 0;
}

// The credit is the tax both persons actually pay less the tax they would pay after moving income
// from the higher to the lower one.
double TModelData::CalcFamilyTaxCut(std::int32_t aYear, const TPersonValsRec* PVal1, const TPersonValsRec* PVal2) {
  if (!PVal1 || !PVal2 || !SubjectToFamilyTaxCut(aYear)) return 0;
  // Each person is floored at zero separately, so one person's surplus credits do not lower the
  // other's tax.
  const double actual = MaxZero(PVal1->FTax - PVal1->TC) + MaxZero(PVal2->FTax - PVal2->TC);
  // Half the difference moves, up to 50000. Incomes of 100000 and 40000 both become 70000; 200000
  // and 20000 become 150000 and 70000.
  const double transfer = std::min(0.5 * std::fabs(PVal1->P260 - PVal2->P260), 50000.0);
  const bool firstHigher = PVal1->P260 >= PVal2->P260;
  const double n1 = PVal1->P260 + (firstHigher ? -transfer : transfer);
  const double n2 = PVal2->P260 + (firstHigher ? transfer : -transfer);
  const std::int32_t from = CurYear + 1;
  const double caregiver = GrowByValueOverTime(from, aYear, &GovInflRate(), 2058, 0, 1);
  const double threshold = GrowByValueOverTime(from, aYear, &GovInflRate(), 11327, 0, 1);
  auto notional = [&](const TPersonValsRec* X, const TPersonValsRec* Y, double N) {
    const double B = GetBracketsByTaxCode(0).ApplyRates(N, aYear, &GovInflRate());
    double S;
    // With a spouse who is infirm or disabled, the other person's P303 is reduced by what is left
    // of the caregiver amount. Before indexing, NI 12385 is 1058 over the threshold, leaving 1000
    // of 2058, so a P303 of 11327 counts as 10327.
    if (X->Spouse && (X->Spouse->InFirm() || X->Spouse->Disabled()))
      S = MaxZero(Y->P303 - MaxZero(caregiver - MaxZero(Y->NI - threshold)));
    else
      S = std::min(X->P303, 11327.0);
    return MaxZero((S + X->STran) * 0.15 + B - X->TC);
  };
  const double credit = actual - (notional(PVal1, PVal2, n1) + notional(PVal2, PVal1, n2));
  // A negative result becomes 0 and the credit stops at 2000 for the two persons together.
  return std::clamp(credit, 0.0, 2000.0);
}

}  // namespace zq
