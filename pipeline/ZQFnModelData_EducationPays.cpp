// The automatic education payments: who pays a child's education expenses, and the year's
// expenses drawn from the child's education cash sources.
#include <algorithm>
#include <map>
#include <memory>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnDecl.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnPay.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/plans/ZQFnRESP.h"
#include "pipeline/ZQFnAutoPayCalls.h"
#include "pipeline/ZQFnAutoPayUtil.h"
#include "platform/ZQDateTime.h"

namespace zq {

using autopay::Exactly;
using autopay::LineItem;

namespace {

// A null item gives null here and never reaches RoleChild, and the result is tested before it is
// dereferenced.
TFinItem* Role(TFinItem* fi, TAutoPayChild r) { return fi ? autopay::RoleChild(fi, r) : nullptr; }

// The nominal value is read before Clear and set again once the share is in, so the pay keeps its
// amount while the child becomes its one payer at 100.
void OnlyPayer(TPay* Pay, TParty* Child) {
  const double nom = Pay->NomVal();
  Pay->Clear();
  Pay->AddShare(Child, 100);
  Pay->SetNomVal(nom);
}

// Adds Amount to the pay for each payer of From in its share.
void AddByShares(TPay* To, const TSharesList& From, double Amount) {
  // A share without a party is skipped and its portion is not spread over the others: 1000 split
  // 60/40, with no party on the 40, adds 600.
  for (int i = 0; i < From.Count(); ++i) {
    const TPayer* p = From.Get(i);
    if (p->Party) To->AddAbsNomVal(p->Party, Amount * p->Share / 100);
  }
}

}  // namespace

// Works in three passes over the child's expenses: old cash payments are cleared, then the child's
// RESP withdrawals of each year are used up in list order, and last the uncovered part is charged
// to the expense's own payers. The order matters, because the last pass measures what is missing
// against the pays the second one made.
void TModelData::CalcEducationPayers(TParticipant* K) {
  if (!K) return;
  TFinItemList resps;
  FindByClassOwned(&resps, autopay::Classes({icl::TRESP}), K->ID, false);
  TStringList uses;
  ListEducationCashUse(uses, K->ID, 0, false);
  std::int32_t last = 0;
  // The latest end year bounds both year loops; with no expenses it stays 0 and neither loop runs.
  for (int i = 0; i < uses.Count(); ++i) last = std::max(last, YearOf(LineItem(uses, i)->dtEnd()));
  for (int i = 0; i < uses.Count(); ++i) {
    TFinItem* u = LineItem(uses, i);
    if (autopay::KindOfAny(u, {icl::TEducation, icl::TEducationExpense}))
      if (TFinItem* cp = Role(u, TAutoPayChild::CashPayment)) cp->ClearPays();
  }
  for (std::int32_t y = CurYear; y <= last; ++y) {
    double a = 0;
    for (TFinItem* r : resps) a += ItemPayPartyValByYear(Role(r, TAutoPayChild::Withdraw), y, K->ID);
    for (int i = 0; i < uses.Count(); ++i) {
      TFinItem* u = LineItem(uses, i);
      TFinItem* cp = Role(u, TAutoPayChild::CashPayment);
      const TPay* e = u->PayByYear(y);
      if (!cp || !e || !(e->Val() > 0)) continue;
      auto q = std::make_unique<TPay>(y);
      // The pool serves expenses in list order. With 5000 withdrawn and expenses of 3000 and 4000,
      // the first pay gets 3000, the second the remaining 2000, and later ones get a pay of 0.
      q->SetNomVal(std::min(e->Val(), a));
      // Props records the RESP-covered amount alone. CalcEducationAutoPD reads it back as its
      // starting value, so it must not include what the last pass adds.
      q->SetProps(FloatToStrDot(q->NomVal()));
      q->AddShare(K, 100);
      cp->AddPay(std::move(q));
      a = std::max(a - e->Val(), 0.0);
    }
  }
  for (int i = 0; i < uses.Count(); ++i) {
    TFinItem* u = LineItem(uses, i);
    TFinItem* cp = Role(u, TAutoPayChild::CashPayment);
    if (!cp) continue;
    for (std::int32_t y = CurYear; y <= last; ++y) {
      const TPay* e = u->PayByYear(y);
      if (!e) continue;
      if (TPay* q = cp->PayByYear(y)) {
        const double qv = q->Val();
        // An expense of 4000 with 2000 already covered charges the other 2000 by the expense's
        // shares, 1000 each for two equal payers.
        if (e->Val() > qv) AddByShares(q, *e, e->Val() - qv);
      } else {
        // A copy is changed, not the expense's own pay, and it brings the expense's payers with
        // it.
        std::unique_ptr<TPay> c = e->Clone();
        c->SetRuleNo(0);
        c->SetNomVal(e->Val());
        c->SetProps("");
        cp->AddPay(std::move(c));
      }
    }
  }
}

// Draws one year's expenses from the child's cash sources in list order when NeedCalc is set, then
// posts the expenses and sources to the balance in either case. With no expenses it returns before
// anything is posted.
void TModelData::CalcEducationAutoPD(std::int32_t Y, TParticipant* K, bool NeedCalc) {
  if (Product() != PROD_KX && Product() != PROD_KXUS) return;
  if (!K || K->GetTaxVal(TAX_EDUCATIONAUTOPD) != 1 || !K->IsEducationChild()) return;
  TStringList uses;
  ListEducationCashUse(uses, K->ID, Y, true);
  if (uses.Count() == 0) return;
  TStringList sources;
  ListEducationCashSource(sources, K->ID, false);
  if (NeedCalc) {
    // Remembers what earlier expenses took from a portfolio or ordinary source this year.
    // Withdrawal sources do not use it; their ownership pay is read afresh for each expense.
    std::map<TFinItem*, double> used;
    for (int i = 0; i < uses.Count(); ++i) {
      TFinItem* u = LineItem(uses, i);
      const TPay* e = u->PayByYear(Y);
      TFinItem* cpItem = Role(u, TAutoPayChild::CashPayment);
      if (!cpItem) continue;
      TPay* cp = cpItem->PayByYearEx(Y);
      // Starting again from the amount in Props keeps a repeated run from adding to its previous
      // result.
      cp->SetNomVal(StrToFloatDefDot(cp->Props(), 0));
      OnlyPayer(cp, K);
      if (!e) continue;
      const std::string useID = std::to_string(u->ItemID());
      for (int j = 0; j < sources.Count(); ++j) {
        // Measured again for each source, so the loop ends as soon as the expense is covered.
        const double n = e->Val() - cp->NomVal();
        if (!(n > 0)) break;
        TFinItem* s = LineItem(sources, j);
        const std::string wdiid = s->SpecProps().Values("WDIID");
        // A WDIID ties a source to the one expense with that item ID; without it the source serves
        // any expense.
        const bool forThisUse = wdiid.empty() || wdiid == useID;
        const bool withdrawal = Exactly(s, {icl::TRESP, icl::TTFSA}) ||
                                (Exactly(s, {icl::TPortfolioX, icl::TPortfolioITF}) && forThisUse);
        if (Exactly(s, {icl::TPortfolioX}) && !forThisUse) continue;
        if (withdrawal) {
          const TPay* o = s->Ownership ? s->Ownership->PayByYear(Y) : nullptr;
          if (!o) continue;
          // The draw is limited by both the uncovered expense and the year's ownership value.
          const double g = std::min(n, o->Val());
          if (!(g > 0)) continue;
          const bool resp = Exactly(s, {icl::TRESP});
          TFinItem* wdItem = Role(s, Exactly(s, {icl::TTFSA}) ? TAutoPayChild::DCPWD : TAutoPayChild::Withdraw);
          if (!wdItem) continue;
          TPay* w = wdItem->PayByYearEx(Y);
          if (resp)
            w->AddAbsNomVal(K, g);
          else
            w->SetNomVal(w->NomVal() + g);
          w->SetNode(true);
          if (resp) {
            // The text carries the year's whole withdrawal, which may include draws for earlier
            // expenses, not just g.
            w->SetProps("0;0;" + FloatToStrDot(w->NomVal()) + ":0:0;");
            if (auto* plan = ItemAs<TRESP>(s); plan && plan->AutoWDLastYear < Y) plan->AutoWDLastYear = Y;
          } else {
            w->Assign(o);
          }
          autopay::ApplyRate(s);
          const double a = std::min(e->Val() - cp->NomVal(), g);
          if (resp)
            cp->AddAbsNomVal(K, a);
          else
            AddByShares(cp, *w, a);
        } else if (Exactly(s, {icl::TPortfolio})) {
          double m = 0;
          for (TAutoPayChild r : {TAutoPayChild::Holdings, TAutoPayChild::Dividends, TAutoPayChild::Interest})
            if (TFinItem* c = Role(s, r); c && c->oEntry)
              m += Balance->FindVal(std::to_string(c->oEntry->EntryID), Y, K->ID, 0);
          if (!(m > 0)) continue;
          // With a balance of 5000, 3000 already used and 4000 needed, this takes 2000; the next
          // expense then finds nothing left.
          const double a = std::max(0.0, std::min(n, m - used[s]));
          used[s] += a;
          cp->AddAbsNomVal(K, a);
        } else {
          const TPay* p = s->PayByYear(Y);
          if (!p) continue;
          const double a = std::max(0.0, std::min(n, p->Val() - used[s]));
          used[s] += a;
          AddByShares(cp, *p, a);
        }
      }
      // What the sources did not cover falls on the expense's own payers (unpaid without them).
      // Coverage counts every payer of the cash payment, so that a source paid by the child's
      // parents is not drawn twice and its share is not charged once more to the payers.
      const double rest = e->Val() - cp->NomVal();
      if (rest > 0) AddByShares(cp, *e, rest);
    }
  }
  // Runs backwards so that a deletion does not shift the entries still to be visited.
  for (int j = sources.Count() - 1; j >= 0; --j)
    if (!Exactly(LineItem(sources, j), {icl::TRESP, icl::TPortfolioX, icl::TPortfolioITF, icl::TTFSA}))
      sources.Delete(j);
  // The remaining RESPs, whoever owns them, join the list so they are posted too. Those already
  // listed are passed over to avoid posting them twice.
  TFinItemList resps;
  FindByClass(&resps, autopay::Classes({icl::TRESP}), false);
  for (TFinItem* r : resps) {
    bool listed = false;
    for (int j = 0; j < sources.Count() && !listed; ++j) listed = LineItem(sources, j) == r;
    if (listed) continue;
    autopay::ApplyRate(r);
    sources.AddObject(std::to_string(r->ItemID()), ItemObject(r));
  }
  ChangeBalanceValues(Y, uses, true, false, false);
  ChangeBalanceValues(Y, sources, true, false, false);
}

}  // namespace zq
