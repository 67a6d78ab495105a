// Estate at death, wind-up and sale of a share holding.
#include <algorithm>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/corporate/ZQFnPCShares.h"
#include "model/ZQFnModelData.h"

namespace zq {

// Any earlier "DTAUTOSELL" record is dropped before the new one goes in, so repeated calls leave
// one such sale, dated 31 December of the latest SellYear. The arrays are rebuilt from the pays
// first and written back before the projection runs.
void TPCShares::SellAsset(std::int32_t SellYear) {
  DecodeOps();
  std::erase_if(aSell, [](const TPCSharesOpRec& op) { return op.Props == "DTAUTOSELL"; });
  const TDateTime d = EncodeDate(SellYear, 12, 31);
  TPCSharesOpRec s;
  s.OpType = PCSOP_SELL;
  s.DspType = DSPSELL;
  s.UID = DateUID(d);
  s.Date = d;
  s.Num = NumInDate(d);
  s.Cost = s.Price = 10.0;
  s.PriceAuto = true;
  s.PartyID = GetPartyId();
  s.Props = "DTAUTOSELL";
  aSell.push_back(s);
  EncodeOps();
  ApplyRate();
}

// The old year and the method are ignored, because the previous wind-up sale is found by its
// "WUAUTOSELL" tag whatever its date. With ReCalc false nothing is decoded, stored or projected:
// aSell must already be filled, and the caller has to encode it afterwards.
void TPCShares::SetWindUpActionBenef(std::int32_t, std::int32_t NewWindUpYear, bool ReCalc, std::int32_t) {
  const TDateTime W = EncodeDate(NewWindUpYear, 12, 31);
  if (ReCalc) DecodeOps();
  double price = 10.0;
  // Walking backwards keeps the remaining indexes valid while records are deleted. The price of
  // the removed sale carries over to its replacement.
  for (int i = static_cast<int>(aSell.size()) - 1; i >= 0; --i)
    if (aSell[i].Props == "WUAUTOSELL") {
      price = aSell[i].Price;
      DeleteIndex(aSell, i);
    }
  // With DSPNONE the old wind-up sale is removed and none takes its place.
  if (WindUpAction != DSPNONE) {
    TPCSharesOpRec s;
    s.OpType = PCSOP_SELL;
    s.DspType = WindUpAction;
    s.DspPartyID = WindUpActionTo;
    s.UID = DateUID(W);
    s.Date = W;
    s.Num = NumInDate(W);
    s.Cost = s.Price = price;
    s.PriceAuto = true;
    s.PartyID = GetPartyId();
    s.Props = "WUAUTOSELL";
    aSell.push_back(s);
    // The comparison is strict, so the record just added, dated W itself, survives. For a wind-up
    // in 2030, a sale of 31 December 2030 stays and one of January 2031 goes.
    std::erase_if(aSell, [&](const TPCSharesOpRec& op) { return op.Date > W; });
  }
  if (ReCalc) {
    EncodeOps();
    ApplyRate();
  }
}

void TPCShares::DeleteWindUpActionBenef(std::int32_t) {
  DecodeOps();
  std::erase_if(aSell, [](const TPCSharesOpRec& op) { return op.Props == "WUAUTOSELL"; });
  EncodeOps();
  ApplyRate();
}

// Three sources are tried in turn: transfers recorded in aSell from CurYear on, then the single
// disposition read by DecodeDisp, then the distribution read by DecodeDistr. A later source counts
// only when the earlier ones gave nothing.
void TPCShares::GetTransferredBenef(TBenefList& BenefList) {
  DecodeOps();
  TParticipant* H = md ? md->GetParticipantByID(GetPartyId()) : nullptr;
  bool added = false;
  for (const TPCSharesOpRec& op : aSell) {
    if (YearOf(ToFinDate(op.Date)) < CurYear || op.DspType != DSPTRANSIND) continue;
    auto b = std::make_unique<TBenef>();
    b->DspType = DSPTRANSIND;
    b->DspParty = md ? md->GetParticipantByID(op.DspPartyID) : nullptr;
    b->SetDspDate(op.Date);
    b->Participant = H;
    BenefList.Add(b.release());
    added = true;
  }
  if (added) return;
  TBenef read;
  DecodeDisp(&read, -1);
  if (!read.Participant) read.Participant = H;
  if (read.DspType != DSPNONE) {
    auto b = std::make_unique<TBenef>();
    b->Assign(&read);
    BenefList.Add(b.release());
    return;
  }
  // Each share becomes a record of its own. DspParty stays null for a party that is not a
  // TParticipant, but the share still names it.
  DecodeDistr(&read);
  for (int i = 0; i < read.Count(); ++i) {
    auto b = std::make_unique<TBenef>();
    b->DspType = read.DspType;
    b->DspParty = dynamic_cast<TParticipant*>(read.Get(i)->Party);
    b->AddShare(read.Get(i)->Party, read.Get(i)->Share);
    b->SetDspDate(read.DspDate());
    b->Participant = H;
    BenefList.Add(b.release());
  }
}

// The year argument is ignored: each ownership pay is checked for holders whose life expectancy
// ends in its year. The result is true once some holder's part is left to a donation or has no
// beneficiaries.
bool TPCShares::CalcEstate(TSharesList* CostBases, std::int32_t) {
  for (TFinItem* c : {JTWROS, JTWROS1, Beneficiaries, Beneficiaries1, EstUS, Donate, DonCG})
    if (c && c != this) c->ClearPays();
  if (!Ownership || !Ownership->Pays()) return false;
  bool result = false;
  const bool donation = IsDonation() != -1;
  const TPaysList& pays = *Ownership->Pays();
  for (int pi = 0; pi < pays.Count(); ++pi) {
    const TPay* P = pays.Get(pi);
    const std::int32_t Y = P->Year();
    for (int k = 0; k < P->Count(); ++k) {
      auto* H = dynamic_cast<TParticipant*>(P->Get(k)->Party);
      if (!H || H->LifeExpYear() != Y) continue;
      const double h = P->Get(k)->Share;
      TBenef* B = Ownership->BenefsAct() ? Ownership->BenefsAct()->FindByParticipant(H) : nullptr;
      // Shares are percentages: a value of 200,000 held at 25 gives 50,000. Promissory notes are
      // added to s only, so b0 remains the value of the shares alone for the gain below.
      const double b0 = P->Val() * h / 100;
      double s = b0;
      if (PromissoryNotes)
        if (const TPay* pn = PromissoryNotes->PayByYear(Y)) s += pn->Val() * pn->ShareVal(H) / 100;
      if (RedemptionsPN)
        if (const TPay* rp = RedemptionsPN->PayByYear(Y)) s += rp->Val() * rp->ShareVal(H) / 100;
      if (donation && pi == pays.Count() - 1) {
        result = true;
        continue;
      }
      if (!B || B->Count() == 0) {
        result = true;
        continue;
      }
      const double cbH = CostBases ? CostBases->ShareVal(H) : 0;
      if (Beneficiaries && Beneficiaries != this) {
        auto p = std::make_unique<TPay>(Y);
        p->AddShare(H, 100);
        p->SetNomVal(s);
        Beneficiaries->AddPay(std::move(p));
      }
      if (Beneficiaries1 && Beneficiaries1 != this) {
        auto p = std::make_unique<TPay>(Y);
        p->CopySharesFrom(B);
        p->Validate(-1, 6);
        p->SetNomVal(s);
        Beneficiaries1->AddPay(std::move(p));
      }
      double realised = 0;
      TSharesList passed;
      for (int j = 0; j < B->Count(); ++j) {
        const TPayer* b = B->Get(j);
        int pct = 0;
        bool fixed = false;
        if (B->Participant)
          GetTransferTaxShare(B->Participant, b->Party, this, B->Participant->LifeExpYear(), pct, fixed);
        // A fixed percentage from GetTransferTaxShare takes precedence over the beneficiary's own
        // realisation percentage.
        const double g = fixed ? pct : B->GetRealizeCG(j);
        const bool cgOn = !BuySell || BuySell->SpecProps().Values("CG") != "NO";
        if (g > 0 && cgOn) {
          realised += b->Share;
          // The cost base passed on rises by the realised part of the gain. With s 1,000, cbH 400,
          // g 50 and a share of 25, it is (600 * 0.5 + 400) * 0.25 = 175; without realisation it
          // would be 100.
          passed.AddShare(b->Party, ((s - cbH) * g / 100 + cbH) * b->Share / 100);
        } else {
          passed.AddShare(b->Party, cbH * b->Share / 100);
        }
      }
      if (CostBases && CostBases->Count() > 0 && realised > 0) {
        double G = b0 * realised / 100 - cbH;
        G = GetEstCG(H, b0, G);
        for (int j = 0; j < B->Count(); ++j) {
          const TPayer* b = B->Get(j);
          auto* E = dynamic_cast<TParticipant*>(b->Party);
          TFinItem* target = E && E->Status() == 20 ? DonCG : EstCG;
          if (!target || target == this) continue;
          int pct = 0;
          bool fixed = false;
          if (B->Participant)
            GetTransferTaxShare(B->Participant, b->Party, this, B->Participant->LifeExpYear(), pct, fixed);
          const double g = fixed ? pct : B->GetRealizeCG(j);
          TPay* p = target->PayByYear(Y);
          // The year's pay is created once, and later beneficiaries add to it.
          if (!p) {
            auto np = std::make_unique<TPay>(Y);
            np->AddShare(H, 100);
            p = np.get();
            target->AddPay(std::move(np));
          }
          p->AddAbsNomVal(H, G * g / 100 * b->Share / 100);
        }
      }
      // Passed cost bases are entered only after all beneficiaries are worked out. A party already
      // listed keeps its figure, and an empty list stays empty.
      if (CostBases && CostBases->Count() > 0)
        for (int j = 0; j < passed.Count(); ++j)
          if (!CostBases->Find(passed.Get(j)->Party)) CostBases->AddShare(passed.Get(j)->Party, passed.Get(j)->Share);
    }
  }
  return result;
}

}  // namespace zq
