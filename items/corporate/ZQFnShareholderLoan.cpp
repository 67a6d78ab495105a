/*
 * Extends the line of credit for loans between a corporation and its shareholders, seen from
 * either side. On the corporation's side the loan's balance, interest and repayments are copied
 * into two child items held by the shareholder, if that is itself a corporation. On the holder's
 * side the amounts stay as calculated, and the code decides who holds each year's pay. Both do
 * this after the base calculation, whose results they read or change, and repeat it on every run.
 */
#include "items/corporate/ZQFnShareholderLoan.h"

#include <cmath>

#include "foundation/QvCrypt.h"
#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "model/ZQFnModelData.h"

namespace zq {

TItemClass TRJLoanFromShareholderForCDADeclared::ClassInfo() {
  return ItemClassOf(icl::TRJLoanFromShareholderForCDADeclared);
}
TItemClass TLoanToCorp::ClassInfo() { return ItemClassOf(icl::TLoanToCorp); }

namespace {

TCrpShrType ReadShareType(const std::string& s) {
  const int v = StrToIntDef(s, 0);
  // Checked before the cast, so a damaged setting becomes NONE and not a value outside the
  // enumeration.
  return v >= 0 && v <= SHRTYPE_SPECIAL ? static_cast<TCrpShrType>(v) : SHRTYPE_NONE;
}

TCrpShrCls ReadShareClass(const std::string& s) {
  const int v = StrToIntDef(s, 0);
  return v >= 0 && v <= SHRCLS_Z ? static_cast<TCrpShrCls>(v) : SHRCLS_NONE;
}

// A pay of the year with that value held 100 % by Party; nil when the child keeps no pays.
TPay* AddPartyPay(TFinItem* Child, std::int32_t Year, double Value, TParty* Party) {
  if (!Child || !Child->Pays()) return nullptr;
  auto p = std::make_unique<TPay>(Year);
  p->AddShare(Party, 100);
  p->SetNomVal(Value);
  // Taken before the move, which leaves p empty. The child owns the pay, so the caller may change
  // it but not delete it.
  TPay* raw = p.get();
  Child->AddPay(std::move(p));
  return raw;
}

bool IsUID62(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (RadixDigitValue(c, 62) < 0) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The corporation's loan from a shareholder

void TRJLoanFromShareholderForCDADeclared::DecodeSpecProps() {
  TLineOfCredit::DecodeSpecProps();
  const std::int32_t id = StrToIntDef(lSpecProps->Values("Shareholder"), 0);
  // An ID of 0 stands for no shareholder, and EncodeSpecProps writes 0 for a null pointer.
  Shareholder = id != 0 && md ? md->GetParticipantByID(id) : nullptr;
  ShareType = ReadShareType(lSpecProps->Values("ShareType"));
  ShareClass = ReadShareClass(lSpecProps->Values("ShareClass"));
}

void TRJLoanFromShareholderForCDADeclared::EncodeSpecProps() {
  lSpecProps->SetValue("Shareholder", std::to_string(Shareholder ? Shareholder->ID : 0));
  lSpecProps->SetValue("ShareType", std::to_string(ShareType));
  lSpecProps->SetValue("ShareClass", std::to_string(ShareClass));
  TLineOfCredit::EncodeSpecProps();
}

void TRJLoanFromShareholderForCDADeclared::AfterLoaded() {
  TLineOfCredit::AfterLoaded();
  ShareholderAsset = ShareholderIncome = nullptr;
  for (TFinItem* c : Children) {
    if (!c->Entry()) continue;
    // The children are recognised by their entry's hint alone, so the text has to match it letter
    // for letter, including the spelling.
    if (c->Entry()->fHint == "Sharesholder Income") ShareholderIncome = c;
    else if (c->Entry()->fHint == "Sharesholder Asset") ShareholderAsset = c;
  }
}

void TRJLoanFromShareholderForCDADeclared::CalcAll(bool fInit) {
  TLineOfCredit::CalcAll(fInit);
  // Null for a shareholder who is a person as well as for none. Both children are still cleared,
  // so a change of shareholder leaves no old pays behind.
  auto* corp = dynamic_cast<TCorporation*>(Shareholder);
  if (ShareholderAsset) {
    ShareholderAsset->ClearPays();
    if (corp && Ownership && Ownership->Pays())
      for (const TPay* p : *Ownership->Pays()) AddPartyPay(ShareholderAsset, p->Year(), p->NomVal(), corp);
  }
  if (ShareholderIncome) {
    ShareholderIncome->ClearPays();
    if (corp) {
      if (Interest && Interest->Pays())
        for (const TPay* p : *Interest->Pays()) AddPartyPay(ShareholderIncome, p->Year(), p->Val(), corp);
      if (PayDowns && PayDowns->Pays())
        for (const TPay* p : *PayDowns->Pays()) {
          // A repayment joins the interest of its year: interest of 300 and a repayment of 1,000
          // make one pay of 1,300. A year without interest first gets a pay of 0, which is why the
          // interest has to be entered before.
          TPay* inc = ShareholderIncome->PayByYear(p->Year());
          if (!inc) inc = AddPartyPay(ShareholderIncome, p->Year(), 0, corp);
          if (inc) inc->SetNomVal(inc->NomVal() + p->NomVal());
        }
    }
  }
}

void TRJLoanFromShareholderForCDADeclared::ClearDraws() {
  if (Income) Income->ClearPays();
}

bool TRJLoanFromShareholderForCDADeclared::AddDraws(std::int32_t Year, double Value) {
  if (!Income || !Income->Pays()) return false;
  TPay* pay = Income->PayByYear(Year);
  if (!pay && Value > 0) {
    auto p = std::make_unique<TPay>(Year);
    // A new draw takes over the ownership shares of its year.
    if (const TPay* own = Ownership ? Ownership->PayByYear(Year) : nullptr) p->CopySharesFrom(own);
    pay = p.get();
    Income->AddPay(std::move(p));
  }
  if (!pay || !Shareholder) return false;
  // Differences of up to 200 are ignored and reported as no change: a draw of 10,000 stays when
  // 10,150 is asked for, but moves to 10,250. The loan is recalculated either way.
  const bool changed = std::fabs(pay->NomVal() - Value) > 200;
  if (changed) pay->SetNomVal(Value);
  CalcAll(false);
  return changed;
}

// ---------------------------------------------------------------------------------------------
// The holder's loan to the linked corporation

void TLoanToCorp::DecodeSpecProps() {
  TLineOfCredit::DecodeSpecProps();
  const std::string uid = lSpecProps->Values("CORPUID");
  // The text is converted only if all its characters are base-62 digits; otherwise the link is 0.
  CorpUid = IsUID62(uid) ? static_cast<std::uint32_t>(StrToInt62(uid)) : 0;
  ShareType = ReadShareType(lSpecProps->Values("ShareType"));
  ShareClass = ReadShareClass(lSpecProps->Values("ShareClass"));
}

void TLoanToCorp::EncodeSpecProps() {
  lSpecProps->SetValue("CORPUID", IntToStr62(CorpUid));
  lSpecProps->SetValue("ShareType", std::to_string(ShareType));
  lSpecProps->SetValue("ShareClass", std::to_string(ShareClass));
  TLineOfCredit::EncodeSpecProps();
}

TJQShares* TLoanToCorp::FindJQShare() {
  if (!md) return nullptr;
  TFinItemList l;
  md->FindByClassOwned(&l, TItemClassAr{TJQShares::ClassInfo()}, GetPartyId(), true);
  for (TFinItem* i : l) {
    auto* s = ItemAs<TJQShares>(i);
    const TCrpShr* t = s ? s->FCrpShr.get() : nullptr;
    // Type and class alone are not enough, because the holder may own like shares of several
    // corporations.
    if (t && t->ShareType() == ShareType && t->ShareClass() == ShareClass && s->CorpUid == CorpUid) return s;
  }
  return nullptr;
}

std::int32_t TLoanToCorp::GetStartLoanYear() const {
  // The first pay of Income marks the start of the loan; with no pays the year of the end date is
  // returned.
  if (Income && Income->Pays() && !Income->Pays()->Empty()) return Income->Pays()->Get(0)->Year();
  return YearOf(dtEnd());
}

void TLoanToCorp::CalcAll(bool fInit) {
  TLineOfCredit::CalcAll(fInit);
  if (!md) return;
  auto eachPay = [&](const std::function<void(TPay*)>& f) {
    for (TFinItem* c : Children)
      if (c->Pays())
        for (TPay* p : *c->Pays()) f(p);
  };
  if (md->Product() == PROD_GQ) {
    // The linked share's setting replaces the loan's own before the distribution is decoded, on
    // every run, so a different value on the loan does not last while that share is found.
    if (TJQShares* s = FindJQShare()) lSpecProps->SetValue("GQDISTR", s->SpecProps().Values("GQDISTR"));
    TBenef distr;
    DecodeDistr(&distr);
    const TSharesList* owners = FindItemOwners(this);
    if (owners && owners->Count() > 0 && distr.DspType != DSPNONE) {
      TParty* first = owners->Get(0)->Party;
      const std::int32_t dy = YearOf(distr.DspDate());
      eachPay([&](TPay* p) {
        p->Clear();
        // The year of disposition already follows the distribution: with 2035, the first owner
        // holds 100 % up to 2034 and the beneficiaries' shares apply from 2035.
        if (p->Year() < dy)
          p->AddShare(first, 100);
        else
          p->CopySharesFrom(&distr);
      });
    }
  } else if (md->Product() == PROD_KX && lSpecProps->Values("TransferredFromGQ") == "1") {
    TParticipant* party = md->GetParticipantByID(GetPartyId());
    if (!party) return;
    const std::int32_t from = StrToIntDef(lSpecProps->Values("TransferredFromGQYear"), 0);
    const std::int32_t last = party->LifeExpYear();
    eachPay([&](TPay* p) {
      // Years after the life expectancy keep their shares. With a transfer in 2030 and a last year
      // of 2050, pays up to 2029 are left without a holder, 2030 to 2050 go wholly to the party,
      // and 2051 is untouched. A missing transfer year reads as 0, which gives the party all years
      // up to the last.
      if (p->Year() > last) return;
      p->Clear();
      if (p->Year() >= from) p->AddShare(party, 100);
    });
  }
}

}  // namespace zq
