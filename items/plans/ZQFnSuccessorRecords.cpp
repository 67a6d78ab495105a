#include "items/plans/ZQFnSuccessorRecords.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Person.h"
#include "foundation/ZQFnParty_Shares.h"
#include "items/core/ZQFnFinItem.h"
#include "model/ZQFnModelData.h"

namespace zq {

void AddSuccessorRecords(TModelData* md, TParticipant* Owner, const TSharesList& Succ, const std::string& ContText,
                         std::vector<std::unique_ptr<TBenef>>& Made) {
  auto R = std::make_unique<TBenef>();
  R->Participant = Owner;
  const TDateTime death = Owner ? Owner->LifeExp : 0;
  std::vector<std::unique_ptr<TBenef>> own;
  for (int i = 0; i < Succ.Count(); ++i) {
    const TPayer* s = Succ.Get(i);
    // A party the text made up is no participant of the plan.
    if (s->HasTempParty()) continue;
    auto* who = dynamic_cast<TParticipant*>(s->Party);
    std::string props = s->Props;
    if (who && StrToIntDef(GetNthToken(props, "*", 2), 0) == 3) {
      const bool minor = who->fBirthday != 0 && death != 0 && who->AgeInDate(death) < 18;
      if (minor || who->fInFirm || who->fDisabled) {
        if (TParticipant* trustee = md->Participants.FindByID(StrToIntDef(GetNthToken(props, "*", 4), -1)))
          who = trustee;
      } else {
        SetNthToken(props, "*", "0", 2);
      }
    }
    if (!who) continue;
    // A share is a percentage: a damaged text's share outside 0-100 (or no number) is held to it,
    // so that a transfer never books more than the plan holds, nor an infinite amount.
    const double share = std::isfinite(s->Share) ? std::clamp(s->Share, 0.0, 100.0) : 0.0;
    if (TPayer* added = R->AddShare(who, share)) added->Props = props;
    if (who->Status() == 1) {
      auto rec = std::make_unique<TBenef>();
      rec->Participant = who;
      own.push_back(std::move(rec));
    }
  }
  if (!ContText.empty()) {
    R->Contingent = std::make_unique<TSharesList>();
    R->Contingent->SetAsString(ContText, md->Participants);
  }
  Made.push_back(std::move(R));
  for (auto& r : own) Made.push_back(std::move(r));
}

}  // namespace zq
