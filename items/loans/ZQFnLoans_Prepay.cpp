// The prepayments children of a loan (one per set of terms), the automatic pay-down that puts a
// party's spare cash into a loan and takes it out again, the copies a rental-property conversion
// keeps, and a loan that continues another item's loan.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"

namespace zq {

namespace {

// Copies kept by a rental-property conversion carry the same hint, so an empty RPConvItemID is
// what tells the loan's own child from them. A null item or one without an entry gives false.
bool LzIsPrepayments(const TFinItem* c) {
  return c && c->Entry() && c->Entry()->fHint == "Prepayments" && c->SpecProps().Values("RPConvItemID").empty();
}

// A null item counts as 0, so callers can pass a child such as Expense or Interest without testing
// it first.
double LzPartyNomVal(const TFinItem* Item, std::int32_t Year, std::int32_t PartyID) {
  return Item ? Item->PayNomValByYearParty(Year, PartyID) : 0;
}

}  // namespace

void TMortgage::CreateDefPrepays() {}

// Keeps the prepayments children in step with Loans. The two are matched by the hash of the terms,
// stored on the child as LOANHASH; indices are not used, since they shift when a set is removed.
// Children are created before stale ones are deleted, and the last line makes a set current again
// if that left no current child.
void TMortgage::AdjustLoanPrepayments() {
  // 1. The owners, with their shares.
  TSharesList owners;
  // If no owners are found the list stays empty, and step 2 then creates no child.
  if (TSharesList* o = FindItemOwners(this)) owners.Assign(o);
  // 2. One prepayments child per set of terms.
  for (int i = Loans.Count() - 1; i >= 0; --i) {
    const std::string& hash = Loans.Get(i)->Hash;
    bool found = false;
    for (TFinItem* c : Children)
      if (LzIsPrepayments(c) && c->SpecProps().Values("LOANHASH") == hash) found = true;
    // A single set takes over the current child only when no child is its own yet; otherwise the
    // current child belonged to a deleted set and goes below.
    if (Loans.Count() == 1 && Prepayments && !found) {
      Prepayments->SpecProps().SetValue("LOANHASH", hash);
      found = true;
    }
    // A child needs a model to create it, an entry to describe it and owners to share it; lacking
    // one of these, the set of terms stays without a child in this run.
    if (found || owners.Count() == 0 || !md || !oEntry) continue;
    TEntry* entry = nullptr;
    // The first child entry with the Prepayments hint describes the new child; the loop condition
    // stops the search there.
    for (int k = 0; k < oEntry->Children.Count() && !entry; ++k)
      if (oEntry->Children.Get(k)->fHint == "Prepayments") entry = oEntry->Children.Get(k);
    if (!entry) continue;
    TFinItem* child = md->CreateFinItem(entry, entry->fHint, this, &owners);
    if (!child) continue;
    child->SetValue(-1);
    Prepayments = child;
    CreateDefPrepays();
    // Without the hash, step 3 below could not tie the new child to its terms, and the next run
    // would not find it.
    child->SpecProps().SetValue("LOANHASH", hash);
  }
  // 3. Children of terms that are gone.
  bool deleted = false;
  // Runs from the end so that a deletion does not shift the indices still to be visited.
  for (int i = Children.Count() - 1; i >= 0; --i) {
    TFinItem* c = Children.Get(i);
    if (!LzIsPrepayments(c) || LoanIndByHash(c->SpecProps().Values("LOANHASH")) >= 0) continue;
    // Cleared before the deletion, so the member is not left pointing at a deleted item.
    if (c == Prepayments) Prepayments = nullptr;
    if (md) {
      md->DeleteFinItemX(c, true, false);
      deleted = true;
    }
  }
  if (deleted) AfterLoaded();
  // The index is held within the sets that remain: with fCurrentIndex 2 and two sets left, set 1
  // becomes current.
  if (!Prepayments && Loans.Count() > 0) SetCurrentIndex(std::min(fCurrentIndex, Loans.Count() - 1));
}

// Puts up to Value of the party's cash into the loan's sets of terms for Year and returns the cash
// left over. Value comes back unchanged when there is no party, no current prepayments child, or
// the party already has a prepayment in that year.
double TMortgage::SetAutoPayDown(double Value, std::int32_t Year, TParty* Party, double& UsedValue) {
  UsedValue = 0;
  if (!Prepayments || !Party) return Value;
  if (LzPartyNomVal(Prepayments, Year, Party->ID) != 0) return Value;
  double V = Value;
  const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr;
  if (own && own->NomVal() > 0) {
    // The pay's text lists the balances, separated by commas, one per set of terms. It is copied
    // before the loop, so each set is measured against the balances as they stood before the first
    // CalcAll below.
    const std::string balances = own->Props();
    // Taken before anything is prepaid. The fall in the party's payments is found by comparing
    // this sum with the one after the loop.
    const double before = LzPartyNomVal(Expense, Year, Party->ID) + LzPartyNomVal(Interest, Year, Party->ID);
    TPay* touched = nullptr;
    double touchedBefore = 0;
    for (int i = 0; i < Loans.Count(); ++i) {
      SetCurrentIndex(i);
      if (!Prepayments) continue;
      // Tokens count from 1 and sets from 0: for "0,52000.5" set 1 has the balance 52000.5, while
      // set 0 is skipped. Text that is not a number reads as 0 and is skipped as well.
      const double balance = StrToFloatDefDot(GetNthToken(balances, ",", i + 1), 0);
      if (!(balance > 0)) continue;
      // Another party's prepayment the planner typed keeps its form; what this call adds to it
      // is recorded apart.
      const TPay* had = Prepayments->PayByYear(Year);
      const bool typed = had && had->Props() != "AUTOPD";
      const double partBefore = LzPartyNomVal(Prepayments, Year, Party->ID);
      TPay* pay = Prepayments->PayByYearEx(Year);
      touchedBefore = pay->NomVal();
      // Neither more than is owed nor more than is left in hand: a balance of 300 with 1000 of
      // cash adds 300.
      pay->AddPartyAbsNomVal(Party, false, std::fmin(balance, V));
      // The mark is how the clearing methods recognise a pay they may delete whole, and how
      // CalcPayments knows that an automatic pay-down is in force.
      if (!typed) pay->SetProps("AUTOPD");
      pay->SetNode(true);
      // Remembered so that the part is recorded only if the same child is still current after the
      // recalculation.
      TFinItem* prepayments = Prepayments;
      CalcAll();
      // What is recorded is the rise left after the recalculation, not the amount asked for,
      // because the schedule can write a smaller booked amount back into the pay.
      if (typed && prepayments == Prepayments)
        AddAutoPayDownPart(Prepayments, Year, Party->ID, LzPartyNomVal(Prepayments, Year, Party->ID) - partBefore);
      touched = Prepayments ? Prepayments->PayByYear(Year) : nullptr;
      V -= LzPartyNomVal(Prepayments, Year, Party->ID);
      if (!(V > 0)) break;
    }
    const double after = LzPartyNomVal(Expense, Year, Party->ID) + LzPartyNomVal(Interest, Year, Party->ID);
    // Lower loan payments in the same year free cash again. With 1000 in hand, 600 prepaid and
    // payments falling from 500 to 450, 1000 - 600 + 50 = 450 is returned. A rise in payments
    // takes nothing off.
    V += MaxZero(before - after);
    if (touched) UsedValue = MaxZero(touched->NomVal() - touchedBefore);
  }
  FinishEdit();
  // Comes after the loop so that the conversion's copies receive the year's final pay.
  SetAutoPayDownConvertedPrepayments(Year);
  return V;
}

// ---------------------------------------------------------------------------------------------
// The key of a loan's recalculation

namespace {

// Appends the bytes of what CalcAll may read or write, field by field; two keys are equal only
// when every field is (a double compared by its bits).
struct TLzKey {
  // Keeps a reference to the caller's string, which must outlive this object. The destructor does
  // not flush, so the caller has to call Flush before reading the key.
  explicit TLzKey(std::string& Key) : K(Key) {}
  TLzKey(const TLzKey&) = delete;
  TLzKey& operator=(const TLzKey&) = delete;

  std::string& K;
  // The bytes gather here and go to the key a block at a time (a key is thousands of small
  // fields); Flush puts the rest in.
  char fBuf[2048];
  std::size_t fUsed = 0;

  void Flush() {
    K.append(fBuf, fUsed);
    fUsed = 0;
  }
  // Keeps the bytes in call order. With 2040 bytes waiting, a 16-byte field would pass 2048, so
  // the buffer is emptied first; a piece larger than the whole buffer then goes straight to the
  // key.
  void Bytes(const void* P, std::size_t N) {
    if (fUsed + N > sizeof fBuf) {
      Flush();
      if (N > sizeof fBuf) {
        K.append(static_cast<const char*>(P), N);
        return;
      }
    }
    std::memcpy(fBuf + fUsed, P, N);
    fUsed += N;
  }
  template <class T>
  void Raw(const T& V) {
    // Takes the object's bytes as they lie in memory, which suits plain scalars. Padding in a
    // struct could make equal values differ, and a std::string would give its internals instead of
    // its text, so strings go through Str.
    Bytes(&V, sizeof V);
  }
  void Ptr(const void* P) { Raw(reinterpret_cast<std::uintptr_t>(P)); }
  void Str(const std::string& S) {
    // The length goes first, so that "ab" followed by "c" does not give the same bytes as "a"
    // followed by "bc".
    Raw(S.size());
    Bytes(S.data(), S.size());
  }
  void Payer(const TPayer& P) {
    Ptr(P.Party);
    Raw(P.Share);
    Str(P.Props);
    Raw(P.Enabled);
  }
  void Shares(const TSharesList* L) {
    // No list can have a count of -1, so a null list stays distinct from an empty one.
    if (!L) return Raw(-1);
    Raw(L->Count());
    for (int i = 0; i < L->Count(); ++i) Payer(*L->Get(i));
  }
  void Benefs(const TBenefList* L) {
    if (!L) return Raw(-1);
    Raw(L->Count());
    for (int i = 0; i < L->Count(); ++i) {
      // By content: the lists are made again from their texts, in new records.
      const TBenef* b = L->Get(i);
      // Marks a null record, so that its place in the list still shows in the key.
      Raw(b != nullptr);
      if (!b) continue;
      Shares(b);
      Raw(b->fDspDate);
      Ptr(b->Participant);
      Raw(b->EstDbt);
      Shares(b->Contingent.get());
      Raw(b->DspType);
      Ptr(b->DspParty);
      Raw(b->DspItemID);
      Ptr(b->DspItem);
      Raw(b->DspComm);
      Raw(b->DspVal);
      Raw(b->DspCG);
      Raw(b->Flag);
      Raw(b->TmpCG);
      Raw(b->QualifiesForCEI);
      Raw(b->DSPTransferLiab);
    }
  }
  void Pay(const TPay& P) {
    Raw(P.iYear);
    Raw(P.fRuleNo);
    Raw(P.fNomVal);
    Raw(P.fRuleVal);
    Raw(P.GraphType);
    Raw(P.Flags.ToBits());
    Str(P.fProps);
    Ptr(P.FinItem);
    Raw(P.ManualVal);
    Str(P.ManualProps);
    Raw(bool(P.fValRatedHandler));
    Shares(&P);
  }
  void Lines(const TStringList* L) {
    if (!L) return Raw(-1);
    Raw(L->Count());
    for (int i = 0; i < L->Count(); ++i) {
      Str(L->Strings(i));
      Ptr(L->Objects(i));
    }
  }
  // Writes the item and then its children, recursively, so a change anywhere below the loan alters
  // the key. A field that CalcAll comes to read has to be added here, or a needed recalculation
  // may be skipped.
  void Item(const TFinItem& F) {
    Ptr(&F);
    Ptr(F.ItemClass());
    Raw(F.fInflFromStart);
    Raw(F.fIns_EndDateModified);
    Raw(F.FIns_IsInsMode);
    Raw(F.fdtEnd);
    Raw(F.fdtStart);
    Str(F.fAccounts);
    Benefs(F.fDSPBenefList.get());
    // Not the answers an item keeps once asked (fIsSpecialExcluded, fInflApplied): each is made
    // again from the item's entry, settings and pays, which are here, when it is unknown.
    Raw(F.StoreManualValues);
    Raw(F.FItemID);
    Raw(F.FUID);
    Ptr(F.oEntry);
    Ptr(F.FParent);
    Raw(F.FUseParentOwners);
    Raw(F.FSandboxed);
    Raw(F.FisExclude);
    Ptr(F.FFixedOwner);
    Raw(F.fValue);
    Raw(F.fStatus.ToBits());
    Str(F.FName);
    Benefs(F.lBenefs.get());
    Benefs(F.lBenefsAct.get());
    Lines(F.lSpecProps.get());
    Raw(F.dtUserStart);
    Raw(F.dtUserEnd);
    Raw(F.StartLocked);
    Raw(F.Endlocked);
    Raw(F.FPay);
    Raw(F.UseGovInflRate);
    Raw(F.UseMaxRate);
    Raw(F.MaxRate);
    Raw(F.dtMaxEnd);
    Ptr(F.Ownership);
    Raw(bool(F.fOnNewPayHandler));
    Raw(F.dtfYearEnd);
    Ptr(F.md);
    Shares(F.ItemOwners.get());
    Shares(F.ItemPayers.get());
    Ptr(F.UidLinks.get());
    Str(F.AUTOWDORD);
    Raw(F.ItemASSETAUTOWD);
    Raw(F.ItemRETAUTOWD);
    Raw(F.WDSTART);
    Ptr(F.AdditionalDoubleList.get());
    Ptr(F.fContribPercentByYear.get());
    if (!F.lPays) {
      Raw(-1);
    } else {
      const TPaysList& pays = *F.lPays;
      Raw(pays.Count());
      for (const TPay* p : pays) Pay(*p);
    }
    // The count before the children shows where one item's children end and its next sibling
    // begins.
    Raw(F.Children.Count());
    for (const TFinItem* c : F.Children) Item(*c);
  }
  // Includes values that the schedule itself writes, such as PaySum, RealAmort and RemLoanValue,
  // so comparing keys also shows whether a run changed its results.
  void Terms(const TLoanProps& T) {
    Str(T.Hash);
    Raw(T.ExpValue);
    Raw(T.ExpDate);
    Raw(T.ExpInflKoef);
    Raw(T.Freq);
    Raw(T.Amort);
    Raw(T.IntRate);
    Raw(T.MRTType);
    Raw(T.ConstPay);
    Raw(T.LoanValue);
    Raw(T.LoanInflKoef);
    Raw(T.LoanStart);
    Raw(T.LoanStartMax);
    Raw(T.RealAmort);
    Raw(T.PaySum);
    Raw(T.IntSum);
    Raw(T.RepayType);
    Raw(T.InsUID);
    Raw(T.TermYears);
    Raw(T.TermMonth);
    Raw(T.RemLoanValue);
    Raw(T.RemExpValue);
    Raw(T.RemAmort);
    Raw(T.RemIntRate);
    Raw(T.RemConstPay);
    Raw(T.RemFreq);
    Raw(T.CurrBalanceChanged);
    Raw(T.CurrBalance);
    Raw(T.DeferMortgagePayments);
    Raw(T.DeferralStartDate);
    Raw(T.DeferralPeriod);
    Raw(T.RemAmortChanged);
  }
  void Record(const TMortPaymentRec& R) {
    Raw(R.PayDate);
    Raw(R.Val);
    Raw(R.Princ);
    Raw(R.Balance);
    Raw(R.Prepayment);
    Str(R.EstDbt);
    Str(R.Trans);
    Raw(R.InsBenef);
  }
};

}  // namespace

// The key covers the loan's own tree and a few model values. A parent's settings or a linked
// policy also feed the schedule but are not in the key, so a loan with either is always
// recalculated. A derived class could hold further fields, hence the exact class test.
bool TMortgage::CalcKeyApplies() const {
  if (!md || FParent || ItemClass() != TMortgage::ClassInfo()) return false;
  for (int i = 0; i < Loans.Count(); ++i)
    if (Loans.Get(i)->InsUID != 0) return false;
  return true;
}

// Needs a non-null md, which CalcKeyApplies checks, so call that first.
void TMortgage::MakeCalcKey(std::string& Key) const {
  Key.clear();
  TLzKey k{Key};
  // What lies outside the loan.
  auto* self = const_cast<TMortgage*>(this);
  k.Raw(CurDate);
  k.Raw(self->ToFinDate(CurDate));
  k.Raw(CurPeopleID);
  k.Raw(md->Product());
  k.Raw(md->NeedType());
  // Participants are included because the schedule depends on their death dates and on which of
  // them are principals.
  k.Raw(md->Participants.Count());
  for (int i = 0; i < md->Participants.Count(); ++i) {
    const TParticipant* p = md->Participants.Get(i);
    k.Ptr(p);
    if (!p) continue;
    k.Raw(p->ID);
    k.Raw(p->fStatus);
    k.Raw(p->LifeExp);
    k.Raw(md->IsPrincipalParty(p));
  }
  const TSharesList* owners = FindItemOwners(this);
  k.Ptr(owners);
  k.Shares(owners);
  // The loan, its children and pays.
  k.Item(*this);
  // The loan's own fields.
  k.Raw(FPayments != nullptr);
  // Null means that the schedule was not built yet, which differs from a built but empty one.
  if (FPayments) {
    k.Raw(FPayments->Count());
    for (int i = 0; i < FPayments->Count(); ++i) k.Record(*FPayments->Get(i));
  }
  k.Raw(FPaymentsRuleNo);
  k.Raw(FAdjustBenefs);
  // Addresses are enough here to show which item fills each role; the contents of the children
  // were written by Item above.
  for (const TFinItem* c : {Expense, Prepayments, OutPrepayments, Interest, DeductInterest, Insurance, Income,
                            PaidByEstate, Transfered, TaxExp, TaxInc, Book, AlimonyReceivedUS, AlimonyPayedUS})
    k.Ptr(c);
  k.Raw(DefFreq);
  k.Raw(DefAmort);
  k.Raw(DefIntRate);
  k.Raw(DefMRTType);
  k.Raw(DefTermYears);
  k.Raw(DefRemAmort);
  k.Raw(BenefPaysOff);
  k.Raw(CanCancel);
  k.Raw(CurLiab);
  k.Raw(InsPrem);
  k.Raw(IsInsured);
  k.Raw(IsStopPrev);
  k.Raw(LoanTypes.ToBits());
  k.Raw(RepayTypes.ToBits());
  k.Raw(PrepaymentsUpdate);
  k.Raw(PayCash);
  k.Raw(fCurrentIndex);
  k.Raw(CapitalizeInterests);
  k.Raw(Loans.Count());
  for (int i = 0; i < Loans.Count(); ++i) k.Terms(*Loans.Get(i));
  // The owned item's fields.
  k.Raw(fProvince);
  for (const TFinItem* c : {BuySell, BuyTrans, Beneficiaries, Beneficiaries1, JTWROS, JTWROS1, EstCG, EstUS}) k.Ptr(c);
  // The last bytes, up to one block, are still in the buffer. Without this, two keys that differ
  // only there would compare equal.
  k.Flush();
}

std::string TMortgage::CalcKey() {
  std::string key;
  if (CalcKeyApplies()) MakeCalcKey(key);
  return key;
}

// Skips CalcAll only when the last run left the state as it found it and nothing has changed
// since. If a first call changes values, its two keys differ and a second call runs again; if that
// one changes nothing, a third call is skipped.
void TMortgage::CalcAllWhenChanged() {
  if (!CalcKeyApplies()) {
    // Dropped so that an old key cannot cause a skip if the loan qualifies again later.
    fCalcKey.clear();
    fCalcKeyFixed = false;
    CalcAll();
    return;
  }
  MakeCalcKey(fCalcKeyBefore);
  if (fCalcKeyFixed && fCalcKeyBefore == fCalcKey) {
    ++fCalcSkips;
    return;
  }
  // A failed run leaves no key behind.
  fCalcKeyFixed = false;
  fCalcKey.clear();
  CalcAll();
  MakeCalcKey(fCalcKey);
  // Equal keys mean that the run reproduced its own starting state, so running it again from there
  // would add nothing.
  fCalcKeyFixed = fCalcKey == fCalcKeyBefore;
}

// Undoes SetAutoPayDown for each set of terms. Prepayments follows the current index, so every set
// is made current in turn, and the last one stays current afterwards.
void TMortgage::ClearAutoPayDown() {
  for (int i = 0; i < Loans.Count(); ++i) {
    SetCurrentIndex(i);
    if (!Prepayments || !Prepayments->Pays()) continue;
    // A prepayment the planner typed stays, with what the passes added onto it taken off; the
    // prepayments the passes made go.
    std::vector<std::int32_t> typedYears;
    // The years are collected first, while the recorded parts that identify them are still there.
    for (const TPay* p : *Prepayments->Pays())
      if (p->Props() != "AUTOPD" && HasAutoPayDownPart(Prepayments, p->Year())) typedYears.push_back(p->Year());
    TakeOffAutoPayDownParts(Prepayments, -1);
    for (std::int32_t y : typedYears) SetAutoPayDownConvertedPrepayments(y);
    for (int k = Prepayments->Pays()->Count() - 1; k >= 0; --k) {
      const TPay* p = Prepayments->Pays()->Get(k);
      if (p->Props() != "AUTOPD") continue;
      // The year is read from p before DeletePay removes the pay it belongs to.
      ClearConvertedPrepayments(p->Year());
      Prepayments->DeletePay(k);
    }
  }
  // The pays are part of the key, so if nothing was taken off this can end without a
  // recalculation.
  CalcAllWhenChanged();
  SpecProps().SetValue("RPT_C", "");
  FinishEdit();
}

// Works like ClearAutoPayDown but limited to one year: automatic pays of other years stay, and so
// do typed pays.
void TMortgage::ClearAutoPayDownForYear(std::int32_t Year) {
  for (int i = 0; i < Loans.Count(); ++i) {
    SetCurrentIndex(i);
    if (!Prepayments || !Prepayments->Pays()) continue;
    TakeOffAutoPayDownParts(Prepayments, Year);
    for (int k = Prepayments->Pays()->Count() - 1; k >= 0; --k) {
      const TPay* p = Prepayments->Pays()->Get(k);
      if (p->Props() == "AUTOPD" && p->Year() == Year) Prepayments->DeletePay(k);
    }
  }
  CalcAllWhenChanged();
  FinishEdit();
}

// Brings the conversion's copies in line with the current prepayments child for one year. Copies
// are found by the child's entry ID stored in RPConvItemID. If the child has no pay in that year,
// the copies simply lose theirs.
void TMortgage::SetAutoPayDownConvertedPrepayments(std::int32_t Year) {
  if (!Prepayments || Prepayments->SpecProps().Values("RPConv") != "1" || !Prepayments->Entry()) return;
  const std::string id = std::to_string(Prepayments->Entry()->EntryID);
  const TPay* src = Prepayments->PayByYear(Year);
  for (TFinItem* c : Children) {
    if (c->SpecProps().Values("RPConvItemID") != id) continue;
    if (YearOf(c->dtStart()) > Year || YearOf(c->dtEnd()) < Year) continue;
    // A copy must still run in December to take the year's prepayment, which the schedule dates 31
    // December. One ending on 30 June 2025 takes 2024 but not 2025.
    if (YearOf(c->dtEnd()) == Year && MonthOf(c->dtEnd()) < 12) continue;
    c->DeletePayByYear(Year);
    // Each copy gets a clone of its own, so changing one does not touch the source pay.
    if (src) c->AddPay(src->Clone());
  }
}

// A Year of -1 clears the pays of all years from the matching copies.
void TMortgage::ClearConvertedPrepayments(std::int32_t Year) {
  if (!Prepayments || Prepayments->SpecProps().Values("RPConv") != "1" || !Prepayments->Entry()) return;
  const std::string id = std::to_string(Prepayments->Entry()->EntryID);
  for (TFinItem* c : Children) {
    if (c->SpecProps().Values("RPConvItemID") != id) continue;
    if (Year == -1)
      c->ClearPays();
    else
      c->DeletePayByYear(Year);
  }
}

// Makes this loan continue Source from StartDate, with the balance left there. Start and value are
// set after the settings are decoded, so nothing decoded from the copied text can replace them.
void TMortgage::SetTransferredFrom(TMortgage* Source, TDateTime StartDate) {
  if (!Source || Source == this) return;
  // Copied before the loans are cleared. Keeping this loan's own hash lets its prepayments child
  // still match its terms.
  const std::string keepHash = Loans.Count() > 0 ? Loans.Get(0)->Hash : std::string();
  // 1.
  SpecProps().Assign(Source->SpecProps());
  DecodeSpecProps();
  SetdtStart(StartDate);
  // CalcPayments of the source writes this balance when its loan ends without being paid off;
  // without a readable number the value is 0.
  SetValue(StrToFloatDefDot(Source->SpecProps().Values("TransferBalance"), 0));
  // 2.
  ClearLoans();
  for (int i = 0; i < Source->Loans.Count(); ++i) {
    const TLoanProps& s = *Source->Loans.Get(i);
    auto t = std::make_unique<TLoanProps>();
    t->Assign(s);
    t->Hash = keepHash.empty() ? s.Hash : keepHash;
    t->LoanStart = t->ExpDate = StartDate;
    t->LoanValue = Value();
    if (Parent()) t->ExpValue = Parent()->Value();
    // Takes off the time already run, in years: 25 years less 30 months leaves 22.5.
    t->Amort = s.Amort - MonthFractionsBetween(Source->dtStart(), StartDate) / 12;
    AddLoan(std::move(t));
  }
  // 3.
  SpecProps().SetValue("TransferredFromKX", "1");
  // Encoded last, once the new terms and the flag are in place.
  EncodeSpecProps();
}

// Fills the current set of terms from the source's current set, for a loan that finances the
// source's prepayment in the year of FromDate. A FinancedValue of 0 leaves the expense value as it
// was.
void TMortgage::FillValuesFrom(TMortgage* Source, double FinancedValue, TDateTime FromDate) {
  if (!Source) return;
  TLoanProps* S = Source->GetLoanProps();
  TLoanProps* T = GetLoanProps();
  if (!S || !T) return;
  // 1.
  T->LoanStart = T->ExpDate = FromDate;
  T->LoanValue = ItemPayNomValByYear(Source->Prepayments, YearOf(FromDate));
  if (FinancedValue != 0) T->ExpValue = FinancedValue;
  T->Freq = S->Freq;
  T->IntRate = S->IntRate;
  T->MRTType = S->MRTType;
  T->ConstPay = S->ConstPay;
  // 2.
  T->Amort = MaxZero(S->Amort - (YearOf(FromDate) - YearOf(S->LoanStart)));
  if (T->Amort > S->TermYears) {
    T->TermYears = S->TermYears;
    T->TermMonth = S->TermMonth;
  } else {
    // The term may not outlast the amortisation: 3.5 years against a 5-year term gives 42 months,
    // so 3 years and 6 months. The cap of 10000 years keeps the conversion to an integer in range.
    const std::int32_t months = std::int32_t(std::lround(std::fmin(T->Amort, 10000) * 12));
    T->TermYears = months / 12;
    T->TermMonth = months % 12;
  }
  // 3.
  T->RepayType = S->RepayType;
  T->RemLoanValue = S->RemLoanValue;
  T->RemAmort = S->RemAmort;
  T->RemIntRate = S->RemIntRate;
  T->RemConstPay = S->RemConstPay;
  T->RemFreq = S->RemFreq;
  T->CurrBalance = S->CurrBalance;
  for (const char* key : {"CurrBalance", "DeductInt", "Alimony"})
    SpecProps().SetValue(key, Source->SpecProps().Values(key));
  IsInsured = Source->IsInsured;
  InsPrem = Source->InsPrem;
}

}  // namespace zq
