// Conversion between residence and rental: the change-of-use date, the conversion of a residence
// (wholly or in part) into a separate rental item, and the upkeep of that rental and its link.
#include <cmath>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/assets/ZQFnAssetPreciable.h"
#include "items/assets/ZQFnBldLnd.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnLoans.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"
#include "platform/ZQStrings.h"

namespace zq {

namespace {

// Turns a residence into a rental, wholly or in part, and keeps the two items linked. The date and
// the rental's ID are stored as text in the special properties of BuySell, the percentage in those
// of the asset itself. A setter that sees a changed text stores it and runs ApplyConversionToRent,
// which creates, updates or deletes the rental. The link runs both ways: ConvRentalID leads from
// the residence to the rental, ConversedFromID leads back.
constexpr std::int32_t kRentalEntryID = 1080;

bool CvIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

std::string CvDate(TDateTime d) { return FloatToStrDot(double(d)); }

void CvRemove(TFinItem* Item, const char* Key) {
  if (!Item) return;
  if (const int k = Item->SpecProps().IndexOfName(Key); k >= 0) Item->SpecProps().Delete(k);
}

}  // namespace

// A getter with a side effect: it may reset the stored province to -1 before the base class works
// out the answer.
std::int32_t TAsset::GetProvince() {
  // While the plan moves a party to another province, a principal residence in the old province
  // follows its owner's residence again.
  if (md && md->DoingChangeProvince.Act && fProvince != -1 && fProvince == md->DoingChangeProvince.ProvID &&
      (md->DoingChangeProvince.PartyID == -1 || GetPartyId() == md->DoingChangeProvince.PartyID) &&
      PrincipalResidenceInYear(CurYear, false))
    fProvince = -1;
  return TFinanced::GetProvince();
}

TDateTime TAsset::ConversionDate() const {
  return BuySell ? TDateTime(StrToFloatDefDot(BuySell->SpecProps().Values("ConversionDate"), 0)) : TDateTime(0);
}

void TAsset::SetConversionDate(TDateTime Value) {
  if (BuySell) BuySell->SpecProps().SetValue("ConversionDate", CvDate(Value));
}

TDateTime TAsset::ConversionToRentDate() const {
  return BuySell ? TDateTime(StrToFloatDefDot(BuySell->SpecProps().Values("ConversionRentDate"), 0)) : TDateTime(0);
}

void TAsset::SetConversionToRentDate(TDateTime Value) {
  // Dates are compared as stored text. The early return keeps an unchanged date from running the
  // whole conversion again.
  if (!BuySell || BuySell->SpecProps().Values("ConversionRentDate") == CvDate(Value)) return;
  BuySell->SpecProps().SetValue("ConversionRentDate", CvDate(Value));
  ApplyConversionToRent();
}

std::int32_t TAsset::ConversionToRentPercent() const {
  // A missing or unreadable percentage counts as 100, a whole conversion.
  return StrToIntDef(SpecProps().Values("CONPR"), 100);
}

void TAsset::SetConversionToRentPercent(std::int32_t Value) {
  if (SpecProps().Values("CONPR") == std::to_string(Value)) return;
  SpecProps().SetValue("CONPR", std::to_string(Value));
  ApplyConversionToRent();
}

std::int32_t TAsset::ConversedFromPercent() const { return StrToIntDef(SpecProps().Values("ConversedFromPercent"), 0); }

bool TAsset::IsConversedTo() { return BuySell && !BuySell->SpecProps().Values("ConvRentalID").empty(); }

bool TAsset::IsConversedFrom() { return !SpecProps().Values("ConversedFromID").empty(); }

TAsset* TAsset::GetConvertedRental() const {
  if (!BuySell || !md) return nullptr;
  const std::int32_t id = StrToIntDef(BuySell->SpecProps().Values("ConvRentalID"), 0);
  if (id == 0) return nullptr;
  TFinItem* r = md->FindByID(id, true);
  // A link to a missing item or to an item of another class is no link.
  if (r == this || !CvIs(r, icl::TRentProp)) return nullptr;
  return ItemAs<TAsset>(r);
}

// In a principal residence year the stored value is scaled by the converted percentage: 400000 at
// 25 gives 100000. In other years the BUY value is returned unscaled. A missing holder gives 0.
double TAsset::GetValueOnConversionDate(TDateTime aDate) {
  if (PrincipalResidenceInYear(YearOf(aDate), false))
    return Ownership ? StrToFloatDefDot(Ownership->SpecProps().Values("CONVERTTORENTASSETVAL"), 0) *
                           ConversionToRentPercent() / 100
                     : 0;
  return BuySell ? StrToFloatDefDot(BuySell->SpecProps().Values("BUY"), 0) : 0;
}

double TAsset::GetConversionYearRate(std::int32_t Year) {
  const TDateTime c = ConversionDate();
  if (c == 0 || c >= fdtEnd || YearOf(c) != Year) return 1;
  // The conversion month counts in full whatever the day: any date in March gives 3 / 12 = 0.25.
  return MonthOf(c) / 12.0;
}

void TAsset::ApplySaleToRental() {
  TAsset* r = GetConvertedRental();
  if (!r) return;
  TBenef d;
  DecodeDisp(&d, -1);
  r->EncodeDisp(&d, -1, 0);
}

// Returns false when a needed rental cannot be made, and does so before the residence's dates or
// disposition are touched. It can run repeatedly: a linked rental is updated, not made again.
bool TAsset::ApplyConversionToRent() {
  TAsset* r = GetConvertedRental();
  const TDateTime at = ConversionToRentDate();
  if (at == 0) {
    // A zero date undoes the conversion: the rental and the link go, and a disposition of the
    // conversion kind is reset. Another kind of disposition is written back as it was.
    if (r && md) md->DeleteFinItemX(r, true, true);
    CvRemove(BuySell, "ConvRentalID");
    TBenef d1;
    DecodeDisp(&d1, -1);
    if (d1.DspType == DSPCONVERSTORENT) {
      d1.DspType = DSPNONE;
      d1.SetDspDate(0);
      d1.DspVal = -1;
    }
    EncodeDisp(&d1, -1, 0);
    if (Ownership) Ownership->NotifyEdit();
    return true;
  }
  // The rental is made first: when the plan cannot hold one, the residence stays as it is.
  bool made = false;
  if (!r) {
    if (!md) return false;
    TFinItem* item = nullptr;
    try {
      item = md->AddEntry(nullptr, kRentalEntryID, GetPartyId());
    } catch (const TModelData::EEntryOwner&) {
      item = nullptr;  // the party cannot hold a rental
    }
    r = CvIs(item, icl::TRentProp) ? ItemAs<TAsset>(item) : nullptr;
    if (!r) {
      if (item) md->DeleteFinItemX(item, true, true);
      return false;
    }
    made = true;
  }
  TBenef d1, d2;
  DecodeDisp(&d1, -1);
  // The second copy keeps the disposition as recorded. A new rental receives it further down, even
  // if the residence's own is cleared next for lying before the conversion date.
  DecodeDisp(&d2, -1);
  if (d1.DspType != DSPNONE && d1.DspDate() < at) {
    EncodeDisp(nullptr, -1, 0);
    DecodeDisp(&d1, -1);
  }
  EncodeDisp(&d1, -1, 0);
  const std::int32_t pct = ConversionToRentPercent();
  // A whole conversion ends the residence on that day; a partial one leaves its dates alone.
  if (pct == 100) {
    fdtEnd = at;
    ShiftDate(fdtStart, at, nullptr, false);
  }
  // Payers, amounts, name and disposition are carried over once, when the rental is made. Later
  // runs leave them as they are.
  if (made) {
    if (TPay* p = Ownership ? Ownership->PayByYear(YearOf(at)) : nullptr) {
      auto takePayers = [&](TFinItem* c) {
        if (!c) return;
        for (int i = 0; i < c->Pays()->Count(); ++i) {
          TPay* q = c->Pays()->Get(i);
          q->Clear();
          for (int k = 0; k < p->Count(); ++k) q->AddShare(p->Get(k)->Party, p->Get(k)->Share);
        }
      };
      takePayers(r->Ownership);
      if (auto* b = ItemAs<TBldLnd>(r)) takePayers(b->GrossIncome);
      for (auto [mine, theirs] : {std::pair{OperatingExp, r->OperatingExp}, std::pair{PropertyTaxes, r->PropertyTaxes}}) {
        takePayers(theirs);
        // Amounts are copied just for years in which both items have a pay.
        if (mine && theirs)
          for (int i = 0; i < theirs->Pays()->Count(); ++i)
            if (TPay* own = mine->PayByYear(theirs->Pays()->Get(i)->Year()))
              theirs->Pays()->Get(i)->SetNomVal(own->NomVal());
      }
      for (TFinItem* c : r->Children)
        if (c->oEntry && c->oEntry->ItemClassNo == -5) takePayers(c);
      r->SetDefBenef(TNewBenef(true));
      if (r->Ownership) r->Ownership->NotifyEdit();
      r->FinishEdit();
    }
    r->SetName((r->oEntry ? r->oEntry->fHint : std::string()) + " - " + FName);
    // Without this link the next run would not find the rental and would make a second one.
    if (BuySell) BuySell->SpecProps().SetValue("ConvRentalID", std::to_string(r->FItemID));
    const std::string from = std::to_string(FItemID);
    r->SpecProps().SetValue("ConversedFromID", from);
    if (auto* b = ItemAs<TBldLnd>(r)) {
      if (b->Building) b->Building->SpecProps().SetValue("ConversedFromID", from);
      if (b->Land) b->Land->SpecProps().SetValue("ConversedFromID", from);
    }
    r->EncodeDisp(&d2, -1, 0);
  }
  // Dates and percentage are set on every run, so a later change also reaches an existing rental.
  r->SetdtStart(at);
  r->ShiftDate(r->dtStart(), r->dtEnd(), nullptr, false);
  r->SpecProps().SetValue("ConversedFromPercent", std::to_string(pct));
  if (pct == 100) {
    // Mortgages copied by an earlier run carry the ConvMort mark and are removed first, or copies
    // would pile up. The loop runs backwards because deleting shortens the list.
    for (int i = r->Children.Count() - 1; i >= 0; --i) {
      TFinItem* c = r->Children.Get(i);
      if (CvIs(c, icl::TMortgage) && c->SpecProps().Values("ConvMort") == "1" && md) md->DeleteFinItemX(c, true, true);
    }
    const double v = GetValueOnConversionDate(at);
    std::vector<TMortgage*> loans;
    for (TFinItem* c : Children)
      if (CvIs(c, icl::TMortgage))
        if (auto* m = ItemAs<TMortgage>(c)) loans.push_back(m);
    for (TMortgage* m : loans) {
      auto* nm = ItemAs<TMortgage>(r->CreateFinancing(LN_MRG));
      if (!nm) continue;
      // The copy is filled from the residence's mortgage, the value on the conversion date and
      // that date, then marked so that the next run can replace it.
      nm->FillValuesFrom(m, v, at);
      if (TLoanProps* t = nm->GetLoanProps()) t->Hash = r->SpecProps().Values("HASH");
      nm->SpecProps().SetValue("ConvMort", "1");
      nm->CalcAll();
      nm->NotifyEdit();
      nm->FinishEdit();
    }
  }
  return true;
}

}  // namespace zq
