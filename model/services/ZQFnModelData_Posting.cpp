// Posting a financial item's yearly pays into the balance by the account expressions of its chart
// entry, taking them out again, and the settlors' share of a trust item's income and expenses.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnEntries.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/services/ZQFnPostingModes.h"
#include "model/ZQFnRecalcItems.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

bool IsExactly(const TFinItem* Item, icl::TItemClassId Id) { return Item->ItemClass() == ItemClassOf(Id); }
bool IsA(const TFinItem* Item, icl::TItemClassId Id) {
  const TItemClass c = ItemClassOf(Id);
  return c && Item->ItemClass() && Item->ItemClass()->InheritsFrom(c);
}

TFinItem* AncestorOf(TFinItem* Item, icl::TItemClassId Id, bool Descendants) {
  for (TFinItem* p = Item->Parent(); p; p = p->Parent())
    if (Descendants ? IsA(p, Id) : IsExactly(p, Id)) return p;
  return nullptr;
}

bool Holds(const TPersonItems& List, const TFinItem* Item) {
  for (int i = 0; i < List.Count(); ++i)
    if (List.Objects(i) == Item) return true;
  return false;
}

// The key of an item's lines in the person-item lists: its first owner's party ID ("0" when the
// item and its parents have no owners).
std::string PersonKey(const TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  if (!owners || owners->Count() == 0 || !owners->Get(0)->Party) return "0";
  return std::to_string(owners->Get(0)->Party->ID);
}

void AddOnce(TPersonItems& List, TFinItem* Item) {
  if (!Holds(List, Item)) List.AddObject(PersonKey(Item), Item);
}

// The balance list of the item's kind; the first kind that matches decides.
void RegisterInLists(TBalance& b, TFinItem* Item) {
  if (IsExactly(Item, icl::TPortfolio)) AddOnce(b.Portfolios, Item);
  else if (IsExactly(Item, icl::TEstate)) AddOnce(b.EstateWills, Item);
  else if (IsExactly(Item, icl::TCNIL)) AddOnce(b.CLGItems, Item);
  else if (IsA(Item, icl::TCorpValue)) AddOnce(b.CorpValues, Item);
  else if (IsA(Item, icl::TCorpShare)) {
    if (b.CorpShares.IndexOf(Item) < 0) b.CorpShares.Add(Item);
  } else if (IsA(Item, icl::TJVOwnership)) AddOnce(b.JVOwnerships, Item);
  else if (IsA(Item, icl::TCDiv)) {
    const int k = recalc::DivType(Item);
    if (k >= 0 && k < kDivTypeCount) AddOnce(b.CDivs[std::size_t(k)], Item);
  } else if (IsA(Item, icl::TCrdUse)) {
    const int k = recalc::CrdUseType(Item);
    if (k >= 0 && k < kCrdUseTypeCount) AddOnce(b.CrdUses[std::size_t(k)], Item);
  } else if (IsA(Item, icl::TRDSP)) {
    if (b.RDSPs.IndexOf(Item) < 0) b.RDSPs.Add(Item);
  }
}

void RemoveFrom(TPersonItems& List, const TFinItem* Item) {
  TPersonItems kept(List.md);
  for (int i = 0; i < List.Count(); ++i)
    if (List.Objects(i) != Item) kept.AddObject(List.Strings(i), List.Objects(i));
  if (kept.Count() != List.Count()) List = std::move(kept);
}

void UnregisterFromLists(TBalance& b, TFinItem* Item) {
  const std::int32_t e = Item->Entry() ? Item->Entry()->EntryID : 0;
  if (e == 948) RemoveFrom(b.Portfolios, Item);
  else if (e == -2483) RemoveFrom(b.EstateWills, Item);
  else if (e == 859) RemoveFrom(b.CLGItems, Item);
  if (IsA(Item, icl::TCorpValue)) RemoveFrom(b.CorpValues, Item);
  else if (IsA(Item, icl::TCorpShare)) {
    const int i = b.CorpShares.IndexOf(Item);
    if (i >= 0) b.CorpShares.Delete(i);
  } else if (IsA(Item, icl::TJVOwnership)) RemoveFrom(b.JVOwnerships, Item);
  else if (IsA(Item, icl::TCDiv)) {
    const int k = recalc::DivType(Item);
    if (k >= 0 && k < kDivTypeCount) RemoveFrom(b.CDivs[std::size_t(k)], Item);
  } else if (IsA(Item, icl::TCrdUse)) {
    const int k = recalc::CrdUseType(Item);
    if (k >= 0 && k < kCrdUseTypeCount) RemoveFrom(b.CrdUses[std::size_t(k)], Item);
  }
}

}  // namespace

std::int32_t JointPostingPerson(const TSharesList& Owners) {
  for (int i = 0; i < Owners.Count(); ++i) {
    const TPayer* o = Owners.Get(i);
    const long f = std::lround(o->Share);
    if (f & kOwnerFlagJoint) return -1;
    if (f & kOwnerFlagOwner) return o->Party ? o->Party->ID : 0;
  }
  return 0;
}

TPostMode PostingModeOf(const std::string& Accounts, std::int32_t EntryID) {
  if (!Accounts.empty() && Accounts[0] == '^') return TPostMode::JointOnly;
  // A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  const std::size_t at = Accounts.find("^" + std::to_string(EntryID), 1);
#pragma GCC diagnostic pop
  return at != std::string::npos ? TPostMode::Both : TPostMode::Individual;
}

namespace {

// A decoded expression with what the pays' loop needs of it.
struct TExpr {
  TItemAccRec Rec;
  bool HasCGR = false;
  bool SkipBeforeNow = false;  // accounts beginning with "-", a digit, "A", "F", "L", "I" or "E"
  TBalance::TPostTargets Targets;  // Rec.AccID's accounts, found at the item's first posting
};

// The item whose ID and settings decode an expression: the nearest business ancestor for "Bn",
// the nearest investment-account ancestor for "Pn", else (and when there is none) the item.
TFinItem* DecodingItem(TFinItem* Item, const std::string& Expr) {
  if (Expr.find("Bn") != std::string::npos) {
    if (TFinItem* b = AncestorOf(Item, icl::TBusiness, false)) return b;
  } else if (Expr.find("Pn") != std::string::npos) {
    if (TFinItem* p = AncestorOf(Item, icl::TPortfolio, true)) return p;
  }
  return Item;
}

// What an expression decodes to, kept for the expressions whose decoding reads nothing of the
// item: none that names the item's "TaxProc" setting or an account of the item's own (the item's
// ID after an "n" of the account). Such an expression's decoding reads its text, the chart's
// product and the capital gains rate alone, and those are the key. A base balance decodes every
// item's expressions again, and most items share their texts with many others.
class TDecodedExprs {
public:
  static bool Keeps(const std::string& Expr) {
    return Expr.find("TaxProc") == std::string::npos && TEntries::ExtractAccount(Expr).find('n') == std::string::npos;
  }
  const TItemAccRec* Find(const std::string& Expr, TProduct Product, double Rate) {
    Key(Expr, Product, Rate);
    const auto it = fKept.find(fKey);
    return it == fKept.end() ? nullptr : &it->second;
  }
  // After a Find of the same expression, product and rate that found nothing.
  void Keep(const TItemAccRec& Rec) {
    if (fKept.size() >= kMostKept) fKept.clear();
    fKept.emplace(fKey, Rec);
  }

private:
  static constexpr std::size_t kMostKept = 4096;
  void Key(const std::string& Expr, TProduct Product, double Rate) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &Rate, sizeof bits);
    fKey.assign(Expr);
    fKey.push_back('\0');
    fKey.push_back(static_cast<char>(Product));
    fKey.append(reinterpret_cast<const char*>(&bits), sizeof bits);
  }
  std::string fKey;
  std::unordered_map<std::string, TItemAccRec> fKept;
};

std::vector<TExpr> DecodeExpressions(TModelData& md, TFinItem* Item, TAccount* EntryAcc,
                                     bool CreateTmp) {
  thread_local TDecodedExprs decoded;
  std::vector<TExpr> out;
  TEntries* chart = md.Entries() ? md.Entries() : CurEntries;
  if (!chart) return out;
  const double cgr = md.GetCGRATE(CurYear);
  const std::string& list = Item->Accounts();
  std::size_t from = 0;
  while (from <= list.size()) {
    std::size_t comma = list.find(',', from);
    if (comma == std::string::npos) comma = list.size();
    const std::string expr = list.substr(from, comma - from);
    from = comma + 1;
    if (expr.empty()) continue;
    TFinItem* d = nullptr;
    TExpr e;
    const bool keeps = TDecodedExprs::Keeps(expr);
    if (const TItemAccRec* kept = keeps ? decoded.Find(expr, chart->Product(), cgr) : nullptr) {
      e.Rec = *kept;
    } else {
      d = DecodingItem(Item, expr);
      e.Rec = chart->DecodeItemAcc(expr, d->ItemID(), d->SpecProps(), cgr);
      if (keeps) decoded.Keep(e.Rec);
    }
    e.HasCGR = e.Rec.ItemAcc.find("CGR", 1) != std::string::npos;
    const char c = e.Rec.AccID.empty() ? ' ' : e.Rec.AccID[0];
    e.SkipBeforeNow = c == '-' || (c >= '0' && c <= '9') || c == 'A' || c == 'F' || c == 'L' ||
                      c == 'I' || c == 'E';
    // An account of the item's own (its ID after the "n"): made once in the chart and listed once
    // among the entry account's expressions, however often the item is posted.
    if (CreateTmp && e.Rec.AccID.find('n') != std::string::npos) {
      if (!d) d = DecodingItem(Item, expr);
      if (!chart->lAcc.Find(e.Rec.AccID)) chart->lAcc.CreateTmpAccount(e.Rec.AccID, d->Name());
      if (EntryAcc && !TEntries::AccountIn(e.Rec.AccID, EntryAcc->Accounts))
        EntryAcc->Accounts += "," + e.Rec.ItemAcc;
    }
    out.push_back(std::move(e));
  }
  return out;
}

// Sets an entry's and an item's proration modes for a scope.
class TModeGuard {
public:
  TModeGuard(TFinItem* Item, TFPay EntryMode, TFPay ItemMode, bool SetItem)
      : fItem(Item), fOldEntry(Item->Entry()->FPay), fOldItem(Item->FPay), fSetItem(SetItem) {
    Item->Entry()->FPay = EntryMode;
    if (SetItem) Item->FPay = ItemMode;
  }
  ~TModeGuard() {
    fItem->Entry()->FPay = fOldEntry;
    if (fSetItem) fItem->FPay = fOldItem;
  }
  TModeGuard(const TModeGuard&) = delete;
  TModeGuard& operator=(const TModeGuard&) = delete;

private:
  TFinItem* fItem;
  TFPay fOldEntry, fOldItem;
  bool fSetItem;
};

// A pay's value of the whole year, read with the entry's mode FP_END.
double FullYearValue(TFinItem* Item, TPay* Pay, bool ItemModeEntry) {
  if (Pay->ValRatedHandler()) return Pay->FullVal();
  TModeGuard g(Item, FP_END, FP_ENTRY, ItemModeEntry);
  return Pay->Val();
}

// The value of the expression for a pay of value Val through the pay's value from now with its
// nominal value replaced for a moment.
double PropValue(TPay* Pay, const TItemAccRec& Rec, double Val) {
  const double nom = Pay->NomVal();
  Pay->SetNomVal(TEntries::ApplyAccKoefs(Rec, Val, Pay->Props()));
  const double v = Pay->ValTd();
  Pay->SetNomVal(nom);
  return v;
}

// What an expression of the item's accounts posts for a payer's share of a pay: the share itself,
// or, for a modified or full-year expression, the pay's property, full-year or adjusted value
// taken by the payer's share. Full and HaveFull keep the pay's full-year value once worked out.
double ExprValue(const TItemAccRec& r, TFinItem* FinItem, TPay* pay, double val, double shareVal,
                 double payerShare, bool fullCase, double& full, bool& haveFull) {
  if (!r.ValModified && !fullCase) return shareVal;
  double value;
  if (r.PropNum >= 1) {
    value = PropValue(pay, r, val);
  } else if (fullCase) {
    if (!haveFull) {
      full = FullYearValue(FinItem, pay, true);
      haveFull = true;
    }
    value = r.ValModified ? TEntries::ApplyAccKoefs(r, full, pay->Props()) : full;
  } else {
    value = TEntries::ApplyAccKoefs(r, val, pay->Props());
  }
  return r.IgnorePayer ? value : value * payerShare / 100;
}

// The fiscal year of the participant's year Y ends before the item's fiscal year end.
bool EndsBefore(const TParticipant* P, std::int32_t Y, int ItemM, int ItemD) {
  const int m = P->FinYearEndMonth(Y), d = P->FinYearEndDay(Y);
  return m < ItemM || (m == ItemM && d < ItemD);
}

struct TItemYears {
  std::int32_t FinYearNow = 0;
  int EndM = 12, EndD = 31;
};

TItemYears ItemYears(TFinItem* Item) {
  TItemYears r;
  r.FinYearNow = YearOf(Item->ToFinDate(CurDate));
  int y = 0;
  DecodeDate(Item->dtfYearEnd, y, r.EndM, r.EndD);
  return r;
}

// The child records the asset's sale: its proceeds, its realised gain or its gain on donation.
bool IsSaleOrGainChild(const TAsset* Asset, const TFinItem* Child) {
  return Asset && Child && (Child == Asset->Sell || Child == Asset->CG || Child == Asset->DonCG);
}

// The current and next parts of a value posted by a trust during the taxable-year pass.
void TrustTaxableSplit(TFinItem* Item, TTrust* Trust, const TItemAccRec& Rec, std::int32_t Y,
                       double v, double& cur, double& next) {
  TFinItem* parent = Item->Parent();
  TFinItem* asset = AncestorOf(Item, icl::TAsset, true);
  const TFPay mode = Item->Entry() ? Item->Entry()->FPay : FP_ALL;
  // Only whether the account's tax year follows the date matters here.
  bool byDate = false;
  TEntries::GQTaxableAccount(Rec.AccID, byDate);
  cur = next = 0;
  auto byTaxYear = [&](std::int32_t taxYear) {
    if (taxYear == Y) cur = v;
    else if (taxYear == Y + 1) next = v;
  };
  if (parent && IsA(parent, icl::TPortfolioX)) {
    cur = v;
  } else if (byDate || (asset && asset == parent && IsSaleOrGainChild(ItemAs<TAsset>(asset), Item))) {
    byTaxYear(parent ? parent->GQTaxYearForBasedOnEndDateEntry(Y, Trust) : Y);
  } else if (asset && asset == parent && recalc::BuySell(asset) == Item) {
    byTaxYear(parent->GQTaxYearForBasedOnStartDateEntry(Y, Trust));
  } else if (Rec.AccID == "BUS_NET_INC" ||
             (mode != FP_DIV && Item->SpecProps().Values("PartlyTaxYear") != "1" &&
              Item->SpecProps().Values("PartlyValue") != "1")) {
    cur = Y == CurYear ? v : 0;
    next = v;
  } else if (YearOf(Trust->fBirthday) == Y) {
    next = v;
  } else if (Trust->IsGraduatedRateEstateRuleDate(EncodeDate(Y, 12, 31))) {
    const int s = MonthOf(Trust->fBirthday);
    cur = (s - 1) * v / 12;
    next = (13 - s) * v / 12;
    if (Y == CurYear && Trust->GetTaxableCurrentYear() >= Y) {
      if (Rec.FullYear) {
        cur = v;
      } else if (mode == FP_DIV || Item->SpecProps().Values("PartlyValue") == "1") {
        const int c = CurMonth;
        cur = s > c ? (s - c) * v / (13 - c) : 0;
        next = v - cur;
      }
    }
  }
  if (CurYear > Y) cur = next = 0;
  if (Trust->GetTaxableCurrentYear() > Y) cur = 0;
}

// The settlors of the asset an item hangs under, when its trust payer allocates its income to
// the settlor; nil otherwise.
const TSharesList* SettlorsOf(TFinItem* Item, TParty* Payer) {
  auto* trust = dynamic_cast<TTrust*>(Payer);
  if (!trust || !trust->IncomeAllocatedToSettlor()) return nullptr;
  TFinItem* parent = Item->Parent();
  if (!parent || !IsA(parent, icl::TAsset)) return nullptr;
  return recalc::TransferredFrom(parent);
}

void PostToSettlors(TBalance& b, const TSharesList& Settlors, const std::string& AccID,
                    std::int32_t Year, double Value) {
  for (int i = 0; i < Settlors.Count(); ++i) {
    const TPayer* s = Settlors.Get(i);
    const auto* p = dynamic_cast<const TParticipant*>(s->Party);
    if (!p || p->LifeExpYear() < Year) continue;
    b.SummOrAdd(AccID, Year, p->ID, Value * s->Share / 100);
  }
}

}  // namespace

void TModelData::AddToBalance(TFinItem* FinItem, std::int32_t LastYear, bool AllCurrentYear) {
  if (!FinItem || !Balance || FinItem->isExclude()) return;
  TBalance& b = *Balance;
  const bool personal = IsPersonal();
  const TItemYears iy = ItemYears(FinItem);
  const std::int32_t firstYear = personal ? iy.FinYearNow : 1999;
  RegisterInLists(b, FinItem);

  const TSharesList* owners = TFinItem::FindItemOwners(FinItem);
  TEntry* entry = FinItem->Entry();
  if (FinItem->AddToBalance() && !FinItem->Accounts().empty() && FinItem->Pays() && owners && entry) {
    const std::int32_t joint = JointPostingPerson(*owners);
    const std::string entryName = std::to_string(entry->EntryID);
    TAccount* entryAcc = b.Find(entryName);
    if (entryAcc) {
      // A text the entry account's list begins with, up to a comma or the end, is listed whole
      // already: merging it would add nothing. The items of an entry mostly share their text.
      const std::string& text = FinItem->Accounts();
      const std::string& listed = entryAcc->Accounts;
      const bool held = listed.compare(0, text.size(), text) == 0 &&
                        (listed.size() == text.size() || listed[text.size()] == ',');
      if (!held) entryAcc->AddAccounts(text);
    } else {
      entryAcc = b.Add(entryName, FinItem->Accounts());
    }
    const TPostMode mode = PostingModeOf(FinItem->Accounts(), entry->EntryID);
    std::vector<TExpr> exprs = DecodeExpressions(*this, FinItem, entryAcc, true);
    const TFPay entryMode = entry->FPay;
    const bool fullYearEntry = entryMode == FP_DIV || entryMode == FP_NULSTART;
    const bool trustPass = FProduct == PROD_GQ && CalcByTaxableYears;
    std::int32_t cgrYear = -100000;

    // The payers' parties met so far, each with what it is as a participant: an item's pays name
    // the same one or two parties year after year, and the cast is looked up once for each.
    struct TSeenParty {
      const TParty* Party;
      TParticipant* Part;
    };
    TSeenParty seen[4];
    int seenCount = 0;
    auto participantOf = [&](TParty* Party) {
      for (int i = 0; i < seenCount; ++i)
        if (seen[i].Party == Party) return seen[i].Part;
      auto* part = dynamic_cast<TParticipant*>(Party);
      if (seenCount < 4) seen[seenCount++] = {Party, part};
      return part;
    };

    const TPaysList& pays = *FinItem->Pays();
    const auto paysEnd = pays.end();
    for (auto at = pays.begin(); at != paysEnd; ++at) {
      TPay* pay = *at;
      // A plan's pays and payers lie far apart in memory: the next pays and payers are fetched
      // while this one posts.
      if (paysEnd - at > 2) __builtin_prefetch(at[2]);
      if (paysEnd - at > 1)
        for (int k = 0; k < at[1]->Count(); ++k) __builtin_prefetch(at[1]->Get(k));
      const std::int32_t year = pay->Year();
      if (LastYear != -1 && year > LastYear) break;
      if (year != cgrYear) {
        cgrYear = year;
        double rate = -1;
        for (TExpr& e : exprs)
          if (e.HasCGR) {
            if (rate < 0) rate = GetCGRATE(year);
            TEntries::DecodeAccCGRateKoef(e.Rec, rate);
          }
      }
      if (year < firstYear || !pay->Enabled()) continue;
      TAccountDate* ad = entryAcc->FindOrAdd(year);
      const bool handler = static_cast<bool>(pay->ValRatedHandler());
      const double val = pay->Val();
      double base = val;
      bool haveFull = false;
      double full = 0;
      if (AllCurrentYear && entryMode == FP_DIV && !handler) {
        TModeGuard g(FinItem, entryMode, FP_END, true);
        base = pay->Val();
        full = base;
        haveFull = true;
      } else if (handler) {
        full = pay->FullVal();
        haveFull = true;
      }

      for (int k = 0; k < pay->Count(); ++k) {
        const TPayer* payer = pay->Get(k);
        TParticipant* part = participantOf(payer->Party);
        std::int32_t postYear = year;
        if (part && mode != TPostMode::JointOnly && EndsBefore(part, year, iy.EndM, iy.EndD)) ++postYear;
        const double shareVal = base * payer->Share / 100;
        bool posted = false;
        std::int32_t person = 0;
        if (mode != TPostMode::Individual) {
          ad->SumVal(joint, shareVal);
          ad->AddFinItem(joint, shareVal, FinItem->ItemID(), true, joint);
          posted = true;
          person = joint;
        }
        if (mode != TPostMode::JointOnly && part && part->LifeExpYear() >= postYear) {
          TAccountDate* pd = postYear == year ? ad : entryAcc->FindOrAdd(postYear);
          pd->SumVal(part->ID, shareVal);
          pd->AddFinItem(part->ID, shareVal, FinItem->ItemID(), true, joint);
          posted = true;
          person = part->ID;
        }
        if (!posted) continue;

        for (TExpr& e : exprs) {
          const TItemAccRec& r = e.Rec;
          if (r.AccID.empty()) continue;
          if (postYear < iy.FinYearNow && e.SkipBeforeNow) continue;
          const bool fullCase = fullYearEntry && r.FullYear && !AllCurrentYear;
          const double value = ExprValue(r, FinItem, pay, val, shareVal, payer->Share, fullCase, full, haveFull);
          auto* trust = trustPass && value != 0 ? dynamic_cast<TTrust*>(payer->Party) : nullptr;
          if (trust) {
            double cur = 0, next = 0;
            TrustTaxableSplit(FinItem, trust, r, postYear, value, cur, next);
            const TSharesList* settlors = r.UseSettlor ? SettlorsOf(FinItem, payer->Party) : nullptr;
            if (settlors) {
              if (cur != 0) PostToSettlors(b, *settlors, r.AccID, postYear, cur);
              if (next != 0) PostToSettlors(b, *settlors, r.AccID, postYear + 1, next);
            } else {
              if (cur != 0) b.SummOrAdd(r.AccID, postYear, person, cur);
              if (next != 0) b.SummOrAdd(r.AccID, postYear + 1, person, next);
            }
            AddToSettlorsIncomeExpenses(r.AccID, postYear, payer->Party, FinItem, cur, next);
            continue;
          }
          const TSharesList* settlors =
              FProduct == PROD_GQ && r.UseSettlor ? SettlorsOf(FinItem, payer->Party) : nullptr;
          if (r.UseOwner) b.SummOrAdd(e.Targets, r.AccID, year, joint, value);
          else if (settlors) PostToSettlors(b, *settlors, r.AccID, postYear, value);
          else b.SummOrAdd(e.Targets, r.AccID, postYear, person, value);
          if (FProduct == PROD_GQ)
            AddToSettlorsIncomeExpenses(r.AccID, postYear, payer->Party, FinItem, value, 0);
        }
      }
    }
  }
  for (TFinItem* child : FinItem->Children) AddToBalance(child, LastYear, AllCurrentYear);
}

void TModelData::DelFromBalance(TFinItem* FinItem, std::int32_t LastYear, bool AllCurrentYear) {
  if (!FinItem || !Balance) return;
  TBalance& b = *Balance;
  const TItemYears iy = ItemYears(FinItem);
  // The first year of the removal: the posting's own first year, so that what the same LastYear
  // and AllCurrentYear posted is what comes out again.
  const std::int32_t firstYear = IsPersonal() ? iy.FinYearNow : 1999;
  UnregisterFromLists(b, FinItem);

  const TSharesList* owners = TFinItem::FindItemOwners(FinItem);
  TEntry* entry = FinItem->Entry();
  TAccount* entryAcc = entry ? b.Find(std::to_string(entry->EntryID)) : nullptr;
  if (!FinItem->isExclude() && FinItem->AddToBalance() && !FinItem->Accounts().empty() && FinItem->Pays() && owners &&
      entryAcc) {
    const std::int32_t joint = JointPostingPerson(*owners);
    const TPostMode mode = PostingModeOf(FinItem->Accounts(), entry->EntryID);
    std::vector<TExpr> exprs = DecodeExpressions(*this, FinItem, nullptr, false);
    const TFPay entryMode = entry->FPay;
    const bool fullYearEntry = entryMode == FP_DIV || entryMode == FP_NULSTART;
    std::int32_t cgrYear = -100000;

    for (TPay* pay : *FinItem->Pays()) {
      const std::int32_t year = pay->Year();
      if (LastYear != -1 && year > LastYear) break;
      if (year != cgrYear) {
        cgrYear = year;
        for (TExpr& e : exprs)
          if (e.HasCGR) TEntries::DecodeAccCGRateKoef(e.Rec, GetCGRATE(year));
      }
      if (year < firstYear || !pay->Enabled()) continue;
      TAccountDate* ad = entryAcc->Find(year);
      if (!ad) continue;
      const bool handler = static_cast<bool>(pay->ValRatedHandler());
      const double val = pay->Val();
      double base = val;
      bool haveFull = false;
      double full = 0;
      if (AllCurrentYear && entryMode == FP_DIV && !handler) {
        TModeGuard g(FinItem, entryMode, FP_END, true);
        base = pay->Val();
        full = base;
        haveFull = true;
      } else if (handler) {
        full = pay->FullVal();
        haveFull = true;
      }
      for (int k = 0; k < pay->Count(); ++k) {
        const TPayer* payer = pay->Get(k);
        auto* part = dynamic_cast<TParticipant*>(payer->Party);
        std::int32_t postYear = year;
        if (part && mode != TPostMode::JointOnly && EndsBefore(part, year, iy.EndM, iy.EndD)) ++postYear;
        const double shareVal = -base * payer->Share / 100;
        auto takeOut = [&](TAccountDate* d, std::int32_t person) {
          d->SumVal(person, shareVal);
          for (std::size_t i = 0; i < d->FinItemVals.size(); ++i) {
            const TFinItemVal& fv = *d->FinItemVals[i];
            if (fv.FinItemID != FinItem->ItemID() || fv.PeopleID != person) continue;
            // What is left of the item's value after the removal stays recorded.
            const double left = fv.fVal + shareVal;
            if (std::fabs(left) < 1e-9) d->EraseFinItemVal(int(i));
            else d->SetFinItemValAt(int(i), left);
            break;
          }
        };
        bool posted = false;
        std::int32_t person = 0;
        if (mode != TPostMode::Individual) {
          takeOut(ad, joint);
          posted = true;
          person = joint;
        }
        if (mode != TPostMode::JointOnly && part && part->LifeExpYear() >= postYear) {
          takeOut(postYear == year ? ad : entryAcc->FindOrAdd(postYear), part->ID);
          posted = true;
          person = part->ID;
        }
        if (!posted) continue;
        for (TExpr& e : exprs) {
          const TItemAccRec& r = e.Rec;
          if (r.AccID.empty()) continue;
          if (postYear < iy.FinYearNow && e.SkipBeforeNow) continue;
          const bool fullCase = fullYearEntry && r.FullYear && !AllCurrentYear;
          double value = ExprValue(r, FinItem, pay, val, shareVal, payer->Share, fullCase, full, haveFull);
          if (r.ValModified || fullCase) value = -value;
          const TSharesList* settlors =
              FProduct == PROD_GQ && r.UseSettlor ? SettlorsOf(FinItem, payer->Party) : nullptr;
          if (r.UseOwner) b.SummOrAdd(r.AccID, year, joint, value);
          else if (settlors) PostToSettlors(b, *settlors, r.AccID, postYear, value);
          else b.SummOrAdd(r.AccID, postYear, person, value);
          if (FProduct == PROD_GQ)
            AddToSettlorsIncomeExpenses(r.AccID, postYear, payer->Party, FinItem, value, 0);
        }
      }
    }
  }
  for (TFinItem* child : FinItem->Children) DelFromBalance(child, LastYear, AllCurrentYear);
}

void TModelData::AddToSettlorsIncomeExpenses(const std::string& sAccID, std::int32_t Year,
                                             TParty* Party, TFinItem* FinItem,
                                             double CurrentYearVal, double NextYearVal) {
  if (FProduct != PROD_GQ || !Balance || !FinItem) return;
  auto* trust = dynamic_cast<TTrust*>(Party);
  if (!trust || !trust->IncomeAllocatedToSettlor()) return;
  TFinItem* parent = FinItem->Parent();
  if (!parent || !IsA(parent, icl::TAsset)) return;
  std::string acc;
  if (sAccID == "E1" || sAccID == "E") acc = "SETTLOREXPENSES_" + std::to_string(trust->ID);
  else if (sAccID == "I1" || sAccID == "I") acc = "SETTLORINCOME_" + std::to_string(trust->ID);
  else return;
  const TSharesList* settlors = recalc::TransferredFrom(parent);
  if (!settlors) return;
  for (int i = 0; i < settlors->Count(); ++i) {
    const TPayer* s = settlors->Get(i);
    const auto* p = dynamic_cast<const TParticipant*>(s->Party);
    if (!p || p->LifeExpYear() < Year) continue;
    if (CurrentYearVal != 0) Balance->SummOrAdd(acc, Year, p->ID, CurrentYearVal * s->Share / 100);
    if (NextYearVal != 0) Balance->SummOrAdd(acc, Year + 1, p->ID, NextYearVal * s->Share / 100);
  }
}

}  // namespace zq
