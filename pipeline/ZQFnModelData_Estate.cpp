// The estate at death: how a deceased person's estate is divided from the death year's balance
// accounts and the will's settings, the alternate beneficiaries, the US estate tax and the
// provincial probate fee.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "foundation/QvUtils.h"
#include "items/loans/ZQFnEstate.h"
#include "foundation/ZQFnDecl.h"
#include "foundation/ZQFnDecl_YearValues.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnBalance.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFinItem.h"
#include "items/core/ZQFnPay.h"
#include "items/plans/ZQFnPortfolio.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "pipeline/ZQFnEngineSeam.h"
#include "pipeline/ZQFnEstate.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// A missing account record reads as 0, so the sums below need no null tests.
double V(const TAccountDate* ad, std::int32_t PeopleID) { return ad ? ad->FindVal(PeopleID) : 0; }

// The sum of the record's values held by charities.
double CharityVals(TModelData* md, const TAccountDate* ad) {
  double s = 0;
  if (!ad) return s;
  for (const TAccountVal* v : *ad) {
    TParticipant* p = md->Participants.FindByID(v->PeopleID);
    if (p && p->Status() == kStatusCharity) s += v->Val();
  }
  return s;
}

int SettingInt(const TFinItem* Will, const char* Key) {
  return StrToIntDef(Will->SpecProps().Values(Key), 0);
}

}  // namespace

// Fills erc in a fixed order: account records, receivers, estate values, one share per receiver,
// then the government, other and charity totals. CalcBenefShare reads valSpsPref and valAvail from
// erc, so both must be final before the share loop. Everything is worked out in death year
// dollars, and TodaysDollars discounts results only at the end. Without a will or a known deceased
// the values stay 0 and the lists empty.
void TModelData::CalcEstate(TEstateRec& erc, bool TodaysDollars) {
  TParticipant* deceased = Participants.FindByID(erc.PeopleID);
  erc.EstateWill = Balance ? Balance->EstateWills.Find(erc.PeopleID) : nullptr;
  erc.Benef = nullptr;
  erc.lParties.clear();
  erc.dlShares.Clear();
  erc.valLiquidAssets = erc.valAssets = erc.valExecutor = erc.valDefTrustee = erc.valTrustee = 0;
  erc.valSpsPref = erc.valAvail = erc.valGov = erc.valOther = erc.valChar = erc.valAllocChar = 0;
  erc.valWillChar = 0;
  if (!erc.EstateWill || !deceased) return;

  const std::int32_t D = deceased->LifeExpYear();
  auto find = [this](const char* name, std::int32_t year) { return Balance->FindAccountDate(name, year); };
  erc.adA1 = find("A1", D);
  erc.adA1_BA = find("A1_BA", D);
  erc.adA1_PF = find("A1_PF", D);
  erc.adLPF = find("LPF", D);
  erc.adPFSEG = find("PFSEG", D);
  erc.adUSEST = find("USEST", D);
  erc.adINSEST = find("INSEST", D);
  erc.adBequest = find("BQST", D);
  erc.adSBequest = find("SBQST", D);
  // This record and I1_INS_L are looked up in the year after death, the others in the death year
  // itself.
  erc.adSBequestB = find("SBQSTB", D + 1);
  erc.ad493 = find("493", D);
  erc.adE1_IT = find("E1ITFULL", D);
  erc.adJTWROSxS1 = find("JTWROSxS1", D);
  erc.adJTWROSxB1 = find("JTWROSxB1", D);
  erc.adPROB = find("PROB", D);
  erc.adSPSPREF = find("SPSPREF", D);
  erc.adL = find("ESTL", D);
  erc.adL_PF = nullptr;
  erc.adWILLxS1 = find("WILLxS1", D);
  erc.adWILLxB1 = find("WILLxB1", D);
  erc.adDBTRAN = find("DBTRAN", D);
  erc.adI1_INS_L = find("I1_INS_L", D + 1);
  erc.adPEWILLxS = find("PEWILLxS", D);
  erc.adPEWILLxB = find("PEWILLxB", D);
  erc.adA1_LI = find("A1_LI", D);
  TFinItem* will = erc.EstateWill;
  erc.Benef = will->lBenefs && will->lBenefs->Count() > 0 ? will->lBenefs->Get(0) : nullptr;

  const std::int32_t id = erc.PeopleID;
  auto v = [id](const TAccountDate* ad) { return V(ad, id); };

  // The receivers: the surviving heirs of the will first, then whoever the accounts name.
  auto receiver = [&](TParticipant* p) {
    // Refusing anyone already listed lets the later passes add people freely without giving a
    // receiver two shares.
    return p && p != deceased && p->Status() != kStatusCharity && p->Status() != kStatusJointVenture &&
           std::find(erc.lParties.begin(), erc.lParties.end(), p) == erc.lParties.end();
  };
  // CalcBenefShare repeats this test. The two must agree, or the residue would be worked out for
  // someone who is not among the receivers.
  bool heirSurvives = false;
  if (erc.Benef)
    for (int i = 0; i < erc.Benef->Count(); ++i) {
      auto* h = dynamic_cast<TParticipant*>(erc.Benef->Get(i)->Party);
      if (h && h->LifeExp > deceased->LifeExp) heirSurvives = true;
    }
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (receiver(p) && p->LifeExp > deceased->LifeExp && erc.Benef && erc.Benef->Find(p))
      erc.lParties.push_back(p);
  }
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!receiver(p)) continue;
    // A JTWROSxB1 entry is enough even at 0; the other accounts must hold a nonzero value for the
    // person.
    if ((erc.adJTWROSxB1 && erc.adJTWROSxB1->Find(p->ID)) || V(erc.adWILLxB1, p->ID) != 0 ||
        V(erc.adI1_INS_L, p->ID) != 0 || V(erc.adPEWILLxB, p->ID) != 0 || V(erc.adSBequestB, p->ID) != 0)
      erc.lParties.push_back(p);
  }

  // E1_IT is added here and taken off again in valAssets, so the liquid figure is before that tax.
  // With A1_PF 800, LPF 100, A1_BA 50, E1_IT 200 and the rest 0, valLiquidAssets is 950 and
  // valAssets 750.
  erc.valLiquidAssets = v(erc.adA1_PF) - v(erc.adLPF) + v(erc.adA1_BA) + v(erc.adE1_IT) - v(erc.adPFSEG);
  erc.valAssets = erc.valLiquidAssets - v(erc.adE1_IT) - v(erc.adUSEST) - v(erc.adPROB) + v(erc.adINSEST);

  const std::int32_t from = CurYear + 1;
  // The will's settings are amounts that grow with inflation from next year to the death year;
  // disc takes death year amounts the other way.
  auto grow = [&](double a) { return GrowByValueOverTime(from, D, &InflRate(), a, 0, 1); };
  auto disc = [&](double a) { return DiscountByValueOverTime(from, D, &InflRate(), a); };
  const double net = MaxZero(v(erc.adA1) - v(erc.adL));
  const std::string exec = will->SpecProps().Values("EXECUTOR");
  const std::size_t pct = exec.find('%');
  // Without a percent sign the setting is a whole amount and grows with inflation. With one, it
  // multiplies the net estate, which is already in death year dollars and so is not grown; text
  // that is not a number counts as 0.05.
  if (pct == std::string::npos)
    erc.valExecutor = grow(StrToIntDef(exec, 0));
  else
    erc.valExecutor = StrToFloatDefDot(std::string(exec).erase(pct, 1), 0.05) * net;
  // Tiered on the net estate: 1,500,000 gives 12,500 on the first 250,000, 30,000 on the next
  // 750,000 and 15,000 on the last 500,000, together 57,500.
  erc.valDefTrustee = 0.05 * std::min(net, 250000.0) +
                      0.04 * std::clamp(net - 250000.0, 0.0, 750000.0) + 0.03 * MaxZero(net - 1000000.0);
  const bool trustee = will->SpecProps().Values("TRUSTEE") == "1";
  const bool hasWill = will->SpecProps().Values("WILL") == "1";
  erc.valTrustee = trustee ? grow(SettingInt(will, "TRUSTEEVAL")) : 0;

  double x = erc.valAssets - v(erc.adBequest) - v(erc.adSBequest) - v(erc.adL) - grow(SettingInt(will, "LEGAL")) -
             grow(SettingInt(will, "FUNERAL")) - erc.valExecutor;
  // The spouse's preferential share cannot exceed what is left after bequests, debts and costs,
  // and is 0 when nothing is left.
  erc.valSpsPref = std::min(v(erc.adSPSPREF), MaxZero(x));
  // With a will the trustee's fee comes off; without one the preferential share does, since
  // CalcBenefShare pays it only in that case.
  x -= hasWill ? erc.valTrustee : erc.valSpsPref;
  // Support grows with inflation only under COLA, while EQSPS is taken as entered. CalcBenefShare
  // follows the same rule when it hands out these amounts.
  double support = SettingInt(will, "SUPPORT");
  if (will->SpecProps().Values("COLA") == "1") support = grow(support);
  erc.valAvail = x - SettingInt(will, "EQSPS") - support;

  // With no surviving heir the residue goes to the non party, which then receives it too.
  if (!heirSurvives && erc.valAvail != 0)
    if (TParticipant* np = Participants.FindByID(kNonPartyID); np && receiver(np)) erc.lParties.push_back(np);

  // lParties and dlShares are filled in step, one share per receiver in the same order.
  for (TParticipant* p : erc.lParties) {
    TBenefShareRec share;
    CalcBenefShare(erc, p, share, TodaysDollars);
    erc.dlShares.AddObject(share.Total, p);
  }

  if (erc.Benef)
    for (int i = 0; i < erc.Benef->Count(); ++i) {
      auto* h = dynamic_cast<TParticipant*>(erc.Benef->Get(i)->Party);
      // Rounded to whole dollars for each charity: 25 percent of 10,001 adds 2,500.
      if (h && h->Status() == kStatusCharity)
        erc.valChar += RoundToDecimals(erc.valAvail * erc.Benef->Get(i)->Share / 100, 0);
    }

  erc.valGov = v(erc.adE1_IT) + v(erc.adUSEST) + v(erc.adPROB);
  erc.valOther = grow(SettingInt(will, "LEGAL")) + v(erc.adL) + grow(SettingInt(will, "FUNERAL"));
  if (hasWill) erc.valOther += erc.valExecutor;
  if (trustee) erc.valOther += grow(SettingInt(will, "TRUSTEEVAL"));
  if (TodaysDollars) {
    erc.valGov = disc(erc.valGov);
    erc.valOther = disc(erc.valOther);
  }

  erc.valChar += v(erc.adBequest) + CharityVals(this, erc.adI1_INS_L);
  // Taken before the will's account gifts are added and before discounting, so it is in death year
  // dollars in either mode.
  erc.valAllocChar = erc.valChar;
  erc.valWillChar = 0;
  const double willChar = CharityVals(this, erc.adWILLxB1) + CharityVals(this, erc.adPEWILLxB);
  erc.valChar += willChar;
  erc.valWillChar += willChar;
  if (TodaysDollars) erc.valChar = disc(erc.valChar);

  // The charities party is appended after the share loop, with the total found here as its share.
  if (erc.valChar > 0)
    if (TParticipant* ch = Participants.FindByID(kCharitiesPartyID)) {
      erc.lParties.push_back(ch);
      erc.dlShares.AddObject(erc.valChar, ch);
    }
}

// Works out one receiver's part from the records and totals CalcEstate has put in erc, so it must
// run after valSpsPref and valAvail are set. The result is cleared first, which leaves zeros when
// a party or the will is missing. Each part is discounted on its own before the total is formed.
void TModelData::CalcBenefShare(TEstateRec& erc, TParticipant* Participant, TBenefShareRec& BenefShare,
                                bool TodaysDollars) {
  BenefShare = TBenefShareRec{};
  TParticipant* deceased = Participants.FindByID(erc.PeopleID);
  if (!Participant || !deceased || !erc.EstateWill) return;
  const std::int32_t D = deceased->LifeExpYear();
  const std::int32_t from = CurYear + 1;
  auto d = [&](double a) { return TodaysDollars ? DiscountByValueOverTime(from, D, &InflRate(), a) : a; };
  auto p = [&](const TAccountDate* ad) { return V(ad, Participant->ID); };
  TFinItem* will = erc.EstateWill;

  BenefShare.JTWROS = d(p(erc.adJTWROSxB1));
  if (will->SpecProps().Values("WILL") != "1") {
    // The deceased's residence province of the death year decides the spouse's rights on intestacy.
    const std::int32_t prov = Residences ? Residences->Find(deceased->ID, D, true) : 0;
    // The spouse's status is taken in the deceased's death year, the year valSpsPref belongs to.
    if (TEstate::SpouseEstateRights(prov, Participant->TaxStatus(D))) BenefShare.Sps = d(erc.valSpsPref);
  } else {
    BenefShare.Will = d(p(erc.adWILLxB1));
  }
  BenefShare.Liab = d(p(erc.adDBTRAN));
  const std::uint8_t ts = Participant->TaxStatus(Participant->LifeExpYear());
  // These are the EQSPS and support amounts CalcEstate took out of valAvail, so they do not also
  // sit in the residue.
  if (ts == 1 || ts == 2) {
    double support = SettingInt(will, "SUPPORT");
    if (will->SpecProps().Values("COLA") == "1") support = GrowByValueOverTime(from, D, &InflRate(), support, 0, 1);
    BenefShare.FamLaw = d(SettingInt(will, "EQSPS") + support);
  }
  BenefShare.SpecBeq = d(p(erc.adSBequestB));

  bool heirSurvives = false;
  if (erc.Benef)
    for (int i = 0; i < erc.Benef->Count(); ++i) {
      auto* h = dynamic_cast<TParticipant*>(erc.Benef->Get(i)->Party);
      if (h && h->LifeExp > deceased->LifeExp) heirSurvives = true;
    }
  double residue = 0;
  // With no surviving heir the whole residue goes to the non party and everyone else gets 0. A
  // surviving heir implies that Benef is set, so the other branch uses it without a null test.
  if (!heirSurvives) {
    if (Participant->ID == kNonPartyID) residue = erc.valAvail;
  } else if (TPayer* s = erc.Benef->Find(Participant)) {
    // A share of 25 in an available 400,000 gives 100,000, before discounting.
    residue = s->Share * erc.valAvail / 100;
    BenefShare.ResiduePr = s->Share;
  }
  BenefShare.Residue = d(residue);
  BenefShare.PE = d(p(erc.adPEWILLxB));
  BenefShare.Ins = d(p(erc.adI1_INS_L));
  // Liab is the one part that is subtracted, so a total can fall below 0.
  BenefShare.Total = BenefShare.JTWROS + BenefShare.Will + BenefShare.Sps - BenefShare.Liab + BenefShare.Residue +
                     BenefShare.FamLaw + BenefShare.SpecBeq + BenefShare.PE + BenefShare.Ins;
  if (Participant->ID == kCharitiesPartyID) {
    BenefShare.CashChar = V(erc.adBequest, erc.PeopleID);
    BenefShare.Total += BenefShare.CashChar;
  }
}

// Tries a series of fallbacks, each only while lst is still empty: a principal, then everyone with
// relation status 4, then the first candidate of any kind. A list that arrives filled gains nobody
// and is only validated; when no candidate exists it stays empty.
void TModelData::FindAltBenef(TParticipant* Participant, const TSharesList* lstUsed, TSharesList& lst,
                              bool AddPrincParty) {
  auto candidate = [&](TParticipant* c) {
    // IDs from -999 to 1 are refused, while -1000 and 2 pass. People already in lst or in lstUsed
    // are refused too.
    return c && c != Participant && !(c->ID > -1000 && c->ID < 2) && !lst.Find(c) &&
           !(lstUsed && lstUsed->Find(c));
  };
  // A principal: in a personal plan a person, never a corporation, trust, joint venture or
  // partnership, whose status is the principals' too.
  auto firstPrincipal = [&] {
    for (int i = 0; i < Participants.Count(); ++i)
      if (TParticipant* c = Participants.Get(i); candidate(c) && IsPrincipalParty(c)) {
        lst.AddShare(c, 100);
        return;
      }
  };
  if (Participant && Participant->RelStatus() == 6 && lst.Count() == 0) firstPrincipal();
  if (AddPrincParty && lst.Count() == 0) firstPrincipal();
  // Unlike the other steps, this one takes everyone who matches, each at 100, so the shares can
  // exceed 100 in sum until Validate runs.
  if (lst.Count() == 0)
    for (int i = 0; i < Participants.Count(); ++i)
      if (TParticipant* c = Participants.Get(i); candidate(c) && c->RelStatus() == 4) lst.AddShare(c, 100);
  if (lst.Count() == 0)
    for (int i = 0; i < Participants.Count(); ++i)
      if (TParticipant* c = Participants.Get(i); candidate(c)) {
        lst.AddShare(c, 100);
        break;
      }
  if (lst.Count() > 0) lst.Validate(-1, 2);
}

namespace {

// Searches an item and its children to any depth and stops at the first holding found. An excluded
// item hides its whole branch.
bool HoldsUSEstate(TFinItem* fi, TParticipant* Party, std::int32_t Year) {
  if (fi->isExclude()) return false;
  auto share = [&](const TPay* pay) { return pay && pay->ShareVal(Party) > 0; };
  if (auto* a = dynamic_cast<TAsset*>(fi); a && a->US() && a->Ownership &&
                                            share(a->Ownership->PayByYear(Year)))
    return true;
  if (auto* port = dynamic_cast<TPortfolio*>(fi); port && port->Ownership) {
    const TPay* pay = port->Ownership->PayByYear(Year);
    // share comes first because it also rejects a null pay, which Props would otherwise be called
    // on.
    if (share(pay) && !pay->Props().empty() && GetAllocRefUSForEstatePercent(pay->Props()) > 0) return true;
  }
  for (int i = 0; i < fi->Children.Count(); ++i)
    if (HoldsUSEstate(fi->Children.Get(i), Party, Year)) return true;
  return false;
}

}  // namespace

// Looks only at the party's last year. An exception anywhere ends the scan with false, so false
// means that nothing was found or that the scan could not finish.
bool TModelData::IsPartyUSEstateOwner(TParticipant* Party) {
  if (!Party) return false;
  try {
    for (int i = 0; i < Count(); ++i)
      if (HoldsUSEstate(Get(i), Party, Party->LifeExpYear())) return true;
  } catch (const std::exception&) {
    return false;
  }
  return false;
}

bool TModelData::HasHenson() const { return TBenef::HasHenson(Participants); }

// Adds to EBenef the heirs of the first beneficiary set who outlive the participant, and turns to
// the contingent set only when none of them does. Shares are passed on as they stand: if one of
// two 50 percent heirs has died, the other is added with 50.
void TModelData::AddEstaeBenef(TBenef& EBenef, TParticipant* Participant) {
  if (!Participant) return;
  TFinItem* will = FindByEntryIDOwned({-2483}, Participant->ID, false);
  if (!will || !will->lBenefs || will->lBenefs->Count() == 0) return;
  const TBenef* b = will->lBenefs->Get(0);
  auto addFrom = [&](const TSharesList& from) {
    bool added = false;
    for (int i = 0; i < from.Count(); ++i) {
      const TPayer* s = from.Get(i);
      auto* h = dynamic_cast<TParticipant*>(s->Party);
      // A share of 0 is accepted and counts as added, which keeps the contingent set out of use.
      // An heir whose last year is the participant's own does not count as surviving.
      if (s->Share >= 0 && h && h->LifeExpYear() > Participant->LifeExpYear()) {
        EBenef.AddShare(h, s->Share);
        added = true;
      }
    }
    return added;
  };
  if (!addFrom(*b) && b->Contingent && b->Contingent->Count() > 0) addFrom(*b->Contingent);
}

std::int32_t TModelData::MaxJointYear() {
  // -1 marks a year not yet worked out; afterwards the stored value is returned until the field is
  // set back to -1.
  if (fMaxJointYear == -1) fMaxJointYear = MaxOutputUntilX(-1, {PEOPLE_PRT});
  return fMaxJointYear;
}

namespace {

// The unified US estate and gift tax schedule: threshold, base tax, rate.
struct TUSRow {
  double Over, Base, Rate;
};
// Each base is the tax accumulated up to that threshold, for example 1,800 + 0.20 * 10,000 = 3,800
// at 20,000. A changed rate or threshold therefore means new bases in every later row, and the
// rows must stay in ascending order for the search below.
constexpr std::array<TUSRow, 12> kUSSchedule{{{0, 0, 0.18},
                                               {10000, 1800, 0.20},
                                               {20000, 3800, 0.22},
                                               {40000, 8200, 0.24},
                                               {60000, 13000, 0.26},
                                               {80000, 18200, 0.28},
                                               {100000, 23800, 0.30},
                                               {150000, 38800, 0.32},
                                               {250000, 70800, 0.34},
                                               {500000, 155800, 0.37},
                                               {750000, 248300, 0.39},
                                               {1000000, 345800, 0.40}}};

double USScheduleTax(double Amount) {
  if (Amount <= 0) return 0;
  const TUSRow* row = &kUSSchedule[0];
  // The last row whose threshold lies below the amount wins. 300,000 uses the 250,000 row: 70,800
  // + 0.34 * 50,000 = 87,800.
  for (const TUSRow& r : kUSSchedule)
    if (r.Over < Amount) row = &r;
  return row->Base + row->Rate * (Amount - row->Over);
}

constexpr double kUSCreditRate = 0.4;

}  // namespace

// Converts both values to US dollars with USRate, since the schedule and the exclusion are in that
// currency, and divides the tax by the same rate on the way back.
double TModelData::USEstateTax(double USVal, double AllVal, std::int32_t Year) {
  const double r = USRate;
  if (r == 0) return 0;  // no exchange rate: nothing can be converted
  const double us = USVal * r;
  const double all = AllVal * r;
  const double tentative = USScheduleTax(us);
  double credit = 0;
  if (all > 0) {
    TTaxValue exclusion;
    exclusion.fDefValue = 13610000;
    exclusion.fInflated = true;
    exclusion.fGovInflated = true;
    // Before inflation the full credit is 0.4 * 13,610,000 = 5,444,000; from 2026 on, half of it.
    double c = kUSCreditRate * InflateTaxValue(exclusion, -1);
    if (Year >= 2026) c /= 2;
    // The credit is reduced to the US part of the whole estate. With 1,000,000 of 4,000,000 in the
    // US and a full credit of 5,444,000, it is 1,361,000, more than the tentative tax of 345,800,
    // so no tax is due.
    credit = MaxZero(c * us / all);
  }
  // Credit beyond the tentative tax is lost and never turns into a refund.
  return MaxZero((tentative - credit) / r);
}

// Computes the fee from Val2 with one rule per province ID. Where a province calls deduct, the
// named debt account is first taken off the value, but only when LivingProv is set and a balance
// exists. That call must precede the bands, which read the reduced value.
double TModelData::CalcEstateAdministrationTaxes(bool LivingProv, std::int32_t ProvinceID, std::int32_t PrincID,
                                                 std::int32_t Year, double Val2) {
  double v = Val2;
  auto deduct = [&](const char* account) {
    if (LivingProv && Balance) v -= Balance->FindVal(account, Year, PrincID, 0);
  };
  auto nearest = [](double x) { return RoundToDecimals(x, 0); };
  // Rows must run from the highest threshold down, as the first one exceeded decides the fee. A
  // value exactly on a threshold falls to the row below: 125,000 under ID 885 pays 275, not 400.
  // At 0 or less the fee is 0.
  auto bands = [&v](std::initializer_list<std::pair<double, double>> rows) {
    for (const auto& [over, fee] : rows)
      if (v > over) return fee;
    return 0.0;
  };
  switch (ProvinceID) {
    case 885:
      deduct("L");
      return bands({{250000, 525}, {125000, 400}, {25000, 275}, {10000, 135}, {0, 35}});
    case 886: {
      deduct("LM");
      double fee = 0, a = v;
      // The upper band is charged before the value is capped for the lower one. 80,000 pays 14 *
      // 30 + 6 * 25 + 208 = 778.
      if (a > 50000) fee += 14 * nearest((a - 50000) / 1000);
      a = std::min(a, 50000.0);
      if (a > 25000) fee += 6 * nearest((a - 25000) / 1000);
      if (v > 0) fee += 208;
      return fee;
    }
    case 888:
      // Above 20,000 the rate applies to the entire value, not just the excess: 30,000 pays 150.
      if (v > 20000) return 5 * v / 1000;
      return bands({{15000, 100}, {10000, 75}, {5000, 50}, {0, 25}});
    case 889:
      if (v > 1000) return 60 + 0.006 * (v - 1000);
      return v > 0 ? 60 : 0;
    case 890: {
      double fee = bands({{50000, 1003}, {25000, 358.15}, {10000, 215.20}, {0, 85.60}});
      // Adds to the flat 1,003 for each thousand above 100,000, rounded to the nearest: 150,000
      // pays 1,003 + 847.50 = 1,850.50.
      if (v > 100000) fee += 16.95 * nearest((v - 100000) / 1000);
      return fee;
    }
    case 892:
      deduct("LM");
      // Charged on the excess only and without rounding to thousands: 150,000 pays 1,500.
      return v > 50000 ? 15 * (v - 50000) / 1000 : 0;
    case 893: {
      double fee = bands({{50000, 400}, {25000, 200}, {10000, 100}, {0, 50}});
      if (v > 100000) fee += 4 * nearest((v - 100000) / 1000);
      return fee;
    }
    case 895:
      deduct("LM");
      // The value is rounded to the nearest thousand first, so 100,400 pays 700 and a value of 400
      // pays nothing.
      return v > 0 ? 7 * nearest(v / 1000) : 0;
    case 5613:
      deduct("L");
      return bands({{250000, 435}, {125000, 325}, {25000, 215}, {10000, 110}, {0, 30}});
    case 5614:
      deduct("L");
      return bands({{250000, 400}, {125000, 300}, {25000, 200}, {10000, 100}, {0, 25}});
    case 5615:
      deduct("L");
      return v > 25000 ? 140 : 0;
    default:
      return 0;  // Manitoba, Quebec and any other province: no fee here
  }
}

}  // namespace zq
