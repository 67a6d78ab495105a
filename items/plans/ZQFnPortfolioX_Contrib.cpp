// The full account's automatic contributions from the owners' primary bank accounts, the
// insurance investment into a year's transfer in, clearing them, and the withdrawal options: the
// withdrawal of the returns or the share-donation item that takes the account's withdrawals.
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

constexpr std::uint8_t kCtFreqYearly = 0;

// The primary bank account's item ID of the party as text; "0" when it has none.
std::string CtBankID(TModelData* md, TParticipant* Party) {
  // Without a model, a party or a primary account the ID falls back to 0, so the text built from
  // it is "0,948" and no caller has to handle a missing bank.
  TFinItem* b = md && Party ? md->FindPrimaryAccount(Party) : nullptr;
  return std::to_string(b ? b->ItemID() : 0);
}

bool CtWDFlag(const TStringList& s, const char* Key) { return s.Values(Key) == "1"; }

}  // namespace

// The amount goes through the fee adjustment and the year checks, then loses the party's share of
// the year's automatic withdrawal: 1000 against a withdrawal of 600 shared 50% leaves 700. A call
// that stops at one of the early returns gives 0 and skips the projection, but the yearly
// frequency, the month and "AUTOC" have been written by then.
double TPortfolioX::SetAutoContrib(double Value, double ACBValue, std::int32_t Year, TParticipant* Party,
                                   bool LimitPays, bool NeedApplyRate, bool SetVal) {
  // 1.
  if (auto* t = TransInItem()) {
    t->Freq = kCtFreqYearly;
    t->Month = 12;
  }
  double feesAdded = 0;
  if (Value > 0) Value = AdjustValueToManagementFee(Year, feesAdded, Value);
  // Set ahead of the early returns; ClearAutoContrib and ClearAutoContribForYear read this flag to
  // decide whether there is anything to clear.
  lSpecProps->SetValue("AUTOC", "1");
  // 2.
  if (IsTransferedFromTrust && Year < TransferedFromTrustYear()) return 0;
  // A liquidation year already past does not block contributions. With the current date in 2025,
  // liquidation in 2030 still accepts 2029 and refuses 2030, while a liquidation year of 2020 or
  // -1 refuses nothing.
  if (LiquidateInYear >= 0 && LiquidateInYear >= YearOf(CurDate) && Year >= LiquidateInYear) return 0;
  // 3. A party does not contribute what it withdraws automatically in the same year.
  if (const TPay* w = WithdrawAutoWD ? WithdrawAutoWD->PayByYear(Year) : nullptr)
    Value = std::max(0.0, Value - w->Val() * (Party ? w->ShareVal(Party) : 0) / 100);
  // 4.
  if (!(Value > 0 || LimitPays) || !TransIn || !Party) return 0;
  TPay* Q = TransIn->PayByYear(Year);
  const std::string bank = CtBankID(md, Party);
  if (!Q) {
    // Limiting only cuts an existing contribution, so a year without a pay stays without one.
    if (LimitPays) return 0;
    auto p = std::make_unique<TPay>(Year);
    p->AddShare(Party, 100)->Props = bank + ",948";
    p->SetProps(bank + ",948;");
    Q = p.get();
    TransIn->AddPay(std::move(p));
  }
  double result = 0;
  if (LimitPays) {
    for (int i = Q->Count() - 1; i >= 0; --i) {
      TPayer* payer = Q->Get(i);
      if (payer->Party != Party || !IsAutoContribPayer(*payer)) continue;
      // Share is a percentage of the pay: 40% of 10000 is 4000, which a limit of 3000 cuts to
      // 3000. An amount already within the limit is left alone.
      if (payer->Share * Q->NomVal() / 100 > Value) {
        Q->SetAbsNomVal(Party, Value);
        result = Q->ShareVal(Party) * Q->NomVal() / 100;
      }
      break;
    }
  } else {
    // SetVal replaces the year's amount and cost base, otherwise both accumulate: cost bases of
    // 1000 and then 500 leave 500 with SetVal and 1500 without.
    if (SetVal) {
      Q->SetNomVal(Value);
      TransInACB->PutVal(Year, ACBValue);
    } else {
      Q->AddAbsNomVal(Party, Value);
      TransInACB->PutVal(Year, TransInACB->GetVal(Year) + ACBValue);
    }
    // The payer's text is what marks it as an automatic contribution; the limiting branch above
    // skips payers that IsAutoContribPayer does not recognise.
    if (TPayer* payer = Q->Find(Party)) payer->Props = bank + ",948";
    Q->SetProps(bank + ",948;");
    Q->SetNode(true);
    result = Value;
  }
  result += feesAdded;
  // A caller setting several years or parties can pass false and project once at the end.
  if (NeedApplyRate) ApplyRate();
  return result;
}

// Builds the year's transfer in afresh from InitPay plus Val and swaps it for whatever pay the
// year held. It does not project the account, which is left to the caller.
void TPortfolioX::SetTransInInsuranceInvest(std::int32_t Year, TParticipant* Party, double Val, const TPay* InitPay) {
  if (!TransIn || !Party) return;
  std::unique_ptr<TPay> pay;
  if (InitPay) {
    pay = InitPay->Clone();
    pay->SetYear(Year);
    const double total = InitPay->NomVal() + Val;
    // The old shares shrink to make room for the new amount. InitPay of 6000 split 50/50 plus 2000
    // gives a total of 8000, the old payers at 37.5% each and the added one at 25%. A zero total
    // would divide by zero, so the shares then stay as cloned.
    if (total != 0)
      for (int i = 0; i < pay->Count(); ++i) pay->Get(i)->Share = InitPay->NomVal() * pay->Get(i)->Share / total;
    pay->SetNomVal(total);
  } else {
    pay = std::make_unique<TPay>(Year);
    pay->SetNomVal(Val);
  }
  const double nom = pay->NomVal();
  const std::string bank = CtBankID(md, Party);
  // A second payer entry of the same party keeps both amounts: the list appends.
  TPayer* added = pay->AddShare(Party, nom != 0 ? Val * 100 / nom : 0);
  added->Props = bank + ",948";
  pay->SetProps((InitPay ? InitPay->Props() : std::string()) + ";" + bank + ",948;");
  pay->SetNode(true);
  // Removal waits until InitPay has been read for the last time, so InitPay may be the very pay
  // being replaced.
  TransIn->DeletePayByYear(Year);
  TransIn->AddPay(std::move(pay));
}

void TPortfolioX::ClearAutoContrib() {
  const bool checked = ContribChecked(GetPartyId());
  if (checked || lSpecProps->Values("AUTOC") == "1") {
    // Every pay of the transfer in goes, whatever its payers, and the projection then runs without
    // them.
    if (TransIn) TransIn->ClearPays();
    TransInACB->Clear();
    ApplyRate();
  }
  if (!TransIn) return;
  if (checked) {
    // The automatic transfers are cash the participant puts into the account: they count in the
    // year's non-registered portion ("NR_PT"), which the projection takes out of the cash and a
    // later pass of the same year no longer offers, and apart as its automatic part.
    TransIn->SetAccounts("NR_PT,NR_PTAUTO");
  } else {
    lSpecProps->SetValue("AUTOC", "");
    TransIn->SetAccounts("");
  }
}

// Unlike ClearAutoContrib, this keeps the year's pay with a zero amount and leaves the "AUTOC"
// flag on. The year's cost base is reset in any case, but the account is projected again only when
// an amount was really removed.
void TPortfolioX::ClearAutoContribForYear(std::int32_t aYear) {
  if (!ContribChecked(GetPartyId()) && lSpecProps->Values("AUTOC") != "1") return;
  TPay* p = TransIn ? TransIn->PayByYear(aYear) : nullptr;
  const bool changed = p && p->NomVal() > 0;
  if (changed) p->SetNomVal(0);
  TransInACB->PutVal(aYear, 0);
  if (changed) ApplyRate();
}

// The account's withdrawals follow either its returns or one linked item, never both: any return
// flag wins and the item IDs are then ignored. The old link is looked up first because step 4
// wipes the keys it is read from.
void TPortfolioX::SetWDProps(bool WdRetIntDiv, bool WdRetCG, bool WdRetROC, bool WdRetAn, std::int32_t WdYear,
                             std::int32_t WdEID, std::int32_t WdIID, bool isTE, bool WdRetCGTaxable) {
  TStringList& s = *lSpecProps;
  auto entryOk = [](TFinItem* fi, std::int32_t eid) { return fi && fi->Entry() && fi->Entry()->EntryID == eid; };
  // 1.
  TFinItem* oldItem = nullptr;
  // The stored IDs count as a link only while no return flag is on, and only if the item found
  // still belongs to the stored entry.
  if (!CtWDFlag(s, "WDRETIntDiv") && !CtWDFlag(s, "WDRETCG") && !CtWDFlag(s, "WDRETAN") && !CtWDFlag(s, "WDRETROC") && md) {
    oldItem = md->FindByID(StrToIntDef(s.Values("WDIID"), 0), true);
    if (!entryOk(oldItem, StrToIntDef(s.Values("WDEID"), 0))) oldItem = nullptr;
  }
  // 2.
  const bool anyReturn = WdRetIntDiv || WdRetCG || WdRetROC || WdRetAn;
  TFinItem* newItem = nullptr;
  if (!anyReturn && WdEID != 0 && WdIID != 0 && md) {
    newItem = md->FindByID(WdIID, true);
    if (!entryOk(newItem, WdEID)) newItem = nullptr;
  }
  // 3.
  if (oldItem && oldItem != newItem) {
    // The back reference is cleared only while it still names this account, so a link the item has
    // since made to another account survives.
    if (oldItem->SpecProps().Values("PORTF") == std::to_string(ItemID())) oldItem->SpecProps().SetValue("PORTF", "");
    if (oldItem->ItemClass() && oldItem->ItemClass()->InheritsFrom(ItemClassOf(icl::TDonShares))) oldItem->FinishEdit();
  }
  // 4.
  for (const char* k : {"WDEID", "WDIID", "WDRETIntDiv", "WDRETCG", "WDRETROC", "WDRETAN", "WDYEAR", "WDRETCGTAX"})
    s.SetValue(k, "");
  auto flag = [](bool v) { return std::string(v ? "1" : "0"); };
  if (anyReturn) {
    // 5.
    s.SetValue("WDRETIntDiv", flag(WdRetIntDiv));
    s.SetValue("WDRETCG", flag(WdRetCG));
    s.SetValue("WDRETROC", flag(WdRetROC));
    s.SetValue("WDRETAN", flag(WdRetAn));
    s.SetValue("WDRETCGTAX", flag(WdRetCGTaxable));
    // Without a positive year the key stays empty, as step 4 left it.
    if (WdYear > 0) s.SetValue("WDYEAR", std::to_string(WdYear));
  } else if (newItem) {
    // 6.
    s.SetValue("WDEID", std::to_string(WdEID));
    s.SetValue("WDIID", std::to_string(WdIID));
    s.SetValue("WDITE", flag(isTE));
    // Choosing the same item again leaves its own properties untouched.
    if (newItem != oldItem) {
      TFinItemSplecProps& ns = newItem->SpecProps();
      const std::string eid = oEntry ? std::to_string(oEntry->EntryID) : "0";
      std::string used = ns.Values("USEDBY");
      // Commas around both texts make whole IDs match: 12 is not found in "112,7", because
      // ",112,7," does not contain ",12,". This also keeps an entry from being listed twice.
      if (("," + used + ",").find("," + eid + ",") == std::string::npos) {
        used += used.empty() ? eid : "," + eid;
        ns.SetValue("USEDBY", used);
      }
      ns.SetValue("PORTF", std::to_string(ItemID()));
    }
  }
}

}  // namespace zq
