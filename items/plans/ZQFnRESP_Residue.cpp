// The residue of an education savings plan in its transfer year: growth to a retirement or
// disability savings plan of the contributor, any part to another education savings plan, and the
// rest back to the contributors with the additional tax on the growth paid out.
//
// "TransferItemID" holds the targets, entries joined by "|", fields by ";": the target's item ID,
// the percentage of the transfer value aimed at it, its entry ID, then the amounts of the last
// computation (a retirement or disability plan: the amount accepted; an education plan: the
// amount, its growth part and its grant part).
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/loans/ZQFnResidences.h"
#include "items/more/ZQFnRDSP.h"
#include "items/plans/ZQFnRESP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// Amounts stays text, so an entry that no step recomputes is written back with the amounts it was
// read with.
struct TRsTarget {
  std::int32_t ItemID = -1;
  double Percent = 0;
  std::int32_t EntryID = 0;
  std::vector<std::string> Amounts;
};

// The entries of a "TransferItemID" text; empty entries are skipped, missing fields read as 0.
std::vector<TRsTarget> RsReadTargets(const std::string& Text) {
  std::vector<TRsTarget> out;
  std::size_t at = 0;
  while (at <= Text.size()) {
    const std::size_t bar = Text.find('|', at);
    const std::string e = Text.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
    if (!e.empty()) {
      TRsTarget t;
      t.ItemID = StrToIntDef(GetNthToken(e, ";", 1), -1);
      t.Percent = StrToFloatDefDot(GetNthToken(e, ";", 2), 0);
      if (!std::isfinite(t.Percent)) t.Percent = 0;
      t.EntryID = StrToIntDef(GetNthToken(e, ";", 3), 0);
      // Reading stops at the first empty field, so index 0, 1 and 2 of Amounts stand for fields 4,
      // 5 and 6 without gaps.
      for (int f = 4; f <= 6; ++f) {
        const std::string v = GetNthToken(e, ";", f);
        if (v.empty()) break;
        t.Amounts.push_back(v);
      }
      out.push_back(std::move(t));
    }
    if (bar == std::string::npos) break;
    at = bar + 1;
  }
  return out;
}

// The inverse of RsReadTargets. An entry without amounts ends after its entry ID.
std::string RsWriteTargets(const std::vector<TRsTarget>& Targets) {
  std::string s;
  for (const TRsTarget& t : Targets) {
    if (!s.empty()) s += "|";
    s += std::to_string(t.ItemID) + ";" + FloatToStrDot(t.Percent) + ";" + std::to_string(t.EntryID);
    for (const std::string& a : t.Amounts) s += ";" + a;
  }
  return s;
}

// An amount that is absent, unreadable or not finite counts as 0, so callers can ask for the
// growth and grant parts of an entry that holds only one amount.
double RsAmount(const TRsTarget& t, std::size_t i) {
  if (i >= t.Amounts.size()) return 0;
  const double v = StrToFloatDefDot(t.Amounts[i], 0);
  return std::isfinite(v) ? v : 0;
}

bool RsRetTarget(std::int32_t EntryID) { return EntryID == 1239 || EntryID == 6180; }
bool RsEducTarget(std::int32_t EntryID) { return EntryID == 1070 || EntryID == 1068; }

}  // namespace

// GrowAmount and AddByGovAmount go in as what the plan holds and come back as what left it. Value
// reaches TransferResidue only through the "TransferValue" property, so it must be stored before
// the call.
double TRESP::GetTransferOutValue(std::int32_t Year, double& GrowAmount, double& AddByGovAmount, double Value) {
  if (StrToIntDef(lSpecProps->Values("TransferYear"), 0) != Year) {
    GrowAmount = AddByGovAmount = 0;
    return 0;
  }
  lSpecProps->SetValue("TransferValue", FloatToStrDot(Value));
  lSpecProps->SetValue("TransferGrowValue", FloatToStrDot(GrowAmount));
  lSpecProps->SetValue("TransferAddByGovValue", FloatToStrDot(AddByGovAmount));
  return TransferResidue(Year, GrowAmount, AddByGovAmount);
}

// Pulls what other plans send here from the amounts TransferResidue stored in their target texts.
// It computes nothing for them, so a source must have run its own transfer first, or its previous
// amounts are read.
double TRESP::GetTransferInValue(std::int32_t Year, double& GrowAmount, double& AddByGovAmount) {
  GrowAmount = AddByGovAmount = 0;
  if (!md) return 0;
  double result = 0;
  TFinItemList plans;
  md->FindByClass(&plans, {TRESP::ClassInfo()}, false);
  for (TFinItem* f : plans) {
    if (StrToIntDef(f->SpecProps().Values("TransferYear"), 0) != Year) continue;
    for (const TRsTarget& t : RsReadTargets(f->SpecProps().Values("TransferItemID"))) {
      if (t.ItemID != ItemID()) continue;
      result += RsAmount(t, 0);
      GrowAmount += RsAmount(t, 1);
      AddByGovAmount += RsAmount(t, 2);
    }
  }
  return result;
}

// Draws down three pots, growth G, grants R and principal P, in a fixed order: retirement and
// disability plans, education plans, then the contributors. Each step takes from what the one
// before left, so reordering changes every later amount. The result is the total leaving the plan.
double TRESP::TransferResidue(std::int32_t Year, double& TransferredGrowAmount, double& TransferredAddByGovAmount) {
  double G = TransferredGrowAmount, R = TransferredAddByGovAmount;
  TransferredGrowAmount = TransferredAddByGovAmount = 0;
  double result = 0;
  TRRSPBeneficiaryList& benefs = *RESPBeneficiaries;
  // 1.
  for (TFinItem* c : {TransOut, TaxTransfer})
    if (c) c->ClearPays();
  lSpecProps->SetValue("AddTransferValue", "");
  // 2.
  const bool tenYears = Year >= YearOf(fdtStart) + 10;
  // The flags start true, so a plan without beneficiaries passes all three tests.
  bool allAdults = true, educOver = true, noEduc = true;
  for (int i = 0; i < benefs.Count(); ++i) {
    const TRRSPBeneficiary* b = benefs.Get(i);
    allAdults = allAdults && b->Party->AgeInYear(Year) >= 21;
    educOver = educOver && b->EducRealEndYear < Year;
    noEduc = noEduc && !b->EducExists;
  }
  const bool incomeMayLeave = tenYears && allAdults && educOver;
  // 3.
  TPay* residue = TransOut ? TransOut->PayByYearEx(Year) : nullptr;
  // 4. The contributor split.
  double K = ContrPplCurVal_V->Sum();
  // Each contributor's part is the current share plus their portion of the contributions from the
  // current year through the transfer year. With shares of 3000 and 1000 and a new 1000 from the
  // second, the parts are 3000 and 2000, K is 5000 and the split 0.6 to 0.4.
  std::vector<double> parts(std::size_t(ContrPplCurVal_V->Count()), 0);
  for (int i = 0; i < ContrPplCurVal_V->Count(); ++i) parts[std::size_t(i)] = ContrPplCurVal_V->Get(i)->Share;
  if (ContribPnl && ContribPnl->Pays())
    for (TPay* p : *ContribPnl->Pays()) {
      if (!p->Enabled() || p->Year() < CurYear || p->Year() > Year) continue;
      for (int i = 0; i < ContrPplCurVal_V->Count(); ++i) {
        const double v = p->NomVal() * p->ShareVal(ContrPplCurVal_V->Get(i)->Party) / 100;
        parts[std::size_t(i)] += v;
        K += v;
      }
    }
  TSharesList split;
  if (md) split.SetAsString(lSpecProps->Values("TransferPartyID"), md->Participants);
  // A stored split that sums to 0 gives way to the contribution split. If K is 0 too, the shares
  // are all 0 and the residue is later divided equally.
  if (split.Sum() == 0) {
    split.Clear();
    for (int i = 0; i < ContrPplCurVal_V->Count(); ++i)
      split.AddShare(ContrPplCurVal_V->Get(i)->Party, K > 0 ? parts[std::size_t(i)] / K : 0);
  }
  // 5.
  G = MaxZero(G);
  const double V = StrToFloatDefDot(lSpecProps->Values("TransferValue"), 0);
  // Principal is what remains of the value: 100000 with 30000 growth and 10000 grants leaves
  // 60000.
  double P = MaxZero(V - G - R);
  std::vector<TRsTarget> targets = RsReadTargets(lSpecProps->Values("TransferItemID"));
  // 6. Growth to retirement and disability plans.
  for (std::size_t i = 0; i < targets.size();) {
    TRsTarget& t = targets[i];
    TFinItem* item = RsRetTarget(t.EntryID) && md ? md->FindByID(t.ItemID) : nullptr;
    auto* target = ItemAs<TPortfolio>(item);
    if (!target) {
      ++i;
      continue;
    }
    if (!incomeMayLeave) {
      if (target->TransIn) ClearTransPayVal(target->TransIn);
      // The erase invalidates t, so nothing may use it afterwards. The entry is also gone from the
      // text written back after step 7.
      targets.erase(targets.begin() + std::ptrdiff_t(i));
      continue;
    }
    double A = std::min(V * t.Percent / 100, G);
    if (t.EntryID == 1239) {
      // The retirement plan keeps its unused contribution room by year.
      const auto* rrsp = ItemAs<TRetPlan>(target);
      const double roomLeft = rrsp && rrsp->YearEndUnusedContributionsLimit ? rrsp->YearEndUnusedContributionsLimit->GetVal(Year) : 0;
      // With V 100000, 80 percent and G 60000, A starts at 60000; the cap makes it 50000, and room
      // of 30000 makes it 30000. Without a room record nothing is accepted.
      A = std::min(A, std::min(50000.0, MaxZero(roomLeft)));
    }
    G = MaxZero(G - A);
    if (target->TransIn) ClearTransPayVal(target->TransIn);
    // Advanced before the continue below, which would otherwise repeat the same entry forever.
    ++i;
    if (isExclude() || !target->TransIn) continue;
    // The key names this plan, so its part has its own line in the target's pay.
    const std::string line = std::to_string(oEntry ? oEntry->EntryID : 0) + "," + std::to_string(ItemID());
    TPay* in = target->TransIn->PayByYearEx(Year);
    in->SetNode(true);
    const double before = in->NomVal();
    in->SetNomVal(before + A);
    TStringList lines;
    lines.SetText(in->Props());
    lines.SetValue(line, FloatToStrDot(A));
    in->SetProps(lines.Text());
    // In this case the target is not projected, nothing trims its pay, and D equals A.
    const bool xneeds = md && md->DoingXNeeds.Act && md->DoingXNeeds.PartyID == GetPartyId();
    if (!xneeds) {
      auto* rdsp = ItemAs<TRDSP>(target);
      // Puts BalCalcYear back to -1 when the block is left, also by an exception from the target's
      // projection.
      struct Marker {
        TRDSP* r;
        ~Marker() {
          if (r) r->BalCalcYear = -1;
        }
      } marker{rdsp};
      if (rdsp) rdsp->BalCalcYear = 0;
      target->ApplyRate();
      target->NotifyEdit();
      target->FinishEdit();
    }
    // The pay is looked up again because the projection may have changed or removed it. If only
    // 20000 of an A of 30000 stayed, D is 20000 and 10000 returns to G for the later steps; a
    // missing pay returns all of A.
    TPay* after = target->TransIn->PayByYear(Year);
    const double D = after ? MaxZero(after->NomVal() - before) : 0;
    G += MaxZero(A - D);
    result += D;
    TransferredGrowAmount += D;
    if (after) {
      TStringList l2;
      l2.SetText(after->Props());
      l2.SetValue(line, FloatToStrDot(D));
      after->SetProps(l2.Text());
    }
    t.Amounts = {FloatToStrDot(D)};
  }
  // 7. Other education plans: grants first, then growth, then principal.
  for (TRsTarget& t : targets) {
    if (!RsEducTarget(t.EntryID)) continue;
    double T = V * t.Percent / 100;
    auto* other = md ? ItemAs<TRESP>(md->FindByID(t.ItemID)) : nullptr;
    double g = 0;
    // Grants move only to a plan that is found and can take them; otherwise R stays for step 10.
    if (R > 0 && other && other->CanTransInCESG(Year, GetPartyId())) {
      g = std::min(R, T);
      R -= g;
      T -= g;
      TransferredAddByGovAmount += g;
    }
    const double gi = std::min(G, T);
    G -= gi;
    TransferredGrowAmount += gi;
    T -= gi;
    P -= T;
    // T is now the part principal must cover. If 10000 is needed and P holds 4000, the shortfall
    // is 6000 and the target gets that much less than its percentage. Earlier entries are
    // therefore served first.
    double shortfall = 0;
    if (P < 0) {
      shortfall = -P;
      P = 0;
    }
    const double D = V * t.Percent / 100 - shortfall;
    result += D;
    // GetTransferInValue reads these by position: total, growth, grants.
    t.Amounts = {FloatToStrDot(D), FloatToStrDot(gi), FloatToStrDot(g)};
  }
  lSpecProps->SetValue("TransferItemID", RsWriteTargets(targets));
  // 8. Growth left over is paid out only when education is over.
  if (!educOver) {
    G = 0;
  } else {
    result += G;
    TransferredGrowAmount += G;
    // Before the tenth year the leftover growth still counts as leaving the plan, but no
    // contributor receives it.
    if (!tenYears) G = 0;
  }
  // 9. The residue to the contributors with the additional tax on the growth.
  if (residue && P + G > 0 && split.Count() > 0) {
    const double sum = split.Sum();
    for (int i = 0; i < split.Count(); ++i) {
      TParty* who = split.Get(i)->Party;
      // Shares need not sum to 1, as each is divided by the sum.
      const double f = sum > 0 ? split.Get(i)->Share / sum : 1.0 / split.Count();
      residue->AddAbsNomVal(who, (P + G) * f);
      if (G > 0) {
        // Only the growth is recorded here, while the residue pay above carries principal and
        // growth together.
        if (TaxTransfer) TaxTransfer->PayByYearEx(Year)->AddAbsNomVal(who, G * f);
        const std::int32_t prov = md && md->Residences && who ? md->Residences->Find(who->ID, Year, true) : 0;
        // For G 5000 and f 0.4 the base is 2000, which makes 400 at the 0.2 rate. Without a model,
        // residences or party, prov is 0 and that rate applies.
        if (TaxInc1) TaxInc1->PayByYearEx(Year)->AddAbsNomVal(who, G * f * (prov == 894 ? 0.6 : 0.2));
      }
    }
  }
  // 10.
  result += P;
  // Leftover grants count as leaving only if no beneficiary has any education; otherwise they are
  // not in the result.
  if (noEduc && R > 0) {
    TransferredAddByGovAmount += R;
    result += R;
  }
  return result;
}

}  // namespace zq
