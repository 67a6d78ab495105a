/*
 * Gives an asset item its behaviour in a plan: it keeps the asset's settings, sets up a new asset,
 * and answers questions about ownership, value, principal residence and trust tax years. Settings
 * live as text in lSpecProps; DecodeSpecProps copies some into fields and EncodeSpecProps writes
 * those back, while others, such as "DSP", are read from the text when needed. AfterLoaded binds
 * role pointers such as BuySell, Ownership and Rate to the asset's children, so it has to run
 * before the methods that use them. A role without a matching child stays null, which those
 * methods test for. Some facts about the asset are held in the children's own settings: the
 * purchase amount and "CG" flags on BuySell, the cost bases on Ownership.
 */
#include "items/assets/ZQFnAsset.h"

#include <algorithm>
#include <cmath>

#include "foundation/QvUtils.h"
#include "items/core/ZQFnPayRoutines.h"
#include "items/loans/ZQFnResidences.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFormat.h"

namespace zq {

TItemClass TAsset::ClassInfo() { return ItemClassOf(icl::TAsset); }

TAsset::~TAsset() = default;

namespace {

// True for the class No itself and for classes derived from it; a null item or one without a class
// gives false.
bool AsIs(const TFinItem* Item, icl::TItemClassId No) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(ItemClassOf(No));
}

// An item without an entry belongs to no group. Item itself must not be null.
bool InGroup(const TFinItem* Item, TEntryGrp Grp) {
  return Item->oEntry && Item->oEntry->Groups.Contains(Grp);
}


}  // namespace

// ---------------------------------------------------------------------------------------------
// Settings

void TAsset::DecodeSpecProps() {
  // The base class decodes its share of the same text first. Each value below has a default, so a
  // text without the key still leaves the field defined rather than holding what an earlier decode
  // put there.
  TFinanced::DecodeSpecProps();
  const TFinItemSplecProps& s = *lSpecProps;
  FTransCB = StrToFloatDefDot(s.Values("TRNSCB"), 0);
  CalcLandTransferTax = StrToIntDef(s.Values("LandTransferTax"), 1) != 0;
  OnToronto = StrToIntDef(s.Values("OnToronto"), 0) != 0;
  // The default is a percentage: 0.015 becomes 1.5, after inflation to the current year when there
  // is a model. It applies just to texts without "NSTTLRate"; since EncodeSpecProps writes the key
  // unconditionally, the rate is fixed from the first encode on.
  const double defRate = (md ? md->InflateTaxValue(0.015, CurYear) : 0.015) * 100;
  NSTTLRate = StrToFloatDefDot(s.Values("NSTTLRate"), defRate);
  ForeignNational = StrToIntDef(s.Values("ForeignNational"), 0) != 0;
  WindUpActionDate = StrToFloatDefDot(s.Values("WindUpActionDate"), 0);
  // Cleared before the key is looked at, because EncodeSpecProps leaves the key out for an empty
  // list. Without this, decoding such a text would keep the old parties. The names are resolved
  // against the model's participants, so without a model the list stays empty.
  slTransferredFromList->Clear();
  const std::string tf = s.Values("slTransferredFromList");
  if (!tf.empty() && md) slTransferredFromList->SetAsString(tf, md->Participants);
}

void TAsset::EncodeSpecProps() {
  TFinanced::EncodeSpecProps();
  TFinItemSplecProps& s = *lSpecProps;
  s.SetValue("TRNSCB", FloatToStrDot(FTransCB));
  s.SetValue("LandTransferTax", CalcLandTransferTax ? "1" : "0");
  s.SetValue("OnToronto", OnToronto ? "1" : "0");
  s.SetValue("NSTTLRate", FloatToStrDot(NSTTLRate));
  s.SetValue("ForeignNational", ForeignNational ? "1" : "0");
  s.SetValue("WindUpActionDate", FloatToStrDot(WindUpActionDate));
  if (slTransferredFromList->Count() > 0)
    s.SetValue("slTransferredFromList", slTransferredFromList->AsString());
  else
    // No line at all, also where a damaged text held the key twice.
    for (int i = s.IndexOfName("slTransferredFromList"); i >= 0; i = s.IndexOfName("slTransferredFromList"))
      s.Delete(i);
}

double TAsset::AssetClass() const { return StrToFloatDefDot(lSpecProps->Values("Class"), 0); }

// True for PROD_GQ when one of the entry's direct children has entry type 56. It looks at the
// chart's entries, not at this item's own children.
bool TAsset::AllocatedToSettlor() const {
  if (!md || md->Product() != PROD_GQ || !oEntry) return false;
  for (const auto& c : oEntry->Children)
    if (c->EntryType && c->EntryType->ID == 56) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Role binding

void TAsset::AfterLoaded() {
  TFinanced::AfterLoaded();
  // Every role is cleared before binding, so that a second load cannot keep a pointer to a child
  // that no longer matches.
  Ownership = BuySell = BuyTrans = Sell = Rate = BRate = CG = CGLoss = nullptr;
  fSellEst = Donate = DonCG = Bequest = Additions = Disposals = CCA = DONCCACG = DONCCAR = nullptr;
  Book = DeductExpenses = DeemedCG = DeemedCCAR = OperatingExp = LandTransferTax = nullptr;
  AlimonyReceivedUS = AlimonyPayedUS = PropertyTaxes = PayablePropertyTaxes = nullptr;
  PropertyTaxDeferral = ACB = TransferTax = CG50 = nullptr;

  // One way to recognise a child by its entry. Kind says which property is compared: text serves
  // Hint, Name and Acc, number serves Type and ClassNo, and role is the member that receives the
  // child.
  struct Rule {
    enum Kind { Hint, Type, Name, Acc, ClassNo } kind;
    const char* text;
    int number;
    TFinItem* TAsset::*role;
  };
  // Order matters: a child takes the role of the first row it matches and no other. An entry with
  // hint "ACB" and entry type 8, for example, becomes ACB and not Ownership. Texts are compared
  // whole, so "CG" does not catch "CGLoss" or "DONCG".
  static const Rule kRules[] = {
      {Rule::Hint, "ACB", 0, &TAsset::ACB},
      {Rule::Type, nullptr, 8, &TAsset::Ownership},
      {Rule::Type, nullptr, 9, &TAsset::BuySell},
      {Rule::Hint, "BT", 0, &TAsset::BuyTrans},
      {Rule::Hint, "S", 0, &TAsset::Sell},
      {Rule::Type, nullptr, 10, &TAsset::Rate},
      {Rule::Type, nullptr, 55, &TAsset::BRate},
      {Rule::Hint, "CG", 0, &TAsset::CG},
      {Rule::Hint, "CGLoss", 0, &TAsset::CGLoss},
      {Rule::Hint, "DON", 0, &TAsset::Donate},
      {Rule::Hint, "DONCG", 0, &TAsset::DonCG},
      {Rule::Hint, "BQST", 0, &TAsset::Bequest},
      {Rule::Name, "A", 0, &TAsset::Additions},
      {Rule::Name, "D", 0, &TAsset::Disposals},
      {Rule::Acc, "SLEST", 0, &TAsset::fSellEst},
      {Rule::Hint, "CCA", 0, &TAsset::CCA},
      {Rule::Hint, "DONCCACG", 0, &TAsset::DONCCACG},
      {Rule::Hint, "DONCCAR", 0, &TAsset::DONCCAR},
      {Rule::Hint, "BOOK", 0, &TAsset::Book},
      {Rule::Hint, "DeemedCG", 0, &TAsset::DeemedCG},
      {Rule::Hint, "DeemedCCAR", 0, &TAsset::DeemedCCAR},
      {Rule::Hint, "DeductExpenses", 0, &TAsset::DeductExpenses},
      {Rule::Hint, "Operating expenses", 0, &TAsset::OperatingExp},
      {Rule::Hint, "Land Transfer Tax", 0, &TAsset::LandTransferTax},
      {Rule::Hint, "Alimony received", 0, &TAsset::AlimonyReceivedUS},
      {Rule::Hint, "Alimony payed", 0, &TAsset::AlimonyPayedUS},
      {Rule::Hint, "Property taxes", 0, &TAsset::PropertyTaxes},
      {Rule::Hint, "Payable property taxes", 0, &TAsset::PayablePropertyTaxes},
      {Rule::Hint, "Property tax deferral", 0, &TAsset::PropertyTaxDeferral},
      {Rule::ClassNo, nullptr, -59, &TAsset::TransferTax},
  };
  // If two children match the same row, the later one replaces the earlier.
  for (TFinItem* c : Children) {
    const TEntry* e = c->Entry();
    // Children that carry "RPConvItemID" take no role here, and the next loop skips them too.
    if (!e || !c->SpecProps().Values("RPConvItemID").empty()) continue;
    for (const Rule& r : kRules) {
      bool hit = false;
      switch (r.kind) {
        case Rule::Hint: hit = e->fHint == r.text; break;
        case Rule::Type: hit = e->EntryType && e->EntryType->ID == r.number; break;
        case Rule::Name: hit = e->fName == r.text; break;
        case Rule::Acc: hit = e->Accounts == r.text; break;
        case Rule::ClassNo: hit = e->ItemClassNo == r.number; break;
      }
      if (hit) {
        this->*r.role = c;
        break;
      }
    }
  }
  for (TFinItem* c : Children) {
    if (!c->SpecProps().Values("RPConvItemID").empty()) continue;
    // The class must be exactly TFinanced; children of derived classes are left alone.
    if (c->ItemClass() != TFinanced::ClassInfo()) continue;
    auto* f = ItemAs<TFinanced>(c);
    // The handler captures this asset, so it must not be called after the asset is destroyed. The
    // second test leaves out a child whose Additions is the child itself.
    if (f && f->Additions && f->Additions != f)
      f->Additions->fOnNewPayHandler = [this](TFinItem* Item, TPay* Pay) { GenerateHash(Item, Pay); };
  }
  // The handler is set on the pays that exist at this moment; a pay added to the list later does
  // not get it from here. It also captures this asset.
  if (PayablePropertyTaxes && PayablePropertyTaxes->Pays())
    for (TPay* p : *PayablePropertyTaxes->Pays())
      p->SetValRatedHandler([this](bool FromNow, TPay* Pay) { return ValRatedPropTax(FromNow, Pay); });
}

void TAsset::GenerateHash(TFinItem* FinItem, TPay*) {
  if (FinItem) FixPayPropsUIDs(FinItem);
}

// ---------------------------------------------------------------------------------------------
// A new asset

void TAsset::AfterNewCreated(TSharesList* slOwners) {
  // Takes the owners list of the new asset, which may be null or empty; the steps that depend on a
  // first owner are then skipped. Without a model the product counts as PROD_KX.
  const TProduct prod = md ? md->Product() : PROD_KX;
  const std::int32_t finYear = YearOf(ToFinDate(TDateTime(CurDate)));
  if (InGroup(this, EGRP_PERSPROP) && Additions) Additions->fStatus.Include(isChanged);
  if ((InGroup(this, EGRP_REALEST) || (prod == PROD_GQ && oEntry && oEntry->EntryID == 1080)) &&
      slOwners && slOwners->Count() > 0 && slOwners->Get(0)->Party && md && md->Residences) {
    const auto* owner = dynamic_cast<const TParticipant*>(slOwners->Get(0)->Party);
    // The residence is looked up in the current financial year, or in the owner's birth year if
    // that is later. An owner that is not a TParticipant counts as year 0, so the financial year
    // wins.
    const std::int32_t year = std::max<std::int32_t>(owner ? YearOf(owner->fBirthday) : 0, finYear);
    const std::int32_t prov = md->Residences->Find(slOwners->Get(0)->Party->ID, year, true);
    if (Rate) {
      Rate->SetValue(TResidenceList::REstRate(prov));
      Rate->CreateDefPays(YearOf(fdtStart));
    }
  }
  // "SetupVals" is a comma-separated list whose sum becomes "CurVal": "1000,250.5" gives 1250.5. A
  // part that is not a number adds 0.
  const std::string setup = lSpecProps->Values("SetupVals");
  if (!setup.empty()) {
    double sum = 0;
    std::string rest = setup;
    while (!rest.empty()) sum += StrToFloatDefDot(ExtractToken(rest, ","), 0);
    lSpecProps->SetValue("CurVal", FloatToStrDot(sum));
  }
  if (BuySell) {
    // GetValueOnNAClass later grows this amount, so it has to hold the purchase value from the
    // start.
    BuySell->SpecProps().SetValue("BUY", FloatToStrDot(fValue));
    BuySell->FUseParentOwners = true;
  }
  for (TFinItem* c : Children)
    if (c->Entry() && (c->Entry()->fHint == "Operating expenses" || c->Entry()->fHint == "Property taxes"))
      c->FUseParentOwners = true;
  TFinanced::AfterNewCreated(slOwners);

  if ((prod == PROD_KX || prod == PROD_KXUS) && BuySell && oEntry) {
    // Entry IDs of the homes that are checked for principal residence when they are created.
    static constexpr std::int32_t kHomes[] = {1, 95, 57, 184, 242, 298};
    if (std::find(std::begin(kHomes), std::end(kHomes), oEntry->EntryID) != std::end(kHomes)) {
      SaveOwnership(slOwners);
      // The check gets copies, so whatever it does with its arguments leaves the asset's own dates
      // alone.
      double s = fdtStart, e = fdtEnd;
      if (md && !md->CheckPrimRes(s, e, this)) {
        // With "YES" and no conversion date, PrincipalResidenceInYear answers false for this home,
        // unless an owner's own "CG" key says "NO".
        BuySell->SpecProps().SetValue("CG", "YES");
        ApplyRate();
      }
    }
  }
  TParty* first = slOwners && slOwners->Count() > 0 ? slOwners->Get(0)->Party : nullptr;
  if (prod == PROD_GQ && first) {
    if (auto* trust = dynamic_cast<TTrust*>(first)) {
      FFixedOwner = trust;
      SetDefaultGQDistribution(trust);
    }
  }
  lSpecProps->SetValue("AccTaxPayInt", "0");
  if (prod == PROD_RJ && first) {
    WindUpAction = DSPSELL;
    auto* corp = dynamic_cast<TCorporation*>(first);
    // Applies to a corporation that is not a trust and is to be wound up: the asset's action is
    // dated to the last day of the wind-up year. An asset marked as transferred from KX keeps the
    // date it has.
    if (corp && !dynamic_cast<TTrust*>(corp) && corp->WindUp &&
        lSpecProps->Values("TransferredFromKX") != "1") {
      WindUpActionDate = EncodeDate(corp->WindUpYear(), 12, 31);
      SetWindUpActionBenef(0, corp->WindUpYear(), corp->WindUpMethod, false);
    }
  }
  if (prod == PROD_GQ && AllocatedToSettlor() && first) {
    auto* trust = dynamic_cast<TTrust*>(first);
    if (trust && trust->IncomeAllocatedToSettlor() && md)
      md->PopulateAllocateTo(*slTransferredFromList, trust->ID);
  }
  NotifyEdit();
}

void TAsset::SetDefaultGQDistribution(TParticipant* Owner) {
  // Does nothing for a null owner, an owner that is not a trust, or a trust without the
  // distribute-assets-only option. For a trust with ID 7 the text begins "7:1,8,", followed by the
  // trust's fDeemDisp and the fixed tail.
  auto* trust = dynamic_cast<TTrust*>(Owner);
  if (!trust || !trust->DistributeAssetsOnlyOption()) return;
  lSpecProps->SetValue("GQDISTR", std::to_string(trust->ID) + ":1,8," +
                                      FloatToStrDot(trust->fDeemDisp) + ",0,0,0,1,0:1,100");
  lSpecProps->SetValue("DISTR", "0");
}

// ---------------------------------------------------------------------------------------------
// Queries

bool TAsset::PrincipalResidenceInYear(std::int32_t Year, bool EndOfYear) {
  // Starts from the common "CG" setting, where "NO" marks a principal residence, and lets a key of
  // an owner in that year, such as "CG12" for party 12, override it. If several owners have a key,
  // the last one in the pay decides.
  if (!InGroup(this, EGRP_HOME) || !BuySell) return false;
  std::string v = BuySell->SpecProps().Values("CG");
  if (const TPay* p = Ownership ? Ownership->PayByYear(Year) : nullptr)
    for (int i = 0; i < p->Count(); ++i) {
      const TParty* party = p->Get(i)->Party;
      if (!party) continue;
      const std::string key = "CG" + std::to_string(party->ID);
      if (BuySell->SpecProps().IndexOfName(key) >= 0) v = BuySell->SpecProps().Values(key);
    }
  const TDateTime conv = ConversionDate();
  // Without "NO" a conversion date is what can still make the home a principal residence, from the
  // conversion year on. With "NO" it does the reverse and ends the status.
  if (v != "NO" && conv == 0) return false;
  if (Year < YearOf(fdtStart) || Year > YearOf(fdtEnd)) return false;
  if (v != "NO") return Year >= YearOf(conv);
  if (conv == 0) return true;
  // The conversion year itself counts at its start but not at its end: converted in 2030, the home
  // qualifies for 2030 with EndOfYear false, while with it true 2029 is the last year.
  return EndOfYear ? Year < YearOf(conv) : Year <= YearOf(conv);
}

double TAsset::CalcPrincipalResTransferredCG(std::int32_t TransferYear, double Share,
                                             double CurrentValue) {
  // A transfer in the current year or earlier leaves no years to walk, so the value passes through
  // unchanged.
  if (TransferYear - 1 < CurYear) return CurrentValue;
  double r = CurrentValue;
  // Each year without principal residence replaces the result, so the last such year before the
  // transfer decides. With a transfer in 2030, a Share of 50 and 2028 as the last such year, an
  // ownership value of 400,000 in 2028 gives 200,000. If the home qualifies throughout,
  // CurrentValue is returned.
  for (std::int32_t y = CurYear; y <= TransferYear - 1; ++y)
    if (!PrincipalResidenceInYear(y, false))
      r = (Ownership ? Ownership->NomValByYear(y) : 0) * Share / 100;
  return r;
}

void TAsset::GetOwnedByWillOrTransferDateAndValue(std::int32_t PartyID, TDateTime& StartDate,
                                                  double& StartValue) {
  // The asset's own start and value are the answer whenever nothing below finds a later
  // acquisition.
  StartDate = fdtStart;
  StartValue = fValue;
  if (!Ownership) return;
  if (!lSpecProps->Values("DSP").empty()) {
    TBenef b;
    DecodeDisp(&b, -1);
    // A gift to this very party takes precedence over the ownership pays: its date comes from the
    // disposition and its value from "GIVEASSETVAL".
    if (b.DspType == DSPGIVE && b.DspParty && b.DspParty->ID == PartyID) {
      StartDate = b.DspDate();
      StartValue = StrToFloatDefDot(Ownership->SpecProps().Values("GIVEASSETVAL"), 0);
      return;
    }
  }
  const TPaysList* pays = Ownership->Pays();
  if (!pays) return;
  // Starts at 1 because the value is taken from the pay before, so the first pay can never be the
  // transfer.
  for (int i = 1; i < pays->Count(); ++i) {
    const TPay* p = pays->Get(i);
    double share = 0;
    // A PartyID of -1 asks for joint ownership: the pay counts when exactly two participants of
    // status 1 hold a share, and their shares are added up.
    if (PartyID == -1) {
      int n = 0;
      for (int k = 0; k < p->Count(); ++k) {
        const TPayer* q = p->Get(k);
        const auto* part = dynamic_cast<const TParticipant*>(q->Party);
        if (part && part->Status() == 1 && q->Share > 0) {
          ++n;
          share += q->Share;
        }
      }
      if (n != 2) continue;
    } else {
      share = p->ShareVal(PartyID);
      if (share <= 0) continue;
    }
    StartDate = EncodeDate(p->Year(), 1, 1);
    // The share applies to the value just before the change: 300,000 in the previous pay and a
    // share of 25 give 75,000.
    StartValue = pays->Get(i - 1)->Val() * share / 100;
    return;
  }
}

double TAsset::GetOwnedByWillOrTransferCostBase(std::int32_t PartyID) {
  if (!Ownership) return fValue;
  TSharesList l;
  // The list is used here for amounts, not percentages. Without a model it stays empty and the
  // result is 0.
  if (md) l.SetAsString(Ownership->SpecProps().Values("COSTBASES"), md->Participants);
  // As in GetOwnedByWillOrTransferDateAndValue, -1 stands for the status 1 participants together;
  // here their amounts are summed, however many there are.
  if (PartyID != -1) return l.ShareVal(PartyID);
  double s = 0;
  for (int i = 0; i < l.Count(); ++i) {
    const auto* part = dynamic_cast<const TParticipant*>(l.Get(i)->Party);
    if (part && part->Status() == 1) s += l.Get(i)->Share;
  }
  return s;
}

double TAsset::GetValueOnNAClass(const TParty* Party) {
  if (!BuySell || !Ownership || !Party) return 0;
  const TPay* own = Ownership->PayByYear(CurYear);
  if (!own) return 0;
  double v = StrToFloatDefDot(BuySell->SpecProps().Values("BUY"), 0);
  double r = 0;
  if (Rate) {
    const TPay* rp = nullptr;
    if (Rate->Pays())
      for (const TPay* p : *Rate->Pays())
        if (p->Year() <= CurYear || !rp) rp = p;
    r = rp ? rp->NomVal() : 0;
  }
  // Both the start year and the current year count as full years. Bought last year for 100,000 at
  // a rate of 10, the asset grows twice to 121,000, and a share of 50 gives 60,500. A start in a
  // future year applies no growth.
  for (std::int32_t y = YearOf(fdtStart); y <= CurYear; ++y) v *= 1 + r / 100;
  return v * own->ShareVal(Party) / 100;
}

bool TAsset::OwnedByInYear(std::int32_t Year, std::int32_t PartyID) {
  const bool r = TFinanced::OwnedByInYear(Year, PartyID);
  if (r) return true;
  // An asset converted to a rental may be owned through the rental item in that year, so the
  // rental is asked when the asset itself says no.
  TFinItem* rental = GetConvertedRental();
  return rental ? rental->OwnedByInYear(Year, PartyID) : false;
}

bool TAsset::ShowForMode(TFormMode aMode) {
  if (aMode != mdWill) return TFinanced::ShowForMode(aMode);
  const TProduct prod = md ? md->Product() : PROD_KX;
  if (prod == PROD_RJ || prod == PROD_GQ) return true;
  if (!lSpecProps->Values("DSP").empty()) {
    TBenef b;
    DecodeDisp(&b, -1);
    // In will mode an asset whose disposition is a transfer to a trust is hidden, except for
    // PROD_RJ and PROD_GQ, which returned above.
    if (b.DspType == DSPTRANSTRUST) return false;
  }
  return true;
}

bool TAsset::CanCopyTo() { return true; }
bool TAsset::CanCopyToSameSolution() {
  return oEntry && oEntry->EntryType && oEntry->EntryType->Multi;
}

TFinItem* TAsset::GetLinkedLineOfCreadit() {
  // A missing or unreadable ID becomes 0, which means no link.
  const std::int32_t id = StrToIntDef(lSpecProps->Values("LinkedLOF"), 0);
  if (!id || !md) return nullptr;
  TFinItem* f = md->FindByID(id, true);
  // The ID is just a number in the settings and may name an item of another class, so the class is
  // checked before the item is returned.
  return AsIs(f, icl::TLineOfCredit) ? f : nullptr;
}

namespace {

// A trust's tax year of a date: a date before the end of the calendar year that holds the day
// 36 months after the trust's start moves forward by 13 less the start's month.
TDateTime GQMoveDate(TDateTime d, const TParticipant* Party) {
  if (!Party) return d;
  // The fraction carries the limit to the end of the last day, so that a time on that day still
  // falls before it.
  const TDateTime limit = EncodeDate(YearOf(IncMonth(Party->fBirthday, 36)), 12, 31) + 0.99999999;
  // For a trust started in May 2020 the limit is the end of 2023 and the shift is 8 months: April
  // 2022 becomes December 2022, while May 2022 becomes January 2023 and so counts to the next
  // year.
  if (d < limit) d = IncMonth(d, 13 - MonthOf(Party->fBirthday));
  return d;
}

}  // namespace

std::int32_t TAsset::GQTaxYearForBasedOnEndDateEntry(std::int32_t, TParticipant* Party) {
  TDateTime d = fdtEnd;
  if (!lSpecProps->Values("DSP").empty()) {
    TBenef b;
    DecodeDisp(&b, -1);
    // A disposition that is set replaces the asset's end date, since the asset leaves on that day.
    if (b.DspType != DSPNONE) d = b.DspDate();
  }
  return YearOf(GQMoveDate(d, Party));
}

std::int32_t TAsset::GQTaxYearForBasedOnStartDateEntry(std::int32_t, TParticipant* Party) {
  const TDateTime moved = GQMoveDate(fdtStart, Party);
  return YearOf(EncodeDate(YearOf(moved), MonthOf(moved), DaysInAMonth(YearOf(moved), MonthOf(moved))));
}

// ---------------------------------------------------------------------------------------------
// Virtual operations answered here

bool TAsset::LoCCapitalizedInterestsAddedToACB() const { return false; }
bool TAsset::UseFullYearRate() { return false; }
// Nothing to adjust, in line with LoCCapitalizedInterestsAddedToACB above, which answers false.
void TAsset::AdjustCostBaseForLoCCapitalizeInterests(TPay*, TSharesList*) {}

}  // namespace zq
