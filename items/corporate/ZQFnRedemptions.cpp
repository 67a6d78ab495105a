/*
 * Works out, for each share class and holder, how much of a redemption is paid in cash and how
 * much stays owing on a promissory note. PopulateList first collects the declared amounts, then
 * walks the years upwards, settling cash before note payments, because the note limit depends on
 * both the year's cash and the balance left by earlier years. The setters of a record pass each
 * change on to its running balance, which is therefore never computed afresh. Typed payments
 * outlive a rebuild only through the saved list, which SaveList fills and the settings store as
 * text.
 */
#include "items/corporate/ZQFnRedemptions.h"

#include <algorithm>

#include "foundation/QvUtils.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

// The party an item belongs to: its first owner, else the first payer of its ownership.
std::int32_t HolderID(TFinItem* Item) {
  const TSharesList* owners = TFinItem::FindItemOwners(Item);
  if (owners && owners->Count() > 0 && owners->Get(0)->Party) return owners->Get(0)->Party->ID;
  // An item without an Ownership is searched itself. Only the first share of the first pay is
  // looked at, and 0 means that no party was found.
  const TFinItem* own = Item->Ownership ? Item->Ownership : Item;
  if (own->Pays() && !own->Pays()->Empty() && own->Pays()->Get(0)->Count() > 0 && own->Pays()->Get(0)->Get(0)->Party)
    return own->Pays()->Get(0)->Get(0)->Party->ID;
  return 0;
}


// A year list is kept for at most this many years past its first: a damaged end year cannot make
// a walk run for ever.
constexpr std::int32_t kMaxSpan = 1000;

}  // namespace

// ---------------------------------------------------------------------------------------------
// One record

void TRedemInfo::AddOutstanding(std::int32_t From, double Delta) {
  // Moves the balance of every year from From to the record's end year by the same amount. With an
  // end year of 2040, 1,000 declared in 2030 raises 2030 to 2040 by 1,000 each; a From past the
  // end year changes nothing.
  if (Delta == 0) return;
  for (std::int32_t y = From; y <= fYearEnd && y - From < kMaxSpan; ++y) fOutstanding.PutVal(y, fOutstanding.GetVal(y) + Delta);
}

void TRedemInfo::SetDeclaredValue(std::int32_t Year, double Value) {
  // Only the difference goes into the balance: raising a declared 1,000 to 1,500 adds 500, so the
  // setter can be called again for the same year.
  const double old = fDeclaredValue.GetVal(Year);
  fDeclaredValue.PutVal(Year, Value);
  AddOutstanding(Year, Value - old);
}

void TRedemInfo::SetCashPaid(std::int32_t Year, double Value) {
  // Cash cannot exceed what was declared in the same year, and it lowers the balance from that
  // year on. With 1,000 declared and 400 paid, 600 is owing; cutting the cash to 300 passes on
  // +100 and leaves 700.
  Value = std::min(Value, fDeclaredValue.GetVal(Year));
  const double old = fCashPaid.GetVal(Year);
  fCashPaid.PutVal(Year, Value);
  AddOutstanding(Year, old - Value);
}

void TRedemInfo::SetPNCashPaid(std::int32_t Year, double Value) {
  // The limit is the balance brought in from earlier years, without the part declared this year
  // and not paid in cash. With 500 brought in, 1,000 declared and 400 paid, the balance is 1,100
  // and the limit 1,100 - 600 = 500. Because the payment counts only from the next year, it does
  // not disturb its own limit when set again.
  const double limit = fOutstanding.GetVal(Year) - (fDeclaredValue.GetVal(Year) - fCashPaid.GetVal(Year));
  if (Value > limit) Value = std::max(0.0, limit);
  const double old = fPNCashPaid.GetVal(Year);
  fPNCashPaid.PutVal(Year, Value);
  AddOutstanding(Year + 1, old - Value);
}

// ---------------------------------------------------------------------------------------------
// A typed payment

std::string TSaveRedemInfo::AsString() const {
  // The decimal point is fixed because a comma in a number would split it into two fields when
  // read back.
  return std::to_string(fShareType) + "," + std::to_string(fShareClass) + "," + std::to_string(fShareholderID) + "," +
         std::to_string(fYear) + "," + FloatToStrDot(fCashPaid) + "," + FloatToStrDot(fPNCashPaid);
}

void TSaveRedemInfo::SetAsString(const std::string& Str) {
  std::vector<std::string> f = SplitFields(Str, ',');
  // A short record is filled up with empty fields, which read as 0, so the indexes below stay
  // valid; extra fields are ignored. Type and class are checked before the cast, and an unknown
  // number becomes NONE.
  f.resize(std::max<std::size_t>(f.size(), 6));
  const int t = StrToIntDef(f[0], 0), c = StrToIntDef(f[1], 0);
  fShareType = t >= 0 && t <= SHRTYPE_SPECIAL ? static_cast<TCrpShrType>(t) : SHRTYPE_NONE;
  fShareClass = c >= 0 && c <= SHRCLS_Z ? static_cast<TCrpShrCls>(c) : SHRCLS_NONE;
  fShareholderID = StrToIntDef(f[2], 0);
  fYear = StrToIntDef(f[3], 0);
  fCashPaid = StrToFloatDefDot(f[4], 0);
  fPNCashPaid = StrToFloatDefDot(f[5], 0);
}

// ---------------------------------------------------------------------------------------------
// The list

TItemClass TRedemptionsList::ClassInfo() { return ItemClassOf(icl::TRedemptionsList); }

TRedemptionsList::TRedemptionsList(TItemCreateKey Key, TEntry* Entry, std::int32_t ItemID, TModelData* md)
    : TFinItem(Key, Entry, ItemID, md) {}

TRedemptionsList::~TRedemptionsList() = default;

void TRedemptionsList::DecodeSpecProps() {
  TFinItem::DecodeSpecProps();
  auto kind = [&](const char* key) {
    // A missing, unreadable or out-of-range setting falls back to CDivINP_DCLR, so the cast never
    // yields a value outside the enumeration.
    const int v = StrToIntDef(lSpecProps->Values(key), CDivINP_DCLR);
    return v >= 0 && v <= CDivINP_RDTOH ? static_cast<TCDivInpType>(v) : CDivINP_DCLR;
  };
  fInpTypeCash = kind("InpTypeCash");
  fInpTypePNCash = kind("InpTypePNCash");
  SetSavedListAsString(lSpecProps->Values("SavedList"));
}

void TRedemptionsList::EncodeSpecProps() {
  TFinItem::EncodeSpecProps();
  lSpecProps->SetValue("InpTypeCash", std::to_string(fInpTypeCash));
  lSpecProps->SetValue("InpTypePNCash", std::to_string(fInpTypePNCash));
  lSpecProps->SetValue("SavedList", SavedListAsString());
}

// The list keeps ownership. PopulateList destroys the records, so a pointer obtained here must not
// be kept across a rebuild.
TRedemInfo* TRedemptionsList::GetItem(int Ind) const {
  return Ind >= 0 && Ind < Count() ? fList[Ind].get() : nullptr;
}

TCDiv* TRedemptionsList::FindDiv(std::int32_t EntryID) {
  return md ? ItemAs<TCDiv>(md->FindByEntryIDOwned({EntryID}, GetPartyId())) : nullptr;
}

TCDiv* TRedemptionsList::CDivRdmCash() {
  // Only a successful search is remembered; while the item is missing, each call looks again.
  if (!fCDivRdmCash) fCDivRdmCash = FindDiv(-6371);
  return fCDivRdmCash;
}

TCDiv* TRedemptionsList::CDivRdmPNCash() {
  if (!fCDivRdmPNCash) fCDivRdmPNCash = FindDiv(-9302);
  return fCDivRdmPNCash;
}

std::string TRedemptionsList::SavedListAsString() const {
  std::string s;
  // Each record ends with a bar, so splitting the text leaves an empty last piece, which
  // SetSavedListAsString skips.
  for (const TSaveRedemInfo& r : fSavedList) s += r.AsString() + "|";
  return s;
}

void TRedemptionsList::SetSavedListAsString(const std::string& Value) {
  fSavedList.clear();
  if (Value.empty()) return;
  for (const std::string& piece : SplitFields(Value, '|'))
    if (!piece.empty()) fSavedList.emplace_back(piece);
}

TRedemInfo* TRedemptionsList::FindRedemInfo(TCrpShrType ShareType, TCrpShrCls ShareClass,
                                            std::int32_t ShareholderID) const {
  for (const auto& r : fList)
    if (r->ShareType() == ShareType && r->ShareClass() == ShareClass && r->ShareholderID() == ShareholderID)
      return r.get();
  return nullptr;
}

std::string TRedemptionsList::GetItemName(const TRedemInfo* Item) const {
  if (!Item) return "";
  std::string s = ShareTypeCaption(Item->ShareType()) + " " + ShareClassCaption(Item->ShareClass());
  if (CurrentModel)
    if (const TParticipant* p = CurrentModel->GetParticipantByID(Item->ShareholderID())) s += ": " + p->FirstName();
  return s;
}

void TRedemptionsList::AddDeclaredValue(TCrpShrType ShareType, TCrpShrCls ShareClass, std::int32_t ShareholderID,
                                        std::int32_t Year, double Value) {
  bool any = false;
  for (auto& r : fList)
    if (r->ShareType() == ShareType && r->ShareClass() == ShareClass && r->ShareholderID() == ShareholderID) {
      // Amounts of the same year add up: redemptions of 1,000 and 500 by one holder give 1,500 in
      // one record. Type, class and holder together are the key, and a new record is made only
      // when none matches.
      r->SetDeclaredValue(Year, r->GetDeclaredValue(Year) + Value);
      any = true;
    }
  if (any) return;
  fList.push_back(std::make_unique<TRedemInfo>(ShareType, ShareClass, ShareholderID, YearOf(dtEnd())));
  fList.back()->SetDeclaredValue(Year, Value);
}

void TRedemptionsList::PopulateList() {
  fList.clear();
  if (!md) return;
  // The year of the computer's clock, not the plan's today: the full-year pass of the corporate
  // projection moves today to 1 January, and the notes must still be paid from this year on.
  const std::int32_t clockYear = YearOf(ToFinDate(Now()));
  TFinItemList classes;
  md->FindByClassOwned(&classes, TItemClassAr{TCorpShare::ClassInfo()}, GetPartyId(), false);
  std::vector<TCCShares*> holdings;
  // Holdings are collected whoever owns them, since they belong to the shareholders and not to
  // this corporation; FindCorpShare ties them to a class below.
  md->ForEachItem([&](TFinItem* fi) {
    if (auto* h = ItemAs<TCCShares>(fi)) holdings.push_back(h);
  });
  for (TFinItem* it : classes) {
    auto* cs = ItemAs<TCorpShare>(it);
    if (!cs || !cs->CrpShr) continue;
    const TCrpShrType t = cs->CrpShr->FShareType;
    const TCrpShrCls c = cs->CrpShr->FShareClass;
    // A note already owing is booked as declared in the year before the clock's. In 2030 a note of
    // 5,000 thus counts as brought in and can be paid in full by note cash, while the redemption
    // cash of 2030 does not touch it.
    for (TCCShares* h : holdings)
      if (h->FindCorpShare() == cs && h->fRdmPromNoteOutstanding > 0)
        AddDeclaredValue(t, c, HolderID(h), YearOf(Now()) - 1, h->fRdmPromNoteOutstanding);
    for (const TPCSharesOpRec& op : cs->aRedeem) {
      if (!cs->isRedeemEstateFreezeCash(op.EstateFreeze)) continue;
      // The commission is spread evenly over the shares. For 100 shares at 10 with a commission of
      // 50, a holder of 40 gets 400 - 40 * 0.5 = 380.
      const double comPerShare = op.Num > 0 ? op.Com / op.Num : 0;
      const std::int32_t year = YearOf(cs->ToFinDate(op.Date));
      TIndDblListSmc holders, participants;
      holders.SetAsString(op.ShareholdersList);
      participants.SetAsString(op.ParticipantsList);
      // Here the index is an item's ID and has to be resolved to its party; an item that no longer
      // exists is skipped. In the participants' list the index already is the party's ID.
      for (int i = 0; i < holders.Count(); ++i) {
        TFinItem* h = md->FindByID(holders.Items(i)->Ind, true);
        if (!h) continue;
        const double n = holders.Items(i)->Val;
        AddDeclaredValue(t, c, HolderID(h), year, n * op.Price - n * comPerShare);
      }
      for (int i = 0; i < participants.Count(); ++i) {
        const double n = participants.Items(i)->Val;
        AddDeclaredValue(t, c, participants.Items(i)->Ind, year, n * op.Price - n * comPerShare);
      }
    }
  }
  // The years must go upwards and cash must come before note payments, since each step changes the
  // balance the next one is limited by.
  for (std::int32_t y = clockYear; y <= YearOf(dtEnd()) && y - clockYear < kMaxSpan; ++y) {
    if (fInpTypeCash == CDivINP_DCLR && CDivRdmCash()) SetCashPaid(y, CDivRdmCash()->PaySumByYear(y));
    if (fInpTypePNCash == CDivINP_DCLR && CDivRdmPNCash()) SetPNCashPaid(y, CDivRdmPNCash()->PaySumByYear(y));
    if (fInpTypeCash != CDivINP_MAN && fInpTypePNCash != CDivINP_MAN) continue;
    for (const TSaveRedemInfo& s : fSavedList) {
      // A saved payment whose record no longer exists is passed over but stays in the saved list.
      // SaveList writes cash and note payments as separate entries, so one of the two amounts is 0
      // in those.
      if (s.fYear != y) continue;
      TRedemInfo* r = FindRedemInfo(s.fShareType, s.fShareClass, s.fShareholderID);
      if (!r) continue;
      if (fInpTypeCash == CDivINP_MAN && s.fCashPaid > 0) SetCashPaidForItem(r, y, s.fCashPaid);
      if (fInpTypePNCash == CDivINP_MAN && s.fPNCashPaid > 0) SetPNCashPaidForItem(r, y, s.fPNCashPaid);
    }
  }
}

void TRedemptionsList::SaveList() {
  // Takes over whatever the records hold now. Payments changed only in the records are lost if
  // PopulateList runs before this.
  fSavedList.clear();
  for (const auto& r : fList) {
    for (int i = 0; i < r->CashPaid().Count(); ++i)
      fSavedList.emplace_back(r->ShareType(), r->ShareClass(), r->ShareholderID(), r->CashPaid().Items(i)->Ind,
                              r->CashPaid().Items(i)->Val, 0);
    for (int i = 0; i < r->PNCashPaid().Count(); ++i)
      fSavedList.emplace_back(r->ShareType(), r->ShareClass(), r->ShareholderID(), r->PNCashPaid().Items(i)->Ind, 0,
                              r->PNCashPaid().Items(i)->Val);
  }
}

void TRedemptionsList::SetCashPaid(std::int32_t Year, double Value) {
  auto counts = [&](const TRedemInfo& r) { return r.GetDeclaredValue(Year) > 0; };
  // The first pass pays in full, in list order, each record that fits into what is left; the
  // second gives the rest to records still without cash. With 600, 500 and 300 declared and 1,000
  // to spread, the first pass pays 600 and 300, and the second puts the last 100 on the 500.
  for (auto& r : fList) {
    if (!counts(*r)) continue;
    const double d = r->GetDeclaredValue(Year);
    if (d <= Value) {
      r->SetCashPaid(Year, d);
      Value -= r->GetCashPaid(Year);
    }
  }
  for (auto& r : fList) {
    if (Value <= 0) break;
    if (!counts(*r) || r->GetCashPaid(Year) != 0) continue;
    r->SetCashPaid(Year, std::min(r->GetDeclaredValue(Year), Value));
    Value -= r->GetCashPaid(Year);
  }
}

void TRedemptionsList::SetPNCashPaid(std::int32_t Year, double Value) {
  auto counts = [&](const TRedemInfo& r) { return r.GetOutstandingValue(Year) > 0; };
  for (auto& r : fList) {
    if (!counts(*r)) continue;
    const double o = r->GetOutstandingValue(Year);
    if (o <= Value) {
      r->SetPNCashPaid(Year, o);
      // Subtracts what the record accepted, not what was offered. Of a balance of 1,100 with 600
      // newly declared it takes only 500, and the other 600 stays available for the next records.
      Value -= r->GetPNCashPaid(Year);
    }
  }
  for (auto& r : fList) {
    if (Value <= 0) break;
    if (!counts(*r) || r->GetPNCashPaid(Year) != 0) continue;
    r->SetPNCashPaid(Year, std::min(r->GetOutstandingValue(Year), Value));
    Value -= r->GetPNCashPaid(Year);
  }
}

void TRedemptionsList::SetCashPaidForItem(TRedemInfo* Item, std::int32_t Year, double Value) {
  if (!Item) return;
  // A typed amount may use only the cash the other records leave. With 1,000 in the year and 700
  // used elsewhere, a typed 500 becomes 300. The record's own earlier payment is not deducted, so
  // it can be replaced; if nothing is left, it stays as it was.
  double avail = CDivRdmCash() ? CDivRdmCash()->PaySumByYear(Year) : 0;
  for (const auto& r : fList)
    if (r.get() != Item) avail -= r->GetCashPaid(Year);
  Value = std::min(Value, avail);
  if (Value > 0) Item->SetCashPaid(Year, Value);
}

void TRedemptionsList::SetPNCashPaidForItem(TRedemInfo* Item, std::int32_t Year, double Value) {
  if (!Item) return;
  // The same sharing for note cash; the record's setter then applies its own limit, the balance
  // brought in from earlier years.
  double avail = CDivRdmPNCash() ? CDivRdmPNCash()->PaySumByYear(Year) : 0;
  for (const auto& r : fList)
    if (r.get() != Item) avail -= r->GetPNCashPaid(Year);
  Value = std::min(Value, avail);
  if (Value > 0) Item->SetPNCashPaid(Year, Value);
}

}  // namespace zq
