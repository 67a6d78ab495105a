// Who holds shares of whom and how many, who works for a corporation, the short texts the
// planning screens show for such links, and a few small routines of the same family.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnParty_Corp.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnItemClasses.h"
#include "items/corporate/ZQFnCCShares.h"
#include "items/corporate/ZQFnCorpShare.h"
#include "items/corporate/ZQFnJQShares.h"
#include "items/corporate/ZQFnKeyEmpl.h"
#include "items/loans/ZQFnInsurance.h"
#include "items/more/ZQFnPartInt.h"
#include "items/more/ZQFnTrustItems.h"
#include "model/ZQFnModelData.h"
#include "platform/ZQClock.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQException.h"
#include "platform/ZQFormat.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Files.h"

namespace zq {

namespace {

// An employee's salary in a corporate or trust plan, and a person's employment in a personal one.
constexpr std::int32_t kCorpSalaryEntry = 5742, kEmploymentEntry = 601;
// The relation status of an employee of a corporation.
constexpr std::uint8_t kEmployeeRelStatus = 50;
const char* const kLineBreak = "\r\n";

// The parts of a text between the delimiters (one empty part for an empty text).
std::vector<std::string> Split(std::string_view s, char d) {
  // The parts are copies, so they outlive the text they were cut from; callers rely on this when
  // they split a temporary string. A delimiter at the end gives a last empty part: "a|" yields "a"
  // and "".
  std::vector<std::string> r;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(d, from);
    r.emplace_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return r;
    from = at + 1;
  }
}
// An index past the end gives a shared empty string instead of an invalid access. Otherwise the
// reference points into v, so a result taken from a temporary vector must be used within the same
// expression.
const std::string& Part(const std::vector<std::string>& v, std::size_t i) {
  static const std::string empty;
  return i < v.size() ? v[i] : empty;
}

// Collects the party's items of a class as typed pointers. Items that are not a T are dropped, so
// the result holds no null and callers use its elements unchecked. The pointers do not own the
// items.
template <class T>
std::vector<T*> OwnedOf(TModelData& md, icl::TItemClassId Class, std::int32_t PartyID, bool Inherits) {
  TFinItemList l;
  if (Inherits) md.FindByClassInheritsOwned(&l, {ItemClassOf(Class)}, PartyID, false);
  else md.FindByClassOwned(&l, {ItemClassOf(Class)}, PartyID, false);
  std::vector<T*> r;
  for (TFinItem* fi : l)
    if (T* t = ItemAs<T>(fi)) r.push_back(t);
  return r;
}
// Like OwnedOf, but over the whole model, whoever owns the item.
template <class T>
std::vector<T*> AllOf(TModelData& md, icl::TItemClassId Class) {
  TFinItemList l;
  md.FindByClass(&l, {ItemClassOf(Class)}, false);
  std::vector<T*> r;
  for (TFinItem* fi : l)
    if (T* t = ItemAs<T>(fi)) r.push_back(t);
  return r;
}

// Gives null both for a missing holding and for one whose terms are absent or not a TCrpShr, so
// callers must test the result.
const TCrpShr* Terms(TPCShares* s) { return s ? dynamic_cast<const TCrpShr*>(s->GetCrpShr()) : nullptr; }

// The break goes between entries only; an empty list gives an empty text.
std::string Lines(const std::vector<std::string>& l) {
  std::string r;
  for (std::size_t i = 0; i < l.size(); ++i) r += (i ? kLineBreak : "") + l[i];
  return r;
}
std::string ShareLine(const std::string& Number, TCrpShrType t, TCrpShrCls c) {
  return Number + " " + ShareTypeCaption(t) + " " + ShareClassCaption(c);
}
// A type or class number of a stored text, modulo 128; a non-number is 0.
std::uint8_t Code(const std::string& s) { return std::uint8_t(unsigned(StrToIntDef(Trim(s), 0)) % 128u); }

// Searches depth first through trusts that are themselves beneficiaries. Visited stops the
// recursion when trusts name each other in a circle. Answering false for a trust already seen
// loses nothing, because a positive finding ends the whole search at once.
bool HaveNonResidentBenefIn(TModelData& md, std::int32_t TrustID, std::set<std::int32_t>& Visited) {
  if (!Visited.insert(TrustID).second) return false;
  for (TTrBeneficiary* b : OwnedOf<TTrBeneficiary>(md, icl::TTrBeneficiary, TrustID, true)) {
    if (b->IsNonResident()) return true;
    // Only a beneficiary that is itself a trust is followed further; any other counts solely by
    // its own non-resident flag.
    if (auto* t = dynamic_cast<TTrust*>(md.GetParticipantByUID(b->ParticipantUID)))
      if (HaveNonResidentBenefIn(md, t->ID, Visited)) return true;
  }
  return false;
}

// A null participant fails the cast and gives false. Corp has no such check, so callers must pass
// a corporation that exists.
bool IsEmployeeOf(const TParticipant* p, const TParticipant* Corp) {
  const auto* cp = dynamic_cast<const TCorpParticipant*>(p);
  return cp && p->fRelStatus == kEmployeeRelStatus && cp->EmployedBy(Corp->UID);
}

}  // namespace

TCCShares* TModelData::FindCCShareForParty(std::int32_t PartyID, std::int32_t CorpShareID) {
  for (TCCShares* s : OwnedOf<TCCShares>(*this, icl::TCCShares, PartyID, false))
    if (s->CorpShareId == CorpShareID) return s;
  return nullptr;
}

// Each call starts with an empty visited set; a set kept between calls would make trusts seen
// earlier answer false.
bool TModelData::HaveNonResidentBenef(std::int32_t aPartyID) {
  std::set<std::int32_t> visited;
  return HaveNonResidentBenefIn(*this, aPartyID, visited);
}

// A link may be recorded at either end. The party's own links are tried first, and only if none
// leads to a participant are all participants searched for a link pointing back to it.
TParticipant* TModelData::GetToPartyByUID(const TParticipant* aFromParty) {
  if (!aFromParty) return nullptr;
  for (int i = 0; i < aFromParty->UidLinks.Count(); ++i) {
    const TUIDLink* l = aFromParty->UidLinks.Get(i);
    if (!l || l->LinkType != UIDLINK_Participant) continue;
    // A link with UID 0 is treated as having no target, even if the lookup were to return a
    // participant.
    if (TParticipant* p = GetParticipantByUID(l->PartyUid()); p && l->PartyUid() != 0) return p;
  }
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (!p) continue;
    for (int k = 0; k < p->UidLinks.Count(); ++k)
      if (const TUIDLink* l = p->UidLinks.Get(k); l && l->LinkType == UIDLINK_Participant && l->PartyUid() == aFromParty->UID)
        return p;
  }
  return nullptr;
}

// Any holding of A in B is enough, whatever its number of shares or its terms.
bool TModelData::IsAShareholderOfB(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return false;
  for (TCCShares* s : OwnedOf<TCCShares>(*this, icl::TCCShares, AParty->ID, false))
    if (s->CorpUid == BParty->UID) return true;
  return false;
}

// A holding without readable terms does not count here, although IsAShareholderOfB accepts it.
bool TModelData::IsACommonShareholderOfB(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return false;
  for (TCCShares* s : OwnedOf<TCCShares>(*this, icl::TCCShares, AParty->ID, false))
    if (const TCrpShr* t = Terms(s); s->CorpUid == BParty->UID && t && t->FShareType == SHRTYPE_COMMON) return true;
  return false;
}

// Adds up MaxNum, which is not tied to a date, over the holdings of exactly this type and class.
// Holdings without terms are left out, so the sums over all types and classes can fall short of
// AllShNumAInB.
double TModelData::ShNumAInB(const TParticipant* AParty, const TParticipant* BParty, TCrpShrType ShareType,
                             TCrpShrCls ShareClass) {
  if (!AParty || !BParty) return 0;
  double n = 0;
  for (TCCShares* s : OwnedOf<TCCShares>(*this, icl::TCCShares, AParty->ID, false))
    if (const TCrpShr* t = Terms(s);
        s->CorpUid == BParty->UID && t && t->FShareType == ShareType && t->FShareClass == ShareClass)
      n += s->MaxNum;
  return n;
}

double TModelData::AllShNumAInB(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return 0;
  double n = 0;
  for (TCCShares* s : OwnedOf<TCCShares>(*this, icl::TCCShares, AParty->ID, false))
    if (s->CorpUid == BParty->UID) n += s->MaxNum;
  return n;
}

// Counts the TCorpShare items that Party itself owns, not its TCCShares holdings in other
// corporations.
double TModelData::ShNumInYear(const TParticipant* Party, std::int32_t Year) {
  if (!Party) return 0;
  double n = 0;
  for (TCorpShare* c : OwnedOf<TCorpShare>(*this, icl::TCorpShare, Party->ID, false)) n += c->NumInYear(Year);
  return n;
}

// The result is a fraction: 25 shares of a total of 100 give 0.25. PartyID must be the owner of
// the TCorpShare items that form the total, not the holder of Sh. The total covers all items of
// the same type and class on that date, and a total of 0 gives 0 instead of a division by zero.
double TModelData::GetProcentSharesOwned(TCCShares* Sh, std::int32_t PartyID, TDateTime aDate) {
  if (!Sh) return 0;
  const TCorpShare* share = Sh->FindCorpShare();
  if (!share || !share->CrpShr) return 0;
  double total = 0;
  for (TCorpShare* c : OwnedOf<TCorpShare>(*this, icl::TCorpShare, PartyID, false))
    if (c->CrpShr && c->CrpShr->FShareType == share->CrpShr->FShareType &&
        c->CrpShr->FShareClass == share->CrpShr->FShareClass)
      total += c->NumInDate(aDate);
  return total == 0 ? 0 : Sh->NumInDate(aDate) / total;
}

// The roles are the reverse of ShNumAInB: AParty is the corporation and BParty the holder.
// Holdings without terms produce no line.
std::string TModelData::GetSharesAsText(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return "";
  std::vector<std::string> lines;
  for (TCCShares* s : OwnedOf<TCCShares>(*this, icl::TCCShares, BParty->ID, false))
    if (const TCrpShr* t = Terms(s); s->CorpUid == AParty->UID && t)
      lines.push_back(ShareLine(FormatFloat("#.##", s->MaxNum), t->FShareType, t->FShareClass));
  return Lines(lines);
}

// AParty is the corporation and is matched by its trimmed name, not by UID. Holders with an ID of
// 1 or less are looked up in the stored RJCorpsInfo text, all others in the TJQShares items of the
// model.
std::string TModelData::GetSharesAsTextKX(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return "";
  std::vector<std::string> lines;
  const std::string corpName = Trim(AParty->GetFirstName());
  if (BParty->ID <= 1) {
    // Records "corporation|...;...;...;...;holder|type|class|number:holder|type|class|number#...".
    const std::string holder = Trim(BParty->FullName());
    // For holder H1, the record "Corp|x;a;b;c;H1|1|2|100:H2|1|2|50" splits at the semicolons into
    // five fields; the fifth holds the holders, and H1's entry gives number 100, type 1 and class
    // 2.
    for (const std::string& rec : Split(SpecProps.Values("RJCorpsInfo"), '#')) {
      if (Part(Split(rec, '|'), 0) != corpName) continue;
      const std::vector<std::string> fields = Split(rec, ';');
      // With four fields or fewer the record has no holder part.
      if (fields.size() <= 4) continue;
      // Everything from the fifth field on is joined again with its semicolons, so a semicolon
      // inside the holder part does not cut it short.
      std::string rest;
      for (std::size_t i = 4; i < fields.size(); ++i) rest += (i > 4 ? ";" : "") + fields[i];
      for (const std::string& h : Split(rest, ':')) {
        const std::vector<std::string> t = Split(h, '|');
        // An empty holder name is refused, since it would otherwise match an entry with a blank
        // name.
        if (t.size() < 4 || Trim(t[0]) != holder || holder.empty()) continue;
        lines.push_back(ShareLine(Part(t, 3), TCrpShrType(Code(Part(t, 1))), TCrpShrCls(Code(Part(t, 2)))));
      }
    }
    return Lines(lines);
  }
  // The factor is the holder's part of the item: 1 if the party owns it itself, or its percentage
  // if the item stands under party -1. A share of 60 percent in 200 shares shows 120. A factor of
  // 0 means the party has no part in it, and the item is skipped.
  for (TJQShares* s : AllOf<TJQShares>(*this, icl::TJQShares)) {
    double factor = 0;
    if (IsItemOwnedByParty(s, BParty->ID)) {
      factor = 1;
    } else if (BParty->fStatus == 1 && IsItemOwnedByParty(s, -1) && s->Ownership) {
      // The year asked for is the later of the item's start year and CurYear, so it never lies
      // before the holding begins.
      const TPay* p = s->Ownership->PayByYear(std::max(YearOf(s->dtStart()), std::int32_t(CurYear)));
      factor = p ? p->ShareVal(BParty) / 100 : 0;
    }
    if (factor == 0 || Trim(s->GetCorpName()) != corpName) continue;
    const TCrpShr* t = Terms(s);
    // Unlike in GetSharesAsText, an item without terms still gets its line, with the captions of
    // SHRTYPE_NONE and SHRCLS_NONE.
    lines.push_back(ShareLine(FormatFloat("#.##", factor * s->NumInYear(std::int32_t(CurYear))),
                              t ? t->FShareType : SHRTYPE_NONE, t ? t->FShareClass : SHRCLS_NONE));
  }
  return Lines(lines);
}

// AParty is the trust and BParty the beneficiary, both matched by name in the stored GQTrustsInfo
// text. No match gives an empty text.
std::string TModelData::GetTrustBenefAsTextKX(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return "";
  std::string r;
  const std::string trustName = Trim(AParty->GetFirstName());
  const std::string benef = Trim(BParty->FullName());
  // Records "trust|...;benef entry:benef entry#...", an entry "x|full name|x|percentage".
  for (const std::string& rec : Split(SpecProps.Values("GQTrustsInfo"), '#')) {
    if (Part(Split(rec, '|'), 0) != trustName) continue;
    const std::size_t at = rec.find(';');
    if (at == std::string::npos) continue;
    // In "T|x;a|B1|c|40:a|B2|c|60", the part after the first semicolon gives two entries, and B2
    // yields "60%".
    for (const std::string& e : Split(std::string_view(rec).substr(at + 1), ':')) {
      const std::vector<std::string> t = Split(e, '|');
      if (t.size() < 4 || Trim(t[1]) != benef) continue;
      r = Part(t, 3) + "%";
      // This leaves only the entries of the current record. The outer loop goes on, so a later
      // record of the same trust that also names the beneficiary replaces the result.
      break;
    }
  }
  return r;
}

// AParty owns the interest and BParty is what it is held in. With several matching interests the
// last one determines the text.
std::string TModelData::GetPartnershipAsText(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return "";
  std::string r;
  for (TRJPartInt* pi : OwnedOf<TRJPartInt>(*this, icl::TRJPartInt, AParty->ID, false)) {
    if (pi->CorpUid != BParty->UID) continue;
    // DecodeOps must stay ahead of NumInDate, which is asked for the holding as of now.
    pi->DecodeOps();
    r = FloatToStrDot(pi->NumInDate(Now())) + " %";
  }
  return r;
}

// Rebuilds List with one record per holding in the corporation, so a party with two holdings
// appears twice. List owns the records, while their Participant pointers refer to the model's own
// objects.
void TModelData::PopulateShareholdersList(std::uint32_t aPartyUID, std::vector<std::unique_ptr<TShareholder>>& List,
                                          bool IncludeFuture) {
  List.clear();
  for (TCCShares* s : AllOf<TCCShares>(*this, icl::TCCShares)) {
    if (s->CorpUid != aPartyUID || (s->isFuture && !IncludeFuture)) continue;
    const TPaysList* pays = s->Ownership ? s->Ownership->Pays() : nullptr;
    // A holding without any ownership entry names no holder and is left out.
    if (!pays || pays->Empty()) continue;
    auto h = std::make_unique<TShareholder>();
    h->ShareNumber = s->MaxNum;
    const TPay* first = pays->Get(0);
    // Only the first party of the first ownership entry is reported, even if the holding is
    // shared. The pointer can be null, so users of the list must check it.
    h->Participant = first && first->Count() > 0 ? dynamic_cast<TParticipant*>(first->Get(0)->Party) : nullptr;
    h->CorpUID = s->CorpUid;
    h->CorpName = s->GetCorpName();
    h->isCorpConnected = s->isCorpConnected;
    if (const TCrpShr* t = Terms(s)) {
      h->ShareType = t->FShareType;
      h->ShareClass = t->FShareClass;
    }
    h->ModelShareUID = s->UID();
    h->CCShareID = s->ItemID();
    h->CorpShareID = s->CorpShareId;
    List.push_back(std::move(h));
  }
}

// Maps each holding's item ID to its number of shares on 1 December of Year, not at the year's
// end. A null share gives the text of an empty list.
std::string TModelData::ShareholdersListForCorpShareAsString(TCorpShare* CorpShare, std::int32_t Year) {
  TIndDblListSmc l;
  if (!CorpShare) return l.AsString();
  const TDateTime dec1 = EncodeDateSafe(Year, 12, 1);
  for (TCCShares* s : AllOf<TCCShares>(*this, icl::TCCShares))
    if (s->CorpShareId == CorpShare->ItemID()) l.PutVal(s->ItemID(), s->NumInDate(dec1));
  return l.AsString();
}

// Builds the same kind of text for one holder, but with the number the caller passes in, not the
// one the holding has.
std::string TModelData::ShareholderForCorpShareRedemptionAsString(TCorpShare* CorpShare, std::int32_t ShPartyID,
                                                                  double Number) {
  TIndDblListSmc l;
  if (!CorpShare) return l.AsString();
  for (TCCShares* s : OwnedOf<TCCShares>(*this, icl::TCCShares, ShPartyID, false))
    if (s->CorpShareId == CorpShare->ItemID()) l.PutVal(s->ItemID(), Number);
  return l.AsString();
}

// BParty owns the policies and AParty is sought among their beneficiaries, either as the
// beneficiary's participant or through its Find. A policy without benefits is passed over by the
// loop condition.
bool TModelData::IsPersonCorpInsured(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return false;
  for (TInsurance* ins : OwnedOf<TInsurance>(*this, icl::TInsurance, BParty->ID, true)) {
    TBenefList* benefs = ins->Benefits ? ins->Benefits->Benefs() : nullptr;
    for (int i = 0; benefs && i < benefs->Count(); ++i)
      if (const TBenef* b = benefs->Get(i); b && (b->Participant == AParty || b->Find(AParty))) return true;
  }
  return false;
}

// The employee is compared by UID, so two objects for the same party still match.
bool TModelData::IsPersonCorpKeyEmpl(const TParticipant* AParty, const TParticipant* BParty) {
  if (!AParty || !BParty) return false;
  for (TRJEmpSal* s : OwnedOf<TRJEmpSal>(*this, icl::TRJEmpSal, BParty->ID, true))
    if (s->Employee && s->Employee->UID == AParty->UID) return true;
  return false;
}

// Employees come before shareholders, in the order of the participants list. Future holdings count
// too, but only the first holding is looked at. If it names no participant, or Corporation is
// null, the party with ID 1 is returned.
TParticipant* TModelData::FindFirstEmployeeOrShareholder(const TParticipant* Corporation) {
  if (Corporation) {
    for (int i = 0; i < Participants.Count(); ++i)
      if (TParticipant* p = Participants.Get(i); IsEmployeeOf(p, Corporation)) return p;
    std::vector<std::unique_ptr<TShareholder>> holders;
    PopulateShareholdersList(Corporation->UID, holders, true);
    if (!holders.empty() && holders.front()->Participant) return holders.front()->Participant;
  }
  return GetParticipantByID(1);
}

// Employees come first, then shareholders, including those of future holdings. Nothing removes
// duplicates: an employee who also holds shares appears twice, and so does a party with two
// holdings.
void TModelData::ListEmployeesAndShareholders(const TParticipant* Corporation, std::vector<TParticipant*>& List) {
  List.clear();
  if (!Corporation) return;
  for (int i = 0; i < Participants.Count(); ++i)
    if (TParticipant* p = Participants.Get(i); IsEmployeeOf(p, Corporation)) List.push_back(p);
  std::vector<std::unique_ptr<TShareholder>> holders;
  PopulateShareholdersList(Corporation->UID, holders, true);
  for (const auto& h : holders)
    if (h->Participant) List.push_back(h->Participant);
}

// The date 0 means not found, and the result is true only if both dates were set. Both are reset
// first, so old values of the caller never survive.
bool TModelData::GetStartEndSalaryDates(TDateTime& StartDate, TDateTime& EndDate, const TParticipant* Employee) {
  StartDate = 0;
  EndDate = 0;
  if (!Employee) return false;
  if (FProduct == PROD_KX || FProduct == PROD_KXUS) {
    // The first employment item supplies the dates as they stand; without one, the span runs from
    // birth to life expectancy.
    if (TFinItem* job = FindByEntryIDOwned({kEmploymentEntry}, Employee->ID, false)) {
      StartDate = job->dtStart();
      EndDate = job->dtEnd();
    } else {
      StartDate = Employee->Birthday();
      EndDate = Employee->LifeExp;
    }
  } else {
    TFinItemList salaries;
    FindByEntryID(&salaries, {kCorpSalaryEntry}, false);
    // The span covers whole years, from the earliest to the latest enabled pay over all of the
    // employee's salary items. Pays in 2021 and 2023 give 1 January 2021 to 31 December 2023, and
    // the gap in 2022 does not matter.
    for (TFinItem* fi : salaries) {
      const auto* s = ItemAs<TRJKeyEmplExp>(fi);
      if (!s || s->Employee != Employee || !fi->Pays()) continue;
      for (const TPay* p : *fi->Pays()) {
        if (!p || !p->Enabled()) continue;
        const std::int32_t y = p->Year();
        if (StartDate == 0 || y < YearOf(StartDate)) StartDate = EncodeDateSafe(y, 1, 1);
        if (EndDate == 0 || y > YearOf(EndDate)) EndDate = EncodeDateSafe(y, 12, 31);
      }
    }
  }
  return StartDate != 0 && EndDate != 0;
}

// Accounts passed as null are looked up for aYear, and one that is still missing counts as 0. The
// percentage is on a scale of 100: 50 on amounts of 3000 and 1000 gives 2000.
double TModelData::GetDeductedVehicleExpenses(const TAccountDate* adBUSVHCCA, const TAccountDate* adBUSVH,
                                              double aDedPercent, std::int32_t aPeopleID, std::int32_t aYear) {
  if (!adBUSVHCCA) adBUSVHCCA = Balance->FindAccountDate("BUSVHCCA", aYear);
  if (!adBUSVH) adBUSVH = Balance->FindAccountDate("BUSVH", aYear);
  const double cca = adBUSVHCCA ? adBUSVHCCA->FindVal(aPeopleID) : 0;
  const double exp = adBUSVH ? adBUSVH->FindVal(aPeopleID) : 0;
  return aDedPercent * (cca + exp) / 100;
}

// Averages the returns of the first principal, the second and party -1, weighted by the amounts
// the three calls write into S1, S2 and S3. Amounts of 100, 300 and 0 with returns of 5, 3 and 0
// give (500 + 900) / 400 = 3.5. With one principal, only that one's return counts.
double TModelData::GetPortfoliosWeightedReturn() {
  // The allocation files are loaded before the returns are asked for, and only while the list is
  // missing or empty.
  if (!BasicAllocList || BasicAllocList->Count() == 0) {
    try {
      LoadPortfolioFiles(std::string(), true);
    } catch (const Exception&) {
      // A damaged portfolio file leaves the built-in allocations in place.
    }
  }
  TParticipant* p1 = PrincipalParty1();
  TParticipant* p2 = PrincipalParty2();
  if (!p1) return 0;
  double S1 = 0, S2 = 0, S3 = 0;
  const double R1 = GetAllYearsTotalPortfoliosWeightedReturn(p1->ID, true, -1, S1);
  if (!p2) return R1;
  const double R2 = GetAllYearsTotalPortfoliosWeightedReturn(p2->ID, true, -1, S2);
  const double R3 = GetAllYearsTotalPortfoliosWeightedReturn(-1, true, -1, S3);
  const double S = S1 + S2 + S3;
  // Without a positive total there is nothing to weight by, so the first principal's return is
  // used instead of dividing by zero.
  return S > 0 ? (S1 * R1 + S2 * R2 + S3 * R3) / S : R1;
}

}  // namespace zq
