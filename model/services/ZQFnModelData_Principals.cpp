// Principal parties and entry rules of a plan model: which parties may own an item of an entry,
// which entries a needs solution hides, who may hold a retirement savings plan, the principal
// parties and their counts, the primary account's names, the principal residence of a person and
// the size of an automatic-withdrawal run's progress range.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnParty.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/loans/ZQFnResidences.h"
#include "items/plans/ZQFnPortfolio.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModels.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

constexpr std::int32_t kQuebec = 894;
constexpr std::int32_t kPrimaryAccount = 948;
constexpr std::int32_t kJointPrimaryAccount = 6213;
// Entries whose parent item must not be a banking account.
constexpr std::int32_t kNotUnderBankAccount[] = {1012, 1013, 1014, 1015, 6216, 6217, 6218, 6219};

bool PrIsClass(TItemClass Cls, icl::TItemClassId Id) { return Cls && Cls == ItemClassOf(Id); }

// The parts of an entry's Parties text: allowed list, refused list, age rule.
struct TPrParties {
  std::string Allowed, Refused, Age;
};

TPrParties PrSplitParties(const std::string& Text) {
  TPrParties r;
  std::string* parts[] = {&r.Allowed, &r.Refused, &r.Age};
  std::size_t from = 0;
  for (std::string* part : parts) {
    if (from > Text.size()) break;
    const std::size_t at = Text.find(';', from);
    *part = Text.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (at == std::string::npos) break;
    from = at + 1;
  }
  return r;
}

// Whether a comma-wrapped list holds a comma-wrapped token; an empty token is in no list.
bool PrHolds(const std::string& Wrapped, const std::string& Token) {
  return !Token.empty() && Wrapped.find(Token) != std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The residence records and the calls into other families

void TModelData::TResidencesDeleter::operator()(TResidenceList* r) const { delete r; }

TModelData::TResidencesPtr TModelData::NewResidences(TModelData* md) {
  return TResidencesPtr(new TResidenceList(md));
}

void TModelData::LoadResidences() {
  if (Residences) Residences->Load();
}

void TModelData::ClearResidences() {
  if (Residences) Residences->Clear();
}

namespace {

// The asset is the principal residence in the year (not at its end); false for another item.
bool PrResidenceInYear(TFinItem* Item, std::int32_t Year) {
  auto* a = ItemAs<TAsset>(Item);
  return a && a->PrincipalResidenceInYear(Year, false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry rules

bool TModelData::EntryCanBelongTo(TEntry* Entry, std::int32_t PeopleID, std::int32_t CreateYear) {
  if (!Entry) return false;
  const bool personal = IsPersonal();
  // A party the plan does not have may own nothing, whatever the entry's rules.
  TParticipant* P = PeopleID == -1 ? nullptr : GetParticipantByID(PeopleID);
  if (PeopleID != -1 && !P) return false;
  bool result = false;

  if (PeopleID == 1) {
    // The joint pseudo-party owns nothing by the entry's Parties text; the rules of particular
    // entries below may still let it in (the couple's primary account).
    result = false;
  } else if (Entry->Parties.empty()) {
    result = true;
  } else {
    std::string statusTok = ",-1,";
    std::string relTok;
    if (P) {
      statusTok = "," + std::to_string(int(P->fStatus)) + ",";
      relTok = ",R" + std::to_string(int(P->fRelStatus)) + ",";
    }
    const TPrParties parts = PrSplitParties(Entry->Parties);

    if (parts.Allowed.empty()) {
      result = true;
    } else {
      std::string allowed = "," + parts.Allowed + ",";
      // A parent of the principals may hold whatever the principals may.
      if (PrHolds(allowed, ",1,")) allowed += "R6,";
      result = PrHolds(allowed, statusTok) || PrHolds(allowed, relTok);
    }

    if (!parts.Refused.empty()) {
      const std::string refused = "," + parts.Refused + ",";
      if (PrHolds(refused, statusTok) || PrHolds(refused, relTok)) result = false;
      if (FProduct == PROD_GQ && PrHolds(refused, ",TPBO,"))
        if (const auto* trust = dynamic_cast<const TTrust*>(P))
          result = !trust->PaymentsToBeneficiariesOnly();
    }

    if (personal && !result && !parts.Age.empty() && P && P->fRelStatus == 4) {
      std::string age = parts.Age;
      if (const std::size_t a = age.find('A'); a != std::string::npos) age.erase(a, 1);
      const int limit = StrToIntDef(Trim(age), 100);
      result = P->AgeInYear(CurYear) >= limit;
    }

    if (personal) {
      const TItemClass cls = ItemClassForEntry(Entry);
      if (Entry->EntryID == 2165) {
        if (PeopleID == -1)
          result = false;
        else if (IsPrincipalParty(P))
          result = true;
        else {
          const TParticipant* first = GetFirstPrincParty();
          result = first && P->AgeInYear(first->LifeExpYear()) < 18;
        }
      } else if (Entry->EntryID == 6243 && P) {
        result = P->AgeInYear(P->LifeExpYear()) >= 18 &&
                 !HasPrincipalResidenceInDate(P, TDateTime(CurDate)) && P->AgeInYear(CurYear) < 72;
      } else if (Entry->I_T == 8 && Entry->I_B == -1 && result && P) {
        const int age = P->AgeInYear(CreateYear == -1 ? int(CurYear) : CreateYear);
        if ((PrIsClass(cls, icl::TDCP) || PrIsClass(cls, icl::TRRSP)) && age >= 72)
          result = false;
        else if ((PrIsClass(cls, icl::TRRIF) || Entry->EntryID == 1375) && age <= 45)
          result = false;
        else if (PrIsClass(cls, icl::TRRSP))
          result = CanHaveRRSP(P);
      }
    }
  }

  if (Entry->EntryID == 6224 && FProduct == PROD_KX && result)
    result = Residences && Residences->Find(PeopleID, CurYear, true) == kQuebec;

  if (Entry->EntryID == 6180 && FProduct == PROD_KX) {
    const TParticipant* R = P;
    auto province = [&](const TParticipant* Q) {
      return Residences ? Residences->Find(Q->ID, CurYear, true) : 0;
    };
    if (R && R->RDSPAllowed(CurYear, province(R))) {
      result = true;
    } else if (PeopleID == -1 || IsPrincipalParty(R)) {
      result = false;
      for (int i = 0; i < Participants.Count() && !result; ++i) {
        const TParticipant* Q = Participants.Get(i);
        if (Q && !IsPrincipalParty(Q) && Q->fDisabled &&
            (Q->fInFirm || Q->IsMinor(CurYear, province(Q))))
          result = true;
      }
    } else {
      result = false;
    }
  }

  if (result && Entry->Parent) result = EntryCanBelongTo(Entry->Parent, PeopleID, -1);

  if (result && Entry->Parent &&
      std::find(std::begin(kNotUnderBankAccount), std::end(kNotUnderBankAccount), Entry->EntryID) !=
          std::end(kNotUnderBankAccount)) {
    TFinItem* parent =
        FindByEntryIDOwned(std::vector<std::int32_t>{Entry->Parent->EntryID}, PeopleID, false);
    if (parent && IsBankingAccount(parent)) result = false;
  }

  if (Entry->EntryID == kPrimaryAccount && personal && JointPrimaryAccountPlan && P)
    result = !IsPrincipalParty(P);

  return result;
}

bool TModelData::EntryEnabledForSolution(const TEntry* Entry) const {
  if (!Entry || !FPModelInfo || FPModelInfo->Needs == 0) return true;
  const auto is = [&](int t, int a) { return Entry->I_T == t && Entry->I_A == a; };
  if (FProduct == PROD_RJ) return !(is(3, 4) || is(3, 5) || is(1, 3));
  if (IsPersonal()) return !(is(9, 0) || is(9, 1));
  return true;
}

bool TModelData::CanHaveRRSP(TParticipant* Participant) {
  if (!Participant) return false;
  if (IsPrincipalParty(Participant) || Participant->fRelStatus == 4) return true;
  int spouses = 0;
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* Q = Participants.Get(i);
    if (Q && Q != Participant && Q->TaxStatus(CurYear) == 1) ++spouses;
  }
  if (spouses < 2 && (Participant->fRelStatus == 4 || Participant->fRelStatus == 5) &&
      Participant->fInFirm)
    return true;
  TFinItemList plans;
  FindByClassInheritsOwned(&plans, TItemClassAr{ItemClassOf(icl::TRDSP)}, Participant->ID, false);
  return plans.Count() > 0;
}

// ---------------------------------------------------------------------------------------------
// Principal parties and counts

void TModelData::GetPrincipalParties(TParticipantList& aList) const {
  aList.Clear();
  for (int i = 0; i < Participants.Count(); ++i)
    if (IsPrincipalParty(Participants.Get(i))) aList.Add(Participants.Get(i));
}

void TModelData::GetPrincipalPartiesArr(std::array<std::int32_t, 2>& PArr) const {
  PArr = {-10000, -10000};
  std::size_t n = 0;
  for (int i = 0; i < Participants.Count() && n < PArr.size(); ++i)
    if (const TParticipant* p = Participants.Get(i); IsPrincipalParty(p)) PArr[n++] = p->ID;
}

int TModelData::CalcPrincNo(const TParticipant* Participant) const {
  if (!Participant) return -1;
  int n = 0;
  for (int i = 0; i < Participants.Count() && n < 2; ++i) {
    const TParticipant* p = Participants.Get(i);
    if (!IsPrincipalParty(p)) continue;
    if (p == Participant) return n;
    ++n;
  }
  return -1;
}

int TModelData::CorporationCount() const {
  int n = 0;
  for (int i = 0; i < Participants.Count(); ++i)
    if (dynamic_cast<const TCorporation*>(Participants.Get(i))) ++n;
  return n;
}

int TModelData::TrustCount() const {
  int n = 0;
  for (int i = 0; i < Participants.Count(); ++i)
    if (dynamic_cast<const TTrust*>(Participants.Get(i))) ++n;
  return n;
}

TParticipant* TModelData::GetPrincipalPartyWithLongerLifeExp() const {
  TParticipant* best = nullptr;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    // A body's end date is no life expectancy: in a personal plan it is passed over.
    if (IsPersonal() && IsBodyParty(p)) continue;
    if (p && (!best || p->LifeExpYear() > best->LifeExpYear())) best = p;
  }
  return best;
}

bool TModelData::HasPartnerships() {
  if (fPartnershipsCount < 0) {
    fPartnershipsCount = 0;
    for (int i = 0; i < Participants.Count(); ++i)
      if (const TParticipant* p = Participants.Get(i); p && p->fRelStatus == 161) ++fPartnershipsCount;
  }
  return fPartnershipsCount > 0;
}

// ---------------------------------------------------------------------------------------------
// The primary account's names

std::string TModelData::GetPrimaryAccountName(std::int32_t PartyID) {
  const std::vector<std::int32_t> ids{kPrimaryAccount};
  if (PartyID != -1) {
    const TFinItem* item = FindByEntryIDOwned(ids, PartyID, false);
    return item ? Trim(item->Name()) : std::string("Main Bank Account");
  }
  const TParticipant* p1 = PrincipalParty1();
  const TParticipant* p2 = PrincipalParty2();
  const TFinItem* i1 = p1 ? FindByEntryIDOwned(ids, p1->ID, false) : nullptr;
  const TFinItem* i2 = p2 ? FindByEntryIDOwned(ids, p2->ID, false) : nullptr;
  if (i1 && (!i2 || SameText(Trim(i1->Name()), Trim(i2->Name())))) return Trim(i1->Name());
  return "Main Bank Account";
}

std::string TModelData::GetPrimaryAccountShortName(std::int32_t PartyID) {
  const TParticipant* p1 = PrincipalParty1();
  const TParticipant* p2 = PrincipalParty2();
  TFinItem* item = nullptr;
  if (IsPersonal() && (PartyID == -1 || (p1 && p1->ID == PartyID) || (p2 && p2->ID == PartyID)))
    item = FindByEntryIDOwned(std::vector<std::int32_t>{kJointPrimaryAccount}, -1, false);
  if (!item) {
    const std::int32_t owner = PartyID == -1 && p1 ? p1->ID : PartyID;
    item = FindByEntryIDOwned(std::vector<std::int32_t>{kPrimaryAccount}, owner, false);
  }
  return item && IsBankingAccount(item) ? "Main Bank Acc" : "Main Inv. Acc.";
}

// ---------------------------------------------------------------------------------------------
// The principal residence

namespace {

// Every asset of the model (its class or a descendant), excluded ones left out, in item order.
TFinItemList PrAssets(TModelData& md) {
  TFinItemList l;
  md.FindByClassInherits(&l, ItemClassOf(icl::TAsset), false);
  return l;
}

bool PrOwnsAsset(const TModelData& md, TFinItem* Asset, const TParticipant* P) {
  return IsItemOwnedByParty(Asset, P->ID) || (md.IsPrincipalParty(P) && IsItemOwnedByParty(Asset, -1));
}

}  // namespace

bool TModelData::HasPrincipalResidence(TParticipant* Participant, std::int32_t Year) {
  if (!Participant) return false;
  for (TFinItem* a : PrAssets(*this))
    if (PrOwnsAsset(*this, a, Participant) && PrResidenceInYear(a, Year))
      return true;
  return false;
}

bool TModelData::HasPrincipalResidenceInDate(TParticipant* Participant, TDateTime Date) {
  if (!Participant) return false;
  const std::int32_t year = YearOf(Date);
  for (TFinItem* a : PrAssets(*this))
    if (Date >= a->dtStart() && PrOwnsAsset(*this, a, Participant) &&
        PrResidenceInYear(a, year))
      return true;
  return false;
}

TFinItem* TModelData::GetPrincipalResidence(TParticipant* Participant, std::int32_t YearFrom,
                                            std::int32_t YearTo) {
  if (!Participant || YearTo < YearFrom) return nullptr;
  TFinItem* best = nullptr;
  std::int32_t bestYear = 0;
  for (TFinItem* a : PrAssets(*this)) {
    // Only a year before the best one found so far can change the answer.
    const std::int32_t last = best ? std::min(YearTo, bestYear - 1) : YearTo;
    for (std::int32_t y = YearFrom; y <= last; ++y)
      if (a->OwnedByInYear(y, Participant->ID) && PrResidenceInYear(a, y)) {
        best = a;
        bestYear = y;
        break;
      }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// The progress range of an automatic-withdrawal run

int TModelData::GetProgressCalcCount() {
  int M = 0;
  int S = 0;
  // One working list for every participant: the asset sources of one participant stay in it
  // and count again with the next participant's plan sources.
  TStringList sources;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p || p->ID <= 1) continue;
    const int left = (IsPrincipalParty(p) ? p->LifeExpYear() : p->OutputUntil) - int(CurYear);
    M = std::max(M, left);
    if (p->GetTaxVal(TAX_RETWDAUTO) > 0) ListRetAutoWD(sources, p->ID, false);
    S = sources.Count();
    sources.Clear();
    if (p->GetTaxVal(TAX_ASSETWDAUTO) > 0) ListAssetAutoWD(sources, p->ID, false);
    S += sources.Count();
    if (p->GetTaxVal(TAX_OPTRRSPMELTDOWN) > 0) M *= 2;
  }
  return M + S * M;
}

}  // namespace zq
