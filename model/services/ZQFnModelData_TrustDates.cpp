// A trust's two key dates that follow from its type: the deemed disposition date and the
// division date. Fourteen numbered rules compute a date from the trust's settlors and
// beneficiaries; each type picks one rule for each date, and a rule's 0 falls back to the
// creation date plus 21 years. A rule also says whether the date on the screen is fixed or typed.
#include <algorithm>
#include <vector>

#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// December 31 of the year; 0 for year 0.
TDateTime TdDec31(int Year) { return Year == 0 ? 0 : EncodeDate(Year, 12, 31); }

// The participants the items name, in item order (items naming nobody of the plan left out).
template <class T>
std::vector<TParticipant*> TdPersonsOf(TModelData& md, const std::vector<T*>& Items) {
  std::vector<TParticipant*> r;
  for (const T* i : Items)
    if (TParticipant* p = md.GetParticipantByUID(i->ParticipantUID)) r.push_back(p);
  return r;
}

int TdLatestYear(const std::vector<TParticipant*>& Persons, bool (*Counts)(const TParticipant*) = nullptr) {
  int y = 0;
  for (const TParticipant* p : Persons)
    if (!Counts || Counts(p)) y = std::max(y, p->LifeExpYear());
  return y;
}

bool TdHasDates(const TParticipant* p) { return p->fBirthday != 0 && p->LifeExp > 1; }
bool TdIsDisabled(const TParticipant* p) { return p->fDisabled; }

TDateTime Latest21stBirthday(const std::vector<TParticipant*>& Persons) {
  TDateTime d = 0;
  for (const TParticipant* p : Persons) d = std::max(d, p->BirthdayDate(21));
  return d;
}

TDateTime RelatedLifeExp(TModelData& md, const std::vector<TTrBeneficiary*>& Benefs, std::uint8_t Rel) {
  TDateTime d = 0;
  for (const TTrBeneficiary* b : Benefs)
    if (b->RelToSettlor == Rel)
      if (const TParticipant* p = md.GetParticipantByUID(b->ParticipantUID)) d = p->LifeExp;
  return d;
}

}  // namespace

TDateTime TModelData::TrustCalcDate(TParticipant* Trust, std::int32_t aRuleNum, bool& aReadOnlyField) {
  aReadOnlyField = true;
  auto* trust = dynamic_cast<TTrust*>(Trust);
  if (!trust) return 0;
  const TDateTime created = trust->fBirthday;
  const int createdYear = created == 0 ? 0 : YearOf(created);
  auto benefItems = [&] { return OwnedItemsAs<TTrBeneficiary>(icl::TTrBeneficiary, trust->ID, true); };
  auto benefs = [&] { return TdPersonsOf(*this, benefItems()); };
  auto settlors = [&] { return TdPersonsOf(*this, OwnedItemsAs<TTrSettlor>(icl::TTrSettlor, trust->ID, true)); };
  auto incomeBenefs = [&] {
    return TdPersonsOf(*this, OwnedItemsAs<TIncomeTrBenef>(icl::TIncomeTrBenef, trust->ID, true));
  };
  switch (aRuleNum) {
    case 1: return RelatedLifeExp(*this, benefItems(), 3);
    case 2: return RelatedLifeExp(*this, benefItems(), 2);
    case 3: return TdDec31(createdYear + 21);
    case 4: return TdDec31(TdLatestYear(TdPersonsOf(*this, OwnedItemsAs<TIncomeTrBenef>(icl::TIncomeTrBenef, trust->ID, false))));
    case 5: {
      std::vector<TParticipant*> all = settlors();
      for (TParticipant* p : benefs()) all.push_back(p);
      return TdDec31(TdLatestYear(all));
    }
    case 6: {
      const std::vector<TParticipant*> s = settlors();
      if (s.empty()) return 0;
      TDateTime d = 0;
      for (const TParticipant* p : s) d = std::max(d, p->LifeExp);
      return d == 0 ? 0 : TdDec31(YearOf(d));
    }
    case 7: return trust->fDeemDisp;
    case 8: return Latest21stBirthday(incomeBenefs());
    case 9: return IncYear(created, 21);
    case 10: {
      const int s = createdYear + 21;
      const int y = TdLatestYear(benefs(), TdHasDates);
      return TdDec31(y == 0 ? s : std::min(y, s));
    }
    case 11: {
      const TDateTime d = Latest21stBirthday(incomeBenefs());
      if (Now() < d) return d;
      return TdDec31(TdLatestYear(benefs()));
    }
    case 12: return TdDec31(TdLatestYear(benefs(), TdIsDisabled));
    case 13: {
      const int y = TdLatestYear(benefs(), TdHasDates);
      if (y == 0) aReadOnlyField = false;
      return TdDec31(y);
    }
    case 14: {
      const int s = created != 0 ? createdYear + 21 : 0;
      const int y = TdLatestYear(benefs(), TdHasDates);
      if (y != 0) return s == 0 ? 0 : TdDec31(std::min(y, s));
      aReadOnlyField = false;
      return TdDec31(s);
    }
    default: return 0;
  }
}

namespace {

// The rule of each type for the deemed disposition date and the division date (0: none).
struct TTypeRules {
  std::int32_t DeemDisp, Division;
};
TTypeRules TdRulesOf(const TTrust& t) {
  switch (t.fTrType) {
    case TRTYPE_SPOUSAL: return {1, 7};
    case TRTYPE_COMMONLAWPARTNER: return {2, 7};
    case TRTYPE_FAMILY: return {10, 11};
    case TRTYPE_DISABILITY: return {10, 12};
    case TRTYPE_CHARITABLE: return {3, 0};
    case TRTYPE_CHARITABLEREM: return {4, t.fTrClass == TRCLS_TESTAMENTARY ? 7 : 0};
    case TRTYPE_LIFEINSURANCE: return {14, 13};
    case TRTYPE_JOINTSPOUSAL: return {5, 7};
    case TRTYPE_JOINTCOMMONLAWPARTNER: return {5, 7};
    case TRTYPE_ALTEREGO: return {6, 7};
    case TRTYPE_OTHER: return {14, 13};
    default: return {0, 0};
  }
}

}  // namespace

TDateTime TModelData::CalcDeemedDispositionDate(TParticipant* Trust, bool& RO) {
  RO = true;
  auto* trust = dynamic_cast<TTrust*>(Trust);
  if (!trust) return 0;
  TDateTime d = TrustCalcDate(trust, TdRulesOf(*trust).DeemDisp, RO);
  if (d == 0) d = IncYear(trust->fBirthday, 21);
  return d;
}

TDateTime TModelData::CalcDivisionYear(TParticipant* Trust, bool& RO) {
  RO = true;
  auto* trust = dynamic_cast<TTrust*>(Trust);
  if (!trust) return 0;
  TDateTime d = TrustCalcDate(trust, TdRulesOf(*trust).Division, RO);
  if (d == 0) d = IncYear(trust->fBirthday, 21);
  return d;
}

}  // namespace zq
