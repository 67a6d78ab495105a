// The first passes of a year of the US engine: the joint portfolio's pay of the year, each
// person's portfolio year (value, returns, turnover, sales at death, donated shares, transfers
// out, fees and the income postings), the spouse links, the count of young children, the OAS
// recovery and the household lists of the return.
#include <algorithm>
#include <string>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty.h"
#include "foundation/ZQfnTaxConsts.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnTaxShelter.h"
#include "items/plans/ZQFnPortfolio.h"
#include "items/plans/ZQFnPortfolioFees.h"
#include "platform/ZQDateTime.h"
#include "portfolio/ZQPTTools_Refs.h"
#include "projection/personal/us/ZQFnUSDonatedShares.h"
#include "projection/personal/ZQFnPersonYears.h"
#include "projection/personal/us/ZQFnUSEngine.h"

namespace zq {

namespace {

// The value left by a year the person held the joint account in is the person's part of it: the
// own account opened from it holds it at that part's cost.
void OpenFromJointPart(TFinItem* JointItem, TPortfolio& Pf, std::int32_t PeopleID, double Opening,
                       std::int32_t FromYear) {
  auto* jp = ItemAs<TPortfolio>(JointItem);
  TFinItem* own = jp ? jp->GetOwnership() : nullptr;
  const TPay* pay = own ? own->PayByYear(FromYear) : nullptr;
  if (!pay || pay->Count() <= 1 || pay->ShareVal(PeopleID) <= 0) return;
  HoldAtCost(Pf, Opening, SharesCost(*jp) * pay->ShareVal(PeopleID) / 100);
}

}  // namespace

TPortfolio* TKXUSEngine::CurPortfolio() const {
  return CurPersonRec ? ItemAs<TPortfolio>(CurPersonRec->PortfolioItem) : nullptr;
}

void TKXUSEngine::JointPortfolioOfYear() {
  // The ownership pay of the year names the principals who hold the account in the year, and
  // holds its value from the pay before. It is bound so in every year of the run, the years after
  // the joint holding ended too (a pay they hold; none is made for them), as a run of that year
  // alone binds it: the passes of the year and the next run read the year's holders from it, and
  // find the same ones whichever run wrote them.
  auto* jp = ItemAs<TPortfolio>(JointPortfolioItem);
  TFinItem* own = jp ? jp->GetOwnership() : nullptr;
  if (!own) {
    JointPortfolio = nullptr;
    return;
  }
  TPay* pay = JointPortfolio ? own->PayByYearEx(CurYear) : own->PayByYear(CurYear);
  if (pay) {
    pay->Clear();
    // The value the year starts from: the account's value in the first year, later the pay of the
    // last year the run projected (not that of the calendar year before, which a year the persons
    // of the years leave out never wrote).
    double nom = 0;
    if (YearIndex == 0) {
      nom = JointPortfolioItem->Value();
    } else if (const TPay* before = JointPayBefore(own, DrivingAccount, YearIndex)) {
      nom = before->Val();
    }
    for (std::int32_t id : Persons()) {
      TParticipant* p = Model->GetParticipantByID(id);
      if (p && p->fStatus == 1 && p->LifeExpYear() > CurYear) pay->AddShare(p, 50);
    }
    // A holding that lasts through the first year takes in each holder's own main account's
    // value today at its cost, as it takes in the holders' cash flows: the own accounts hold
    // nothing of their own while it lasts.
    if (YearIndex == 0 && JointPortfolio && pay->Count() > 1) {
      double owns = 0;
      for (std::int32_t id : Persons())
        if (pay->ShareVal(id) > 0)
          if (const auto* item = ItemAs<TPortfolio>(USGetPersonRecord(id)->PortfolioItem)) owns += item->Value();
      if (auto* shares = ItemAs<TPortfolioBaseShares>(JointPortfolio); shares && owns != 0)
        shares->AdjustShares(CurYear, owns, false, false, -1, false);
      nom += owns;
    }
    pay->SetNomVal(nom);
  }
  if (!JointPortfolio) return;
  JointPortfolioPay = pay;
  if (!pay || pay->Count() <= 1) {
    EndJointHolding();
  }
}

void TKXUSEngine::EndJointHolding() {
  // Every principal's record leaves it, those of the principals the year does not project too, so
  // that a principal projected again in a later year keeps the cash of the year in the own account
  // rather than in the pay of this year.
  JointPortfolio = nullptr;
  JointPortfolioPay = nullptr;
  for (const auto& rec : PersonRecords) {
    const TParticipant* p = Model->GetParticipantByID(rec->PartyID);
    if (p && p->fStatus == 1) rec->JointPortfolio = nullptr;
  }
}

int TKXUSEngine::JointHoldingEndIndex() const {
  auto* jp = ItemAs<TPortfolio>(JointPortfolioItem);
  if (!jp || !jp->GetOwnership()) return 0;
  return JointHoldingEnd(*Model, DrivingAccount);
}

double TKXUSEngine::JointShareToday(std::int32_t PeopleID) const {
  auto* jp = ItemAs<TPortfolio>(JointPortfolioItem);
  if (!jp) return 0;
  return JointShareOfToday(*Model, DrivingAccount, JointHoldingEndIndex(), PeopleID, jp->Value());
}

double TKXUSEngine::OpenJointShareToday(TPortfolio& Pf) {
  const double share = JointShareToday(CurPersonID);
  if (share != 0) Pf.AdjustShares(CurYear, share, false, false, -1, false);
  return share;
}

bool TKXUSEngine::LastProjectedValue(std::int32_t PeopleID, double& Value) const {
  return LastValueOfPerson(Acc[anPOWNXT], YearIndex, CurYear, PeopleID, Value);
}

void TKXUSEngine::PassPortfolios() {
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    TPortfolio* pf = CurPortfolio();
    if (!pf) continue;
    const bool joint = r.JointPortfolio != nullptr && JointPortfolioPay;
    if (joint) r.PortfolioIncome = JointPortfolioPay->NomVal() / 2;
    const std::string alloc = pf->GetAllocationStr(CurYear, FirstYear);
    // 3. the value at the start of the year
    if (YearIndex > 0) {
      const double inh = CV(anINH);
      // The value the person's last year projected left; the account's value today when no
      // earlier year projected the person (the cash waited in it), with the person's part of the
      // joint account's value today where the joint holding ended in the first year.
      double opening = 0;
      std::int32_t from = 0;
      if (!LastValueOfPerson(Acc[anPOWNXT], YearIndex, CurYear, CurPersonID, opening, &from))
        opening = (pf->ConvertOnImport ? pf->ConvertValueFromUS(pf->CURHOLD, pf->Value()) : pf->Value()) +
                  OpenJointShareToday(*pf);
      else if (!joint)
        OpenFromJointPart(JointPortfolioItem, *pf, CurPersonID, opening, from);
      r.PortfolioValue = inh + opening;
      if (inh != 0) pf->AdjustShares(CurYear, inh, false, false, -1, false);
    } else if (joint) {
      // The person's part of the joint account, which took in the own account's value today.
      r.PortfolioValue = JointPortfolioPay->PartyNomVal(CurPersonID);
    } else {
      r.PortfolioValue = (pf->ConvertOnImport ? pf->ConvertValueFromUS(pf->CURHOLD, pf->Value()) : pf->Value()) +
                         OpenJointShareToday(*pf);
    }
    // 4. the returns of the year
    double ir = 0, dr = 0, fdr = 0, cgr = 0, nav = 0, roc = 0, fees = 0;
    GetAllocRefReturns(alloc, ir, dr, fdr, cgr, nav, roc, fees, CurYear);
    fees = GetAllocRefFees(nullptr, alloc);
    if (GetAllocRefType(alloc) == PAT_Basic && pf->CGOverTime && pf->CGOverTime->Find(CurYear))
      nav = pf->CGOverTime->GetVal(CurYear);
    // 5. the part of the first year the portfolio earns in
    double part = 1;
    TDateTime prorateStart = EncodeDate(CurYear, 1, 1);
    if (CurYear == FirstYear) {
      if (GetAllocRefType(pf->CURHOLD) == PAT_Bnk) pf->SetStatementDate(CurrentDate);
      int y = 0, m = 0, d = 0;
      DecodeDate(std::max(prorateStart, pf->StatementDate()), y, m, d);
      prorateStart = EncodeDateSafe(CurYear, m, d);
      if (EncodeDate(FirstYear, 1, 1) == CurrentDate) prorateStart = CurrentDate;
      DecodeDate(prorateStart, y, m, d);
      part = (13 - m) / 12.0;
    }
    // 6. growth and income
    const double V = r.PortfolioValue;
    double CG = 0, I = 0, Dv = 0, G = 0, F = 0, M = 0;
    if (V > 0) {
      CG = std::max(0.0, V * cgr / 100);
      I = std::max(0.0, V * ir / 100);
      Dv = std::max(0.0, (dr + fdr) * V / 100);
      G = std::max(0.0, V * nav / 100);
      M = std::max(0.0, CV(anPMF) * V / 100);
      F = V * fees / 100;
      if (CurYear == FirstYear) {
        G *= part;
        pf->SpecProps().SetValue("NOWVAL", FloatToStrDot(V));
      }
      r.PortfolioGrowthBase = std::max(0.0, G - F) + V;
    } else {
      r.PortfolioGrowthBase = V;
    }
    r.PortfolioInterestPart1 = I;
    r.PortfolioFees = M;
    // 7. the person's part of the joint holding grows too
    if (joint) {
      JointPortfolioPay->SetNomVal(JointPortfolioPay->NomVal() + std::max(0.0, G - F));
      r.PortfolioIncome += std::max(0.0, G - F);
    }
    // 8. turnover
    Set(anPOWNXTTSH, r.PortfolioGrowthBase);
    double growthK = 1;
    if (CurYear == FirstYear && CurParticipant) {
      double first = 1, last = 1;
      GetYearFractions(first, last, CurParticipant->LifeExp, prorateStart);
      growthK = first;
    }
    double turnGain = 0;
    double T = V > 0 ? pf->TurnOverShares(CurYear, V, 0, growthK, turnGain, 0, false, 0) : 0;
    if (G > 0 && T > 0) r.PortfolioGrowthBase -= std::min(T, G);
    // 9. everything is sold in the year of death
    if (CurParticipant && CurParticipant->LifeExpYear() == CurYear) {
      double P = 100;
      if (TFinItem* will = Model->Balance->EstateWills.Find(CurPersonID))
        if (TBenefList* benefs = will->BenefsAct())
          for (TBenef* bf : *benefs) {
            if (!bf || bf->Participant != CurParticipant) continue;
            for (int k = 0; k < bf->Count(); ++k) {
              int percent = 100;
              bool fixed = false;
              if (!GetTransferTaxShare(CurParticipant, bf->Get(k)->Party, pf, CurYear, percent, fixed))
                P -= bf->Get(k)->Share;
            }
          }
      P = std::max(0.0, P);
      for (int k = 0; k < pf->Shares.Count(); ++k) {
        TPortSubclsShares* s = pf->Shares.Get(k);
        const double value = r.PortfolioGrowthBase * s->Share;
        if (s->NRate > 0) {
          if (value > 0) T += pf->SellShares(s, false, value, false) * P / 100;
        } else {
          T += pf->SellShares(s, false, value, false);
        }
      }
    }
    // 10. donated shares, never more than the portfolio holds
    double R = 0, donationGain = 0;
    if (DonatedShares)
      if (auto* don = ItemAs<TDonShares>(DonatedShares->Find(CurPersonID)))
        if (const TPay* pay = don->PayByYear(CurYear)) {
          R = std::max(0.0, std::min(pay->Val(), r.PortfolioValue));
          if (R > 0) {
            // The donation leaves through the library allocation of the year: first moved into the
            // donated sub-class where it holds less, the gain of that move counting, then sold out
            // of it. An allocation of any other kind gives the value up from the share records
            // alike, as does what the sub-class could not give.
            std::int32_t cls = 0, subcls = 0;
            don->GetClsSubCls(cls, subcls);
            TFinItem* own = pf->GetOwnership();
            const TPay* ownPay = own ? own->PayByYear(CurYear) : nullptr;
            const TUSDonationOut out = USTakeOutDonatedShares(*pf, ownPay ? ownPay->Props() : pf->CURHOLD, cls,
                                                              subcls, r.PortfolioValue, R);
            if (out.Done) donationGain = out.ReallocGain;
            const double plain = out.Done ? out.Left : R;
            if (plain > 0) pf->AdjustShares(CurYear, -plain, false, false, -1, false);
            AddTo(anE1, R);
            AddTo(anE1_LS, R);
            AddTo(anE1_LS_DN, R);
            PostEntryAccount(don->Expense, R, false);
          }
        }
    T += CG + donationGain;
    // 11. transfers out
    if (TFinItemList* outs = pf->TransOut())
      for (TFinItem* out : *outs) {
        TPay* pay = out ? out->PayByYear(CurYear) : nullptr;
        if (!pay) continue;
        const double amount = std::min(pay->NomVal(), V - R);
        if (std::abs(amount - pay->NomVal()) > 1) pay->SetNomVal(std::max(0.0, amount));
        if (amount > 0) {
          r.PortfolioGrowthBase -= amount;
          pf->AdjustShares(CurYear, -amount, false, false, -1, false);
        }
      }
    // 12.
    Set(anPOWNXT, r.PortfolioGrowthBase);
    // 13. income postings
    double Gn = T, D = Dv, In = I, Mf = M;
    if (CurYear == FirstYear) {
      Gn *= part;
      D *= part;
      In *= part;
      Mf *= part;
    }
    (void)Mf;
    r.PortfolioTaxedInterest = In;
    r.PortfolioTaxedDividends = D;
    r.PortfolioTaxedGains = Gn;
    AddTo(anI1, In + D + Gn);
    Append(anI1_PF, BV("I_PF") + In + D + Gn);
    Append(anI1_PF_I, BV("I_PF_I") + In + D + Gn);
    Append(anI1_PF_I_C, BV("I_PF_I_C") + Gn);
    Append(anI1_PF_I_D, BV("I_PF_I_D") + D);
    Append(anI1_PF_I_I, BV("I_PF_I_I") + In);
    PostEntryAccount(pf->Holdings, Gn, false);
    PostEntryAccount(pf->Dividends, D, false);
    PostEntryAccount(pf->Interest, In, false);
    // 14. management fee
    if (auto* mf = ItemAs<TPMF>(pf->FindPortMF())) {
      TFinItem* exp = mf->Expense;
      if (exp && exp->Entry()) {
        const std::string acc = std::to_string(exp->Entry()->EntryID);
        const double old = BV(acc);
        if (old > 0) Model->Balance->SummOrAdd("E1_XX", CurYear, CurPersonID, -old);
        if (M > 0) {
          AddTo(anE1, M);
          Model->Balance->SummOrAdd("E1_XX", CurYear, CurPersonID, M);
          PostEntryAccount(exp, M, true);
          Set(anTAs16, M);
        }
      }
    }
    // 15. additional portfolio fees
    if (pf->PortFees && pf->PortFees->Entry()) {
      const double old = BV(std::to_string(pf->PortFees->Entry()->EntryID));
      if (old > 0) Model->Balance->SummOrAdd("E1_XX", CurYear, CurPersonID, -old);
      double fee = pf->GetAddFees(CurYear, V);
      if (joint && JointPortfolioPay) fee *= JointPortfolioPay->ShareVal(CurPersonID) / 100;
      if (CurYear == FirstYear) {
        int y = 0, m = 0, d = 0;
        DecodeDate(CurrentDate, y, m, d);
        fee *= (13 - m) / 12.0;
      }
      if (fee > 0) {
        AddTo(anE1, fee);
        Model->Balance->SummOrAdd("E1_XX", CurYear, CurPersonID, fee);
        PostEntryAccount(pf->PortFees, fee, true);
      }
    }
  }
}

void TKXUSEngine::PassSpouseLinks() {
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    TUSPersonRec& r = *CurPersonRec;
    r.Spouse = nullptr;
    r.SpouseID = -1;
    for (int i = 0; i < Model->Participants.Count(); ++i) {
      TParticipant* p = Model->Participants.Get(i);
      if (p == CurParticipant) continue;
      const std::uint8_t s = p->TaxStatus(CurYear);
      if ((s == 1 || s == 2 || s == 8 || s == 9 || s == 12) && p->LifeExpYear() >= CurYear) {
        r.Spouse = p;
        r.SpouseID = p->ID;
        break;
      }
    }
  }
  ChildrenUnder13 = 0;
  for (int i = 0; i < Model->Participants.Count(); ++i) {
    const TParticipant* p = Model->Participants.Get(i);
    if (p->fRelStatus != 4 || p->TaxStatus(CurYear) != 5) continue;
    int by = 0, bm = 0, bd = 0;
    DecodeDate(p->Birthday(), by, bm, bd);
    if (by <= CurYear && p->AgeInYear(CurYear) <= 12) ++ChildrenUnder13;
  }
}

void TKXUSEngine::PassOASRecovery() {
  for (std::int32_t id : Persons()) {
    SelectPerson(id);
    const double oas = BV("OAS");
    double recovery = 0;
    if (oas > 0) {
      // This edition keeps no total income of the person for the year: the recovery is taken
      // on an income of 0 and so comes to 0.
      const double income = 0;
      recovery = std::min(oas, OASRecoveryRate *
                                   std::max(0.0, income - Model->InflateTaxValue(OASRecoveryThreshold, CurYear)));
      CurPersonRec->OASRecovery = recovery;
      TAccountDate* d = Model->Balance->FindOrAdd("1447")->FindOrAdd(CurYear);
      d->SetVal(CurPersonID, oas - recovery);
      if (TFinItem* item = Model->FindByEntryIDOwned({132272}, CurPersonID))
        d->AddFinItem(CurPersonID, oas - recovery, item->ItemID(), false, -1);
      if (recovery != 0) {
        Model->Balance->SummOrAdd("I1_GB", CurYear, CurPersonID, -recovery);
        AddTo(anI1, -recovery);
      }
    }
    Append(anOASCLBCK, CurPersonRec->OASRecovery);
    Set(anSBR, CurPersonRec->OASRecovery);
  }
}

void TKXUSEngine::PassHouseholdLists() {
  JointFilers.clear();
  HouseholdChildren.clear();
  MinorChildren.clear();
  for (std::int32_t id : Persons()) {
    const TParticipant* p = Model->GetParticipantByID(id);
    if (!p) continue;
    if (p->fStatus == 1 && p->TaxStatus(CurYear) == 9) JointFilers.push_back(id);
    if (p->fRelStatus == 4) {
      HouseholdChildren.push_back(id);
      if (p->AgeInYear(CurYear) < 18 || p->fDisabled) MinorChildren.push_back(id);
    }
  }
}

}  // namespace zq
