// The life needs over time: the needs model's event moved to every year from the insured's life
// expectancy back to the current year, the life needs recalculated there, and each year's cover,
// estate cover, need and estate costs stored in the main plan's four needs-over-time items and
// accounts.
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnInsNeedHdr.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "model/services/ZQFnNeedsSearch.h"
#include "platform/ZQException.h"

namespace zq {

namespace {

constexpr const char kNotErrorText[] = "Error while calculating";

// The four rows: the item's entry and the main plan's account.
struct TNotRow {
  std::int32_t Entry;
  const char* Account;
};
constexpr TNotRow kNotRows[] = {
    {-8624, "NOTL_COV"}, {-8627, "NOTL_COVE"}, {-8625, "NOTL_LNEED"}, {-8626, "NOTL_ENEED"}};

std::string NotStamp(const TModelData& md) {
  return FloatToStrDot(md.PModelInfo() ? md.PModelInfo()->LastEdit : 0);
}

void NotProgress(TNeedsProgress* p, int Total, int Completed) {
  if (!p) return;
  if (Total >= 0) p->Total = Total;
  p->Completed = Completed < 0 ? p->Completed + 1 : Completed;
}

}  // namespace

bool TModelData::CalculateNeedsOT(bool Forced, TNeedsProgress* psNeedsCalc, std::string& ErrorMsg) {
  ErrorMsg.clear();
  try {
    TModelData* main = MainPlanModel;
    if (!main || !FPModelInfo) throw Exception(kNotErrorText);
    const std::int32_t partyID = FPModelInfo->Party;
    TFinItem* first = main->FindByEntryIDOwned({kNotRows[0].Entry}, partyID);
    TParticipant* P = main->GetParticipantByID(partyID);
    if (!first || !P) throw Exception(kNotErrorText);
    // The stamp holds both plans' last edits, so that it compares with what it stored.
    const auto stored = [&] { return first->SpecProps().Values("LastCalc") + "|" + first->SpecProps().Values("LastCalcNeeds"); };
    if (!Forced && stored() == NotStamp(*main) + "|" + NotStamp(*this)) return true;

    TFinItem* items[4] = {first, nullptr, nullptr, nullptr};
    for (int k = 1; k < 4; ++k) items[k] = main->FindByEntryIDOwned({kNotRows[k].Entry}, partyID);
    TAccount* accounts[4] = {};
    for (int k = 0; k < 4; ++k) {
      accounts[k] = main->Balance->FindOrAdd(kNotRows[k].Account);
      accounts[k]->ClearX(P->ID);
      if (items[k]) items[k]->ClearPays(0);
    }
    const std::int32_t lifeYear = P->LifeExpYear();
    NotProgress(psNeedsCalc, 2 * std::max(0, lifeYear - static_cast<int>(CurYear)) + 1, 1);

    const auto finish = [&] {
      first->SpecProps().SetValue("LastCalc", NotStamp(*main));
      first->SpecProps().SetValue("LastCalcNeeds", NotStamp(*this));
      const TSaveResult saved = main->Save();
      if (saved == TSaveResult::Busy || saved == TSaveResult::NotLoaded) throw Exception(kNotErrorText);
      return true;
    };
    if (lifeYear < CurYear) return finish();

    for (std::int32_t y = lifeYear; y >= CurYear; --y) {
      const std::string portfolio = SpecProps.Values("InvPortfolioID");
      SetNeedsAge(P->AgeInYear(y), CurrentNeedsModels, CurrentMainModels, partyID, false, nullptr, nullptr,
                  nullptr, nullptr, nullptr, true);
      SpecProps.SetValue("InvPortfolioID", portfolio);
      TParticipant* insured = GetParticipantByID(partyID);
      if (!insured) throw Exception(kNotErrorText);
      NotProgress(psNeedsCalc, -1, -1);
      CalcLifeNeeds(insured, psNeedsCalc);
      auto* hdr = dynamic_cast<TInsNeedHdrKXL*>(FindInsNeedHdr(NEEDS_KX_L, insured->UID));
      const double values[4] = {
          hdr ? hdr->CurValLS : 0, hdr ? hdr->CurValEst : 0, hdr ? RoundToDecimals(hdr->NeedLS, -1) : 0,
          Balance->FindVal("E1_IT", y, insured->ID, 0) + Balance->FindVal("PROB", y, insured->ID, 0)};
      for (int k = 0; k < 4; ++k) {
        if (items[k]) {
          auto pay = std::make_unique<TPay>(y);
          pay->SetNomVal(values[k]);
          pay->AddShare(P, 100);
          items[k]->AddPay(std::move(pay));
        }
        accounts[k]->FindOrAdd(y)->Add(P->ID, values[k]);
      }
      NotProgress(psNeedsCalc, -1, -1);
    }
    return finish();
  } catch (...) {
    ErrorMsg = kNotErrorText;
    return false;
  }
}

}  // namespace zq
