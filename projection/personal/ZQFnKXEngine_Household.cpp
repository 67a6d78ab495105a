// Household passes of the Canadian personal engine that need the whole household of the year:
// the dividends joining the ranking income, and each participant's retiring allowances and
// pension amounts.
#include <cstdint>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQFormat.h"
#include "projection/personal/ZQFnKXEngine.h"

namespace zq {

void TKXEngine::SplitRetiringAllowance(double Value, double& Amount, std::int32_t& ParticipantID) {
  const std::string text = FloatToStrDot(Value);
  const std::size_t dot = text.find('.');
  Amount = StrToFloatDefDot(text.substr(0, dot), 0);
  ParticipantID = dot == std::string::npos ? 0 : StrToIntDef(text.substr(dot + 1), 0);
}

void TKXEngine::DividendsIntoRankingIncome() {
  if (!YearPersons) return;
  TAccountDate* xx = AD(kaTI1_XX);
  if (!xx) return;
  for (int i = 0; i < YearPersons->Count(); ++i) {
    const std::int32_t id = YearPersonID(i);
    const double dividends = PartyValueIn(AD(kaTI1_D), id);
    if (dividends != 0) xx->SumVal(id, dividends);
  }
}

void TKXEngine::RetiringAllowancesAndPensions() {
  const TParticipantList& ps = Model->Participants;
  for (int i = 0; i < ps.Count(); ++i) {
    TParticipant* p = ps.Get(i);
    if (!p || IsBetween(p->ID, -1000, 2)) continue;
    CurPersonID = p->ID;
    CurParticipant = p;
    CurPersonRec = GetPersonRecord(p->ID, true);
    TKXPersonRec* r = CurPersonRec;
    // This year's allowance counts for a dependant; next year's "amount.participant" for the
    // participant it names when the person is no dependant then. An ID that names no participant
    // adds nothing.
    RetbtaxYear = CurYear;
    const double now = CurPartyBalanceValue("RETBTAX", false);
    if (now > 0) {
      double amount = 0;
      std::int32_t unused = 0;
      SplitRetiringAllowance(now, amount, unused);
      if (IsTaxDependant(p, CurYear)) AddByAgeGroup(p, amount);
    }
    RetbtaxYear = CurYear + 1;
    const double next = Model->Balance->FindVal("RETBTAX", CurYear + 1, CurPersonID, 0);
    if (next > 0) {
      double amount = 0;
      std::int32_t target = 0;
      SplitRetiringAllowance(next, amount, target);
      if (!IsTaxDependant(p, CurYear + 1)) AddByAgeGroup(Model->GetParticipantByID(target), amount);
    }
    r->Entry1450Value = CurPartyBalanceValue("1450", false);
    r->Entry1452Value = CurPartyBalanceValue("1452", false);
    r->PensionSplitBase = 0.15 * r->Entry1450Value + r->Entry1452Value;
    if (TAccountDate* pe = AD(kaTD1_PE)) {
      double v = CurPartyValueIn(AD(kaTI1_PEN1)) - r->PensionSplitBase;
      if (p->AgeInYear(CurYear) > 64) v += r->RRSPIncome;
      // No value stands for 0: a nil amount is written only over an earlier value.
      if (v != 0 || pe->Find(CurPersonID)) pe->SetVal(CurPersonID, v);
    }
    r->SplitPensionTransfer = 0;
    r->PensionTaxWithheld = r->RRSPIncome;
  }
}

}  // namespace zq
