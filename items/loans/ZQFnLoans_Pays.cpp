// The yearly pays of a loan: the schedule of each set of terms written into the role children, the
// sets merged into one pay per year, the liability today and the payers of every pay.
#include <cmath>
#include <map>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Hands the new pay over to Item and returns a plain pointer, taken before the move empties p, so
// callers can go on editing a pay they don't own. A null PayersFrom leaves the pay without shares.
TPay* LpAddPay(TFinItem* Item, std::int32_t Year, double NomVal, const TPay* PayersFrom) {
  auto p = std::make_unique<TPay>(Year);
  p->SetNomVal(NomVal);
  if (PayersFrom) p->CopySharesFrom(PayersFrom);
  TPay* raw = p.get();
  Item->AddPay(std::move(p));
  return raw;
}

// The template of a year: the one of that year, else the first.
const TPay* LpTemplateOf(const std::vector<std::unique_ptr<TPay>>& T, std::int32_t Year) {
  for (const auto& p : T)
    if (p->Year() == Year) return p.get();
  // Null comes back only when there are no templates, and LpAddPay accepts that.
  return T.empty() ? nullptr : T.front().get();
}

// A role may point at the loan itself, in which case clearing it would wipe the loan's own pays.
void LpClear(TFinItem* Item, const TFinItem* Self) {
  if (Item && Item != Self) Item->ClearPays();
}

// "party=amount" items as amounts by party.
void LpAddParties(const std::string& Text, std::map<std::int32_t, double>& By) {
  // Repeated parties add up: "3=100,5=50,3=25" gives 125 for party 3 and 50 for party 5. An item
  // without "=" is skipped, and an amount that can't be read counts as 0.
  std::size_t from = 0;
  while (from < Text.size()) {
    std::size_t at = Text.find(',', from);
    if (at == std::string::npos) at = Text.size();
    const std::string item = Text.substr(from, at - from);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos)
      By[StrToIntDef(item.substr(0, eq), 0)] += StrToFloatDefDot(item.substr(eq + 1), 0);
    from = at + 1;
  }
}

// Writes one pay for the summed amounts, with shares in percent: 30 and 10 give a pay of 40 * K
// shared 75 to 25. A zero total writes nothing, which also keeps the division below valid. A party
// not found in the model gets no share, though its amount stays in the total.
void LpPartyPay(TFinItem* Item, TModelData* md, std::int32_t Year, const std::map<std::int32_t, double>& By,
                double K) {
  double total = 0;
  for (const auto& [id, v] : By) total += v;
  if (!Item || total == 0) return;
  TPay* p = LpAddPay(Item, Year, total * K, nullptr);
  for (const auto& [id, v] : By) {
    TParticipant* party = md ? md->GetParticipantByID(id) : nullptr;
    if (party) p->AddShare(party, v / total * 100);
  }
}

}  // namespace

// An entered balance wins over the schedule. Otherwise the balance of the last record dated today
// or earlier counts, which relies on records in date order. With balances 900, 800 and 700 and two
// dates passed the result is 800; before the first date or once all have passed it is 0.
double TMortgage::CurrentBalanceOf(const TLoanProps& T) {
  if (T.CurrBalanceChanged) return T.CurrBalance;
  if (!FPayments || FPayments->Count() == 0) return 0;
  const TDateTime today = ToFinDate(CurDate);
  double bal = 0;
  bool any = false, all = true;
  for (int i = 0; i < FPayments->Count(); ++i) {
    const TMortPaymentRec* r = FPayments->Get(i);
    if (!(r->PayDate > today)) {
      bal = r->Balance;
      any = true;
    } else {
      all = false;
    }
  }
  return any && !all ? bal : 0;
}

// Turns the schedule in FPayments into yearly pays on the role children, for the current set of
// terms. CalcPayments must have run first, as the schedule is dereferenced without a test. Old
// pays serve as payer templates, so they are cloned before being cleared.
void TMortgage::CalcPays() {
  TLoanProps* T = GetLoanProps();
  const TDateTime today = ToFinDate(CurDate);
  const std::int32_t curYear = YearOf(today);
  // 1.
  for (TFinItem* c : {Income, Interest, Insurance, PaidByEstate, Transfered, TaxExp, TaxInc, Book, DeductInterest})
    LpClear(c, this);
  // 2.
  if (Prepayments) {
    // Prepayments are not cleared like the other roles, because entered pays are input here. Those
    // marked "auto" were written by an earlier run; they go back to zero to be filled again, and
    // step 10 deletes the ones still at zero.
    Prepayments->SpecProps().SetValue("RuleNo", "5");
    Prepayments->SpecProps().SetValue("GERULVIS", "0");
    if (Prepayments->Pays())
      for (TPay* p : *Prepayments->Pays())
        if (p->Props() == "auto") p->SetNomVal(0);
  }
  // The clearing above has already happened, so a loan without terms ends up with those roles
  // empty.
  if (!T) return;
  // 3. Payer templates.
  std::vector<std::unique_ptr<TPay>> payTmpl, ownTmpl;
  // Must be read before Expense is cleared below; the insurance step in writeYear still needs the
  // earlier answer.
  const bool expenseHadPays = Expense && HasPays(Expense);
  if (expenseHadPays) {
    for (TPay* p : *Expense->Pays()) payTmpl.push_back(p->Clone());
  } else if (Ownership && HasPays(Ownership)) {
    for (TPay* p : *Ownership->Pays()) payTmpl.push_back(p->Clone());
  } else {
    // With no earlier payers, a single template shares equally between the owners. LpTemplateOf
    // then returns it for whatever year is asked.
    auto p = std::make_unique<TPay>(YearOf(T->LoanStart));
    if (TSharesList* owners = FindItemOwners(this))
      for (int i = 0; i < owners->Count(); ++i)
        if (owners->Get(i)->Party) p->AddShare(owners->Get(i)->Party, 0);
    if (p->Count() > 0) p->SetEqualShares();
    payTmpl.push_back(std::move(p));
  }
  if (Ownership && HasPays(Ownership))
    for (TPay* p : *Ownership->Pays()) ownTmpl.push_back(p->Clone());
  if (Expense) Expense->ClearPays();
  if (Ownership) Ownership->ClearPays();
  // A factor of zero means unset and would wipe out the amounts multiplied by it, so it is stored
  // back as 1.
  if (T->ExpInflKoef == 0) T->ExpInflKoef = 1;
  const double K = T->ExpInflKoef;
  const TFinItemSplecProps& ss = SpecProps();
  const bool princOnly = ss.Values("PrincOnly") == "1";
  const bool isAnnuity = ItemClass() && ItemClass()->InheritsFrom(ItemClassOf(icl::TAnnuity));
  TOwnedList<TMortPaymentRec>& recs = *FPayments;
  // 4. Proceeds.
  if (Income && Income != this && ss.Values("TransferredFromGQ") != "1" && ss.Values("TransferredFromRJ") != "1" &&
      ss.Values("TransferredFromKX") != "1") {
    // The proceeds fall in the year of the first payment, or of the item's start when the schedule
    // is empty. Once that date has passed the pay is kept with a zero amount; on the day itself it
    // still has the full value.
    const TDateTime at = recs.Count() > 0 ? recs.Get(0)->PayDate : dtStart();
    LpAddPay(Income, YearOf(at), today > at ? 0 : T->LoanValue * K, ownTmpl.empty() ? nullptr : ownTmpl.front().get());
  }
  // 5, 6. The years of the schedule.
  std::size_t ownIdx = 0;
  // Ownership templates are used by position, not by year: each call moves on one and then stays
  // at the last, so two templates serve the years as first, second, second and so on. It must
  // therefore be called once per written year.
  auto ownTemplate = [&]() -> const TPay* {
    if (ownTmpl.empty()) return nullptr;
    const TPay* t = ownTmpl[std::min(ownIdx, ownTmpl.size() - 1)].get();
    if (ownIdx + 1 < ownTmpl.size()) ++ownIdx;
    return t;
  };
  // The "all" sums cover every record of the year being gathered; the "now" sums stay zero for
  // years before the current one. Past years thus get a zero nominal value while their full sums
  // survive in Props.
  double allPay = 0, allPrinc = 0, nowPay = 0, nowPrinc = 0;
  int count = 0;
  std::map<std::int32_t, double> est, trans;
  // Writes the pays of year Y from the sums gathered so far. LastIdx is the year's last record,
  // whose balance becomes the year-end balance, and LastYear marks the end of the schedule.
  auto writeYear = [&](std::int32_t Y, int LastIdx, bool LastYear) {
    const TMortPaymentRec& last = *recs.Get(LastIdx);
    // Fetched once and shared by Book and Ownership, since a second call would move on to the next
    // template.
    const TPay* own = ownTemplate();
    if (!LastYear && Book) LpAddPay(Book, Y, T->LoanValue * K, own);
    TPay* ex = nullptr;
    if (Expense) {
      // In a past year with 1200 of principal and K of 1, the pay is 0 and Props holds 1200.
      ex = LpAddPay(Expense, Y, nowPrinc * K, LpTemplateOf(payTmpl, Y));
      ex->SetProps(FloatToStrDot(allPrinc * K));
    }
    // A record that pays principal and no interest is taken as a prepayment.
    const bool lastIsPrepay = last.Val == last.Princ;
    if (Prepayments && !isAnnuity) {
      TPay* pre = Prepayments->PayByYear(Y);
      if (!LastYear) {
        // At a zero rate ordinary payments carry no interest either, so the test above can't tell
        // a prepayment from them.
        if (lastIsPrepay && T->IntRate != 0 && !CapitalizeInterests && !princOnly) {
          if (!pre) {
            pre = LpAddPay(Prepayments, Y, 0, ex);
            // The mark lets the next run recognise this pay as calculated and reset it.
            pre->SetProps("auto");
            pre->SetNode(true);
          }
          pre->SetNomVal(last.Val);
        }
        // The prepayment is part of the year's principal, so it is taken off to avoid counting it
        // twice: 5000 of principal with a prepayment of 2000 leaves 3000. Past years are left
        // alone because their amount is already zero. Prepayment pays are stored unscaled, hence
        // the factor.
        if (pre && ex && Y >= curYear) ex->SetNomVal(ex->NomVal() - pre->NomVal() * K);
      } else {
        // Tells an early payoff from an ordinary last instalment by asking whether the previous
        // payment, made once more, would still leave a debt. A previous balance of 5000 and
        // payment of 1000 leave 4000, so the closing record may be a prepayment; 800 and 1000
        // leave nothing.
        const bool before = LastIdx >= 1 &&
                            RoundToDecimals(recs.Get(LastIdx - 1)->Balance - recs.Get(LastIdx - 1)->Val, 0) > 0;
        if (before && lastIsPrepay) {
          if (!pre) {
            pre = LpAddPay(Prepayments, Y, 0, ex);
            pre->SetProps("auto");
          }
          // A calculated pay takes the closing payment, while an entered one keeps its own amount
          // and only that is taken off the expense.
          if (pre->Props() == "auto") {
            pre->SetNomVal(last.Val);
            if (ex && Y >= curYear) ex->SetNomVal(ex->NomVal() - last.Val * K);
          } else if (ex && Y >= curYear) {
            ex->SetNomVal(ex->NomVal() - pre->NomVal() * K);
          }
        } else if (pre && pre->Props() == "auto") {
          // The loan ends with an ordinary instalment, so a prepayment calculated by an earlier
          // run no longer applies.
          Prepayments->DeletePayByYear(Y);
        } else if (pre && ex && Y >= curYear) {
          ex->SetNomVal(ex->NomVal() - pre->NomVal() * K);
        }
      }
    }
    if (Interest) {
      TPay* in = LpAddPay(Interest, Y, (nowPay - nowPrinc) * K, ex);
      in->SetProps(FloatToStrDot((allPay - allPrinc) * K));
    }
    // Uses the full-year interest, so unlike the Interest pay it is not zero for past years.
    if (TaxExp) LpAddPay(TaxExp, Y, (allPay - allPrinc) * K, ex);
    if (Insurance && expenseHadPays) {
      const int n = LastYear ? count : count - 1;
      LpAddPay(Insurance, Y, IsInsured ? InsPrem * n * K : 0, ex);
    }
    if (Ownership) LpAddPay(Ownership, Y, last.Balance * K, own);
    LpPartyPay(PaidByEstate, md, Y, est, K);
    LpPartyPay(Transfered, md, Y, trans, K);
  };
  // A year is written when the first record of another year turns up, and the final one after the
  // loop. Records must be in date order, or a year would be written twice. Dates in 2024, 2024 and
  // 2026 write 2024 and 2026, with nothing for 2025.
  if (recs.Count() > 0) {
    std::int32_t Y = YearOf(recs.Get(0)->PayDate);
    for (int i = 0; i < recs.Count(); ++i) {
      const TMortPaymentRec& r = *recs.Get(i);
      const std::int32_t ry = YearOf(r.PayDate);
      if (ry != Y) {
        writeYear(Y, i - 1, false);
        allPay = allPrinc = nowPay = nowPrinc = 0;
        count = 0;
        est.clear();
        trans.clear();
        Y = ry;
      }
      allPay += r.Val;
      allPrinc += r.Princ;
      // The whole current year counts here, including payments already made; the cut at today is
      // left to PaymentsValRated and InterestValRated.
      if (ry >= curYear) {
        nowPay += r.Val;
        nowPrinc += r.Princ;
      }
      ++count;
      LpAddParties(r.EstDbt, est);
      LpAddParties(r.Trans, trans);
    }
    writeYear(Y, recs.Count() - 1, true);
  }
  // 7.
  for (TFinItem* c : {Income, Ownership, Insurance})
    if (c && c != this && c->Pays())
      for (TPay* p : *c->Pays()) p->SetProps(FloatToStrDot(p->NomVal()));
  // An empty schedule wrote no ownership pay, so a zero one is added to carry the payers, which
  // the next run reads back as its template.
  if (Ownership && !HasPays(Ownership) && !ownTmpl.empty())
    LpAddPay(Ownership, YearOf(T->LoanStart), 0, ownTmpl.front().get());
  // 8.
  SetPaymentsRuleNo(FPaymentsRuleNo);
  // 9.
  if (DeductInterest && Interest && Interest->Pays()) {
    // An empty or "0" start date means no deductible interest. Otherwise the interest pays from
    // the start year to the end year, both included, are cloned.
    const std::string from = DeductInterest->SpecProps().Values("FromDate");
    if (!from.empty() && from != "0") {
      const std::int32_t y1 = YearOf(StrToFloatDefDot(from, 0));
      const std::int32_t y2 = YearOf(StrToFloatDefDot(DeductInterest->SpecProps().Values("ToDate"), 0));
      for (TPay* p : *Interest->Pays())
        if (p->Year() >= y1 && p->Year() <= y2) DeductInterest->AddPay(p->Clone());
    }
  }
  // 10.
  if (Prepayments && Prepayments->Pays())
    for (int i = Prepayments->Pays()->Count() - 1; i >= 0; --i) {
      // Walks backwards so that a deletion doesn't shift the pays still to be checked.
      const TPay* p = Prepayments->Pays()->Get(i);
      if (p->Props() == "auto" && p->NomVal() == 0) Prepayments->DeletePay(i);
    }
  // 11.
  if (Income && Income != this) {
    // Exactly one of the two accounts is enabled.
    const bool trade = ss.Values("RedByTradeIn") == "1";
    Income->EnableAccount("I1_DBECINC", !trade);
    Income->EnableAccount("I1DBECINC", trade);
  }
  BindPayHandlers();
}

// Sets the rule on the existing pays of both roles and resets its value to 0. CalcPays calls it
// again with the stored number because it has just replaced those pays.
void TMortgage::SetPaymentsRuleNo(std::int32_t Value) {
  FPaymentsRuleNo = Value;
  for (TFinItem* c : {Expense, Interest})
    if (c && c->Pays())
      for (TPay* p : *c->Pays()) {
        p->SetRuleNo(Value);
        p->SetRuleVal(0);
      }
}

// Settles the payers of Ownership first and then passes them on to the other roles, so the order
// matters. PayersRule makes the expense, interest and insurance copy the ownership shares;
// otherwise their own payers are adjusted.
void TMortgage::FixChildPayers(TFinItem* Holder, bool PayersRule) {
  if (!Ownership) return;
  if (Holder && Holder->Ownership) {
    Ownership->SpecProps().SetValue("Benef", Holder->Ownership->SpecProps().Values("Benef"));
    Ownership->StrToBenefs(true, false);
  }
  // A financed parent given away keeps its gift's beneficiary for the loan.
  TBenef disp;
  // Points at the local disp when set, so it must not outlive this call.
  TBenef* gift = nullptr;
  TFinItem* p = Parent();
  if (p && !p->SpecProps().Values("DSP").empty()) {
    p->DecodeDisp(&disp, -1);
    if (disp.DspType == DSPGIVE) gift = &disp;
  }
  SetPayersFromBenef(Ownership, Ownership->BenefsAct(), gift, false);
  for (TFinItem* c : {Expense, Interest, Insurance, Income, PaidByEstate}) {
    if (!c || c == this || c == Ownership || !c->Pays()) continue;
    c->SpecProps().SetValue("Benef", Ownership->SpecProps().Values("Benef"));
    c->StrToBenefs(true, false);
    // Proceeds and amounts paid by the estate follow the ownership whatever PayersRule says.
    const bool follow = c == Income || c == PaidByEstate || PayersRule;
    for (TPay* p : *c->Pays()) {
      const TPay* op = Ownership->PayByYear(p->Year());
      if (follow) {
        // A year without an ownership pay keeps the payers it has.
        if (op) p->CopySharesFrom(op);
      } else {
        p->FixPayers(c->BenefsAct(), Ownership, false);
      }
    }
  }
}

// Recalculates the whole loan: the prepayments are adjusted, then the schedule and pays are built
// for each set of terms, then come the liability, the payers, and last the accounts that depend on
// the parent and the loan's settings.
void TMortgage::CalcAll() {
  TFinItemSplecProps& ss = SpecProps();
  // 1.
  ss.SetValue("TransferBalance", "");
  AdjustLoanPrepayments();
  // 2. The payments follow the ownership's payers when both change payers alike.
  bool payersRule = !Expense || !HasPays(Expense);
  // Compared before CalcPays replaces the pays of both roles, because afterwards the entered payer
  // changes could no longer be read from them.
  if (!payersRule && Ownership) {
    std::string a, b;
    EncodePayChanges(Expense, a);
    EncodePayChanges(Ownership, b);
    payersRule = a == b;
  }
  // 3.
  const std::int32_t keepIndex = fCurrentIndex;
  TFinItem* p = Parent();
  if (p && (ItemAs<TFinanced>(p) || (p->Entry() && p->Entry()->I_T >= 211 && p->Entry()->I_T <= 219)))
    p->SetMortgageProps(this);
  CurLiab = 0;
  const TDateTime today = ToFinDate(CurDate);
  if (Loans.Count() > 1) {
    // 4. Several sets: one merged pay per year and role. The current set and the schedule are
    // given back on every path.
    struct TSetGuard {
      TMortgage* Loan;
      std::int32_t Index;
      // Runs when the block of several sets is left, even by an exception. It drops the schedule,
      // which belonged to the last set worked on, so FPayments is null afterwards and its readers
      // have to test for that. The index is assigned directly if SetCurrentIndex did not take it.
      ~TSetGuard() {
        Loan->ClearPayments();
        Loan->FPayments.reset();
        Loan->SetCurrentIndex(Index);
        if (Loan->fCurrentIndex != Index && Index >= 0 && Index < Loan->Loans.Count()) Loan->fCurrentIndex = Index;
      }
    } guard{this, keepIndex};
    ClearPayments();
    // Entries may be null and are kept, so that roles and merged share the same index.
    std::vector<TFinItem*> roles = {Income == this ? nullptr : Income, Ownership, Expense, Interest,
                                    Insurance, PaidByEstate, Transfered, TaxExp, TaxInc, Book};
    std::vector<std::vector<std::unique_ptr<TPay>>> merged(roles.size());
    for (int i = 0; i < Loans.Count(); ++i) {
      SetCurrentIndex(i);
      if (fCurrentIndex != i && Loans.Count() > 0) fCurrentIndex = i;  // a set without its child
      TLoanProps* T = Loans.Get(i);
      // A set without a positive loan value adds neither pays nor liability.
      if (!(T->LoanValue > 0)) continue;
      // The order is fixed: CalcPays reads the schedule that CalcPayments builds for the current
      // set.
      CalcPayments();
      CalcPays();
      for (std::size_t r = 0; r < roles.size(); ++r) {
        if (!roles[r] || !roles[r]->Pays()) continue;
        auto& list = merged[r];
        for (TPay* src : *roles[r]->Pays()) {
          TPay* dst = nullptr;
          // Pays of the same year become one: the amounts add up, while the payers stay those of
          // the first set that had a pay in that year.
          for (auto& m : list)
            if (m->Year() == src->Year()) dst = m.get();
          if (dst) {
            dst->SetNomVal(dst->NomVal() + src->NomVal());
          } else {
            auto c = src->Clone();
            c->SetProps("");
            dst = c.get();
            // Inserts in year order, since a later set may start before an earlier one.
            auto at = list.begin();
            while (at != list.end() && (*at)->Year() < c->Year()) ++at;
            list.insert(at, std::move(c));
          }
          if (!src->Props().empty()) {
            std::string props = dst->Props();
            // Props becomes a comma list with one place per set, so the text of the third set goes
            // to the third place even when the second had no pay that year.
            SetNthToken(props, ",", src->Props(), i + 1);
            dst->SetProps(props);
          }
        }
      }
      // A set that starts after today is not owed yet.
      if (!(today < T->LoanStart)) CurLiab += CurrentBalanceOf(*T);
      // While the liability is still zero, a set with a payment to come takes the loan's Value
      // instead. Only the first set rewrites that value: to zero, then to the balance of each
      // record already passed.
      if (CurLiab == 0) {
        if (i == 0) SetValue(0);
        for (int j = 0; j < FPayments->Count(); ++j) {
          const TMortPaymentRec* r = FPayments->Get(j);
          if (r->PayDate > today) {
            CurLiab = Value();
            break;
          }
          if (i == 0) SetValue(r->Balance);
        }
      }
    }
    for (std::size_t r = 0; r < roles.size(); ++r) {
      if (!roles[r]) continue;
      // The role still holds the pays of the last set, which are already in the merged list and
      // would count twice.
      roles[r]->ClearPays();
      for (auto& m : merged[r]) roles[r]->AddPay(std::move(m));
    }
    // The merged pays are new objects, so the binding done inside CalcPays does not cover them.
    BindPayHandlers();
  } else {
    // 5.
    CalcPayments();
    CalcPays();
    if (TLoanProps* T = GetLoanProps()) CurLiab = CurrentBalanceOf(*T);
  }
  // 7.
  CurLiab = std::round(CurLiab);
  // 8. The holder of a financed loan gives the loan its payers.
  TFinItem* holder = nullptr;
  if (p && ItemAs<TFinanced>(p)) {
    // The holder is the parent, unless the parent is no asset and the grandparent is one.
    holder = p;
    const TItemClass asset = ItemClassOf(icl::TAsset);
    TFinItem* gp = p->Parent();
    if (!(p->ItemClass() && p->ItemClass()->InheritsFrom(asset)) && gp && gp->ItemClass() &&
        gp->ItemClass()->InheritsFrom(asset))
      holder = gp;
    if (auto* f = ItemAs<TFinanced>(holder)) f->SetMortgagePays(this);
  }
  // 9.
  FixChildPayers(holder, payersRule);
  // 10. Home and spousal loans: deductible interest when asked.
  if (Interest && ((p && p->Entry() && p->Entry()->Groups.Contains(EGRP_HOME)) ||
                   ss.Values("LoanName") == "Spousal Loan")) {
    const bool deduct = ss.Values("DeductInt") == "1";
    Interest->EnableAccount("TD_NI", deduct);
    Interest->EnableAccount("TD_NI_I", deduct);
  }
  // 11. US alimony: the payments split between the current participant and the others.
  if (AlimonyReceivedUS && AlimonyPayedUS) {
    // Cleared before the setting is looked at, so turning alimony off leaves no old pays behind.
    AlimonyReceivedUS->ClearPays();
    AlimonyPayedUS->ClearPays();
    if (ss.Values("Alimony") == "1" && Expense)
      SplitPaysForParty(Expense, Interest, AlimonyReceivedUS, AlimonyPayedUS, CurPeopleID, 2);
  }
  // 12. Portfolio loans paid from cash.
  if (IsPortfolioLoan() && Expense && Interest) {
    for (TFinItem* c : {Interest, Expense, Insurance}) {
      if (!c) continue;
      for (const char* acc : {"E", "E1_DB", "E1_DB_PF"}) c->EnableAccount(acc, PayCash);
    }
  }
  // 13. US creditor insurance of a home kept out of the capital gain.
  if (Insurance && US()) {
    const auto* home = p && p->ItemClass() && p->ItemClass()->InheritsFrom(ItemClassOf(icl::TAsset)) &&
                               p->Entry() && p->Entry()->Groups.Contains(EGRP_HOME)
                           ? ItemAs<TOwned>(p)
                           : nullptr;
    // The test stops at the first null, so a loan without such a home, or a home without BuySell,
    // has the account disabled.
    Insurance->EnableAccount("TAs8d", home && home->BuySell && home->BuySell->SpecProps().Values("CG") == "NO");
  }
}

// ---------------------------------------------------------------------------------------------
// Value handlers and sums

namespace {

// The part of this year a value handler answers for: from today (the first day of today's
// financial month in the corporate and trust products) to 31 December; for the copy a
// rental-property conversion keeps, within the copy's own dates of this year. Converted is set
// for such a copy.
struct TLpWindow {
  TDateTime From = 0, To = 0;
  std::int32_t Year = 0;
  bool Converted = false;
};

// With today at 17 May the window runs from 17 May to 31 December, or from 1 May in the two
// products tested below.
TLpWindow LpWindow(TMortgage* Loan, const TPay* Pay, TModelData* md) {
  TLpWindow w;
  w.From = Loan->ToFinDate(CurDate);
  w.Year = YearOf(w.From);
  if (md && (md->Product() == PROD_RJ || md->Product() == PROD_GQ)) {
    int y, m, d;
    DecodeDate(w.From, y, m, d);
    w.From = EncodeDate(y, m, 1);
  }
  w.To = EncodeDate(w.Year, 12, 31);
  const TFinItem* child = Pay ? Pay->FinItem : nullptr;
  const TFinItem* parent = Loan->Parent();
  if (child && parent && parent->ItemClass() && parent->ItemClass()->InheritsFrom(ItemClassOf(icl::TRentProp)) &&
      !child->SpecProps().Values("RPConvItemID").empty()) {
    w.Converted = true;
    // The copy's dates can only narrow the window, and only when they fall in this year: a copy
    // starting on 1 September gives 1 September to 31 December.
    if (YearOf(child->dtStart()) == w.Year && child->dtStart() > w.From) w.From = child->dtStart();
    if (child->dtEnd() > 0 && YearOf(child->dtEnd()) == w.Year && child->dtEnd() < w.To) w.To = child->dtEnd();
  }
  return w;
}

}  // namespace

// Gives a pay's nominal value, except for the current year seen from now, where the principal
// still to be paid is summed from the schedule. A converted copy is rated by the pay itself
// outside that case.
double TMortgage::PaymentsValRated(bool FromNow, TPay* Pay) {
  if (!Pay) return 0;
  const TLpWindow w = LpWindow(this, Pay, md);
  if (!FromNow || Pay->Year() != w.Year) return w.Converted ? Pay->GetValRated(FromNow) : Pay->NomVal();
  // No schedule is kept after several sets were merged, so the pay does its own rating.
  if (!FPayments || FPayments->Count() == 0) return Pay->GetValRated(FromNow);
  double sum = 0;
  for (int i = 0; i < FPayments->Count(); ++i) {
    const TMortPaymentRec* r = FPayments->Get(i);
    // Both ends of the window are included.
    if (!(r->PayDate < w.From) && !(r->PayDate > w.To)) sum += r->Princ;
  }
  // The records' principal includes prepayments, which have their own role and are taken off as in
  // CalcPays.
  return sum - ItemPayNomValByYear(Prepayments, Pay->Year());
}

// The counterpart of PaymentsValRated for interest, using the same window.
double TMortgage::InterestValRated(bool FromNow, TPay* Pay) {
  if (!Pay) return 0;
  const TLpWindow w = LpWindow(this, Pay, md);
  if (!FromNow || Pay->Year() != w.Year) return w.Converted ? Pay->GetValRated(FromNow) : Pay->NomVal();
  if (!FPayments || FPayments->Count() == 0) return 0;
  double sum = 0;
  for (int i = 0; i < FPayments->Count(); ++i) {
    const TMortPaymentRec* r = FPayments->Get(i);
    // A record whose principal exceeds its payment counts as zero interest and does not reduce the
    // sum.
    if (!(r->PayDate < w.From) && !(r->PayDate > w.To)) sum += MaxZero(r->Val - r->Princ);
  }
  return sum;
}

// Adds up the records without interest, the same mark of a prepayment as in CalcPays, for years
// whose expense pay exists and is enabled. Amounts that round to zero are ignored.
double TMortgage::PrepSum() {
  double sum = 0;
  if (!FPayments) return 0;
  for (int i = 0; i < FPayments->Count(); ++i) {
    const TMortPaymentRec* r = FPayments->Get(i);
    if (r->Val != r->Princ || !(std::round(r->Val) > 0)) continue;
    const TPay* p = Expense ? Expense->PayByYear(YearOf(r->PayDate)) : nullptr;
    if (p && p->Enabled()) sum += r->Val;
  }
  return sum;
}

// Adds the loan to the cash flow by year, with the money received as plus and the payments as
// minus. Existing amounts in cf are added to, not replaced.
void TMortgage::PopulateCashFlow(TIntDblDictionary& cf, TIntDblDictionary& add, double& aInitialPaymentVal,
                                 bool aForIRR) {
  (void)add;
  (void)aForIRR;
  auto addTo = [&cf](std::int32_t Year, double V) { cf.SetVal(Year, cf.GetVal(Year) + V); };
  TFinItem* p = Parent();
  // A loan that starts in its parent's year lowers the initial payment instead: 500000 with a loan
  // of 400000 leaves 100000.
  if (p && YearOf(p->dtStart()) == YearOf(dtStart()))
    aInitialPaymentVal -= Value();
  else
    addTo(YearOf(dtStart()), Value());
  // The terms and schedule used from here on are those of the first set.
  SetCurrentIndex(0);
  TLoanProps* T = GetLoanProps();
  if (T && T->CurrBalanceChanged) {
    // An entered balance below the calculated one counts as money already paid, in the year before
    // the current one: 90000 calculated and 85000 entered post -5000. A higher entered balance
    // posts nothing.
    const double calc = StrToFloatDefDot(SpecProps().Values("CurrBalCalc"), 0);
    addTo(YearOf(ToFinDate(CurDate)) - 1, -MaxZero(calc - T->CurrBalance));
  }
  for (int i = 0; i < Payments().Count(); ++i) {
    const TMortPaymentRec* r = Payments().Get(i);
    // The full payment goes out, interest included.
    addTo(YearOf(r->PayDate), -r->Val);
  }
}

}  // namespace zq
