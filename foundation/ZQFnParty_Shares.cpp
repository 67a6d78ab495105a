// Share lists, share lists by year and beneficiary lists.
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "foundation/ZQFnParty.h"
#include "foundation/ZQFnParty_Rows.h"

namespace zq {

using namespace partyrows;

namespace {

// The cast yields nullptr both for a null Party and for a party that is not a TParticipant, so
// payers without a party and plain temporary parties are no principals and need no check of their
// own.
bool IsPrincipal(const TPayer& p) {
  const auto* pp = dynamic_cast<const TParticipant*>(p.Party);
  return pp != nullptr && pp->Status() == 1;
}

// A new temporary party with the ID and first name of src.
std::unique_ptr<TParty> CopyTempParty(const TParty& src) {
  // The copy is a plain TParty even when src is a TParticipant, so IsPrincipal is false for it.
  // Only the ID and first name carry over.
  auto p = std::make_unique<TParty>();
  p->ID = src.ID;
  p->fFirstName = src.GetFirstName();
  return p;
}

// The first party of the list with that ID.
TParty* FindPartyByID(const TPartyList& list, std::int32_t id) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Get(i) != nullptr && list.Get(i)->ID == id) return list.Get(i);
  return nullptr;
}
TParty* FindPartyByID(const TParticipantList& list, std::int32_t id) { return list.FindByID(id); }

// The participant whose ID the text names; nullptr when the text is no number or names none.
TParticipant* ParticipantOfText(const TParticipantList& list, const std::string& text) {
  int id;
  return TryStrToInt(text, id) ? list.FindByID(id) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TPayer

std::unique_ptr<TPayer> TPayer::NewBeside() {
  // The global operator new bypasses the pool behind TPayer's own operator new. The fBeside mark
  // set next must go with it: the destroying delete reads it to choose between the general
  // allocator and the pool, and a wrong choice would hand memory to the allocator it did not come
  // from.
  TPayer* p = ::new (::operator new(sizeof(TPayer))) TPayer;
  p->fBeside = true;
  return std::unique_ptr<TPayer>(p);
}

void TPayer::AdoptParty(std::unique_ptr<TParty> party) {
  // Frees a temporary party adopted earlier. Party is set from the new owner straight after,
  // because OwnsParty holds only while both pointers agree.
  fTmpParty = std::move(party);
  Party = fTmpParty.get();
}

bool TPayer::HasTempParty() const {
  // Ownership is tested first, so an adopted party counts whatever its ID. A party that is merely
  // pointed at counts only with PARTY_ID_TEMP.
  return Party != nullptr && (OwnsParty() || Party->ID == PARTY_ID_TEMP);
}

// ---------------------------------------------------------------------------------------------
// TSharesList: access

TSharesList::~TSharesList() = default;

void TSharesList::Clear() { fItems.clear(); }

TPayer* TSharesList::AddShare(TParty* Party, double Share) {
  // Merging is by pointer, not by ID: adding 30 and then 20 for the same party leaves one payer
  // with 50. A null Party skips the search, so a list may hold several payers without a party.
  if (Party != nullptr)
    if (TPayer* p = Find(Party)) {
      p->Share += Share;
      return p;
    }
  auto p = NewPayer();
  p->Party = Party;
  p->Share = Share;
  TPayer* r = p.get();
  fItems.push_back(std::move(p));
  return r;
}

// Does not look for an existing payer, unlike the pointer overload: two temporary parties with the
// same ID stay two payers.
TPayer* TSharesList::AddShare(std::unique_ptr<TParty> Party, double Share) {
  auto p = NewPayer();
  p->AdoptParty(std::move(Party));
  p->Share = Share;
  TPayer* r = p.get();
  fItems.push_back(std::move(p));
  return r;
}

void TSharesList::DeleteParty(const TParty* Party) {
  for (int i = 0; i < Count(); ++i)
    if (fItems[std::size_t(i)]->Party == Party) {
      Delete(i);
      // Stops at the first match, since the items behind the deleted one have moved up and the
      // loop index no longer fits them.
      return;
    }
}

TPayer* TSharesList::Find(const TParty* Party) const {
  for (const auto& p : fItems)
    if (p->Party == Party) return p.get();
  return nullptr;
}

TPayer* TSharesList::FindByPartyID(std::int32_t PartyID) const {
  for (const auto& p : fItems)
    if (p->Party != nullptr && p->Party->ID == PartyID) return p.get();
  return nullptr;
}

double TSharesList::ShareVal(const TParty* Party) const {
  const TPayer* p = Find(Party);
  return p != nullptr ? p->Share : 0;
}

// A party that is absent and one whose share is 0 both give 0; use FindByPartyID to tell them
// apart.
double TSharesList::ShareVal(std::int32_t PartyID) const {
  const TPayer* p = FindByPartyID(PartyID);
  return p != nullptr ? p->Share : 0;
}

double TSharesList::Sum() const {
  double s = 0;
  for (const auto& p : fItems) s += p->Share;
  return s;
}

double TSharesList::JointShareVal() const {
  double s = 0;
  for (const auto& p : fItems)
    if (IsPrincipal(*p)) s += p->Share;
  return s;
}

bool TSharesList::OwnedByJoint() const {
  int n = 0;
  for (const auto& p : fItems)
    if (IsPrincipal(*p) && p->Share > 0) ++n;
  // Exactly two principals must have a share above 0. Principals listed with a share of 0 are not
  // counted, so 100 and 0 is not joint.
  return n == 2;
}

int TSharesList::PrincPartyCount() const {
  int n = 0;
  for (const auto& p : fItems)
    if (IsPrincipal(*p)) ++n;
  return n;
}

TPayer* TSharesList::GetPrincParty(int Index) const {
  int n = 0;
  for (const auto& p : fItems)
    if (IsPrincipal(*p)) {
      // Index counts principals only: with a principal, another party and a second principal in
      // the list, Index 1 gives the third payer. An index beyond the last principal gives nullptr.
      if (n == Index) return p.get();
      ++n;
    }
  return nullptr;
}

int TSharesList::PrincPartyCountByShare(double CountShare) const {
  int n = 0;
  // Exact comparison without a tolerance, meant for shares that were set to the very value asked
  // for, not for results of a calculation.
  for (const auto& p : fItems)
    if (IsPrincipal(*p) && p->Share == CountShare) ++n;
  return n;
}

int TSharesList::ShareCount(std::span<const double> Shares) const {
  int n = 0;
  for (const auto& p : fItems)
    for (double s : Shares)
      if (p->Share == s) {
        ++n;
        // One match is enough: a payer counts once even when the same value appears twice in
        // Shares.
        break;
      }
  return n;
}

int TSharesList::ShareCount(std::initializer_list<double> Shares) const {
  return ShareCount(std::span<const double>(Shares.begin(), Shares.size()));
}

void TSharesList::SetEqualShares() {
  if (fItems.empty()) return;
  // Rounding can leave the sum short of 100: three payers get 33.33 each, 99.99 together.
  // Validate(-1, 2) would then raise the last one to 33.34. The empty list has to be turned away
  // before this division.
  const double share = RoundToDecimals(100.0 / double(Count()), 2);
  for (auto& p : fItems) p->Share = share;
}

// ---------------------------------------------------------------------------------------------
// TSharesList: bringing shares to 100 percent

namespace {

// Clamps every value to 0..100; returns the incoming and the clamped sums.
void ClampShares(std::span<double> Shares, double& incoming, double& clamped) {
  incoming = 0;
  clamped = 0;
  for (double& v : Shares) {
    // Added before clamping, so that callers learn what was really passed in. The shares 120 and
    // -20 give an incoming sum of 100 and become 100 and 0.
    incoming += v;
    if (v > 100) v = 100;
    if (v < 0) v = 0;
    clamped += v;
  }
}

void CheckShareIndex(std::span<double> Shares, int Index) {
  // -1 is allowed and means that no single share is picked out.
  if (Index < -1 || Index >= int(Shares.size()))
    throw ERangeError("Share index out of range (" + std::to_string(Index) + ")");
}

double SumOf(std::span<const double> Shares) {
  double s = 0;
  for (double v : Shares) s += v;
  return s;
}

}  // namespace

// Works on the caller's values in place. With a ShareToChange that share takes up the difference
// to 100; with -1 all shares are scaled in proportion. The result is the sum before clamping, so a
// return value other than 100 tells the caller that the shares did not add up.
double TSharesList::FixShares(std::span<double> Shares, int ShareToChange, int FracLength) {
  CheckShareIndex(Shares, ShareToChange);
  const int n = int(Shares.size());
  double incoming, clamped;
  ClampShares(Shares, incoming, clamped);
  double others = clamped - (ShareToChange >= 0 ? Shares[std::size_t(ShareToChange)] : 0);

  // With nothing to scale, dividing by clamped is impossible. Without a chosen share everybody
  // gets an equal, unrounded part; with one the shares stay at 0. Past this point there is at
  // least one share, so index n - 1 is valid.
  if (clamped == 0) {
    if (ShareToChange == -1 && n > 0)
      for (double& v : Shares) v = 100.0 / n;
    return incoming;
  }
  if (ShareToChange == -1) {
    for (double& v : Shares) v = RoundToDecimals(v * 100 / clamped, FracLength);
    // The last share absorbs the rounding error. Three shares of 1 with two decimals become 33.33
    // each, and the last is then set to 100 - 66.66 = 33.34.
    if (SumOf(Shares) != 100) Shares[std::size_t(n - 1)] = 100 - (SumOf(Shares) - Shares[std::size_t(n - 1)]);
    return incoming;
  }
  // There is room left for the chosen share, so the others keep their clamped values: 60 and 30
  // with index 0 become 70 and 30.
  if (others < 100) {
    Shares[std::size_t(ShareToChange)] = 100 - others;
    return incoming;
  }
  // The others already fill 100 or more, so the chosen share drops to 0 and the rest is scaled
  // down. For 10, 80 and 40 with index 0, others is 120 and the result at two decimals is 0, 66.67
  // and 33.33.
  Shares[std::size_t(ShareToChange)] = 0;
  int last = -1;
  for (int i = 0; i < n; ++i) {
    if (i == ShareToChange) continue;
    Shares[std::size_t(i)] = RoundToDecimals(Shares[std::size_t(i)] * 100 / others, FracLength);
    last = i;
  }
  const double sum = SumOf(Shares);
  // The rounding error goes to the last share that was scaled, not simply to the last one, which
  // may be the chosen share that has to stay at 0.
  if (sum != 100 && last >= 0) Shares[std::size_t(last)] += 100 - sum;
  return incoming;
}

// The opposite of FixShares with an index: the share at ShareToSkip keeps its clamped value and
// the others are fitted into what it leaves. For 40, 30 and 90 with index 0, the others sum to 120
// and must fill 60, so they become 15 and 45.
double TSharesList::FixSharesExcept(std::span<double> Shares, int ShareToSkip, int FracLength) {
  if (ShareToSkip == -1) return FixShares(Shares, -1, FracLength);
  CheckShareIndex(Shares, ShareToSkip);
  const int n = int(Shares.size());
  double incoming, clamped;
  ClampShares(Shares, incoming, clamped);
  const double s = Shares[std::size_t(ShareToSkip)];
  const double others = clamped - s;
  // With all shares at 0, or with no other share to adjust, the values are only clamped and need
  // not add up to 100.
  if (clamped == 0 || n == 1) return incoming;
  int last = -1;
  for (int i = 0; i < n; ++i) {
    if (i == ShareToSkip) continue;
    double& v = Shares[std::size_t(i)];
    // When the others are all 0 there is no proportion to keep, so they split the remainder
    // equally: 40, 0 and 0 become 40, 30 and 30.
    v = (others != 0) ? RoundToDecimals(v * (100 - s) / others, FracLength)
                      : RoundToDecimals((100 - s) / (n - 1), FracLength);
    last = i;
  }
  const double total = SumOf(Shares);
  if (total != 100 && last >= 0) Shares[std::size_t(last)] += 100 - total;
  return incoming;
}

double TSharesList::Validate(int PayerToChange, int FracLength) {
  // Checked before the early return, so a bad index throws even when the shares are already in
  // order.
  if (PayerToChange < -1 || PayerToChange >= Count())
    throw ERangeError("Share index out of range (" + std::to_string(PayerToChange) + ")");
  // Shares within 0..100 that add up to 100, summed in the order FixShares sums them, are left as
  // they are: what FixShares would make of them is not written back.
  {
    bool inRange = true;
    double sum = 0;
    for (const auto& p : fItems) {
      const double v = p->Share;
      sum += v;
      inRange = inRange && !(v < 0 || v > 100);
    }
    if (inRange && sum == 100) return sum;
  }
  // The shares worked on: in place for the few payers a pay has, in a block of their own beyond.
  constexpr std::size_t kInPlace = 8;
  std::array<double, kInPlace> inPlace;
  std::vector<double> many;
  // Sized before the span is made, because a later resize could move the block and leave the span
  // dangling.
  if (fItems.size() > kInPlace) many.resize(fItems.size());
  const std::span<double> shares =
      many.empty() ? std::span<double>(inPlace.data(), fItems.size()) : std::span<double>(many);
  bool outOfRange = false;
  double magnitude = 0;
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    const double v = fItems[i]->Share;
    shares[i] = v;
    // Noted from the original shares, since FixShares clamps its working copy and the information
    // would be gone afterwards.
    outOfRange = outOfRange || v < 0 || v > 100;
    // For shares of 120 and -20 the plain sum is 100 but the magnitude is 140. Validate(-1, 2)
    // writes back 100 and 0 and returns 140.
    magnitude += std::fabs(v);
  }
  const double incoming = FixShares(shares, PayerToChange, FracLength);
  if (incoming == 100 && !outOfRange) return incoming;
  for (std::size_t i = 0; i < fItems.size(); ++i) fItems[i]->Share = shares[i];
  // A sum of 100 reached only through shares outside 0..100 is reported as their magnitude.
  return incoming == 100 ? magnitude : incoming;
}

// ---------------------------------------------------------------------------------------------
// TSharesList: copying

void TSharesList::AddShareOf(const TPayer& src, bool copyFlags) {
  TPayer* p;
  // A temporary party is copied rather than shared, since its owner may be a payer of the source
  // list that is freed first. Other parties are only pointed at, and payers of the same party
  // merge into one.
  if (src.HasTempParty())
    p = AddShare(CopyTempParty(*src.Party), src.Share);
  else
    p = AddShare(src.Party, src.Share);
  if (copyFlags) {
    p->Enabled = src.Enabled;
    p->Props = src.Props;
  }
}

void TSharesList::CopySharesFrom(const TSharesList* slSrc) {
  // Copying a list onto itself must stop before Clear, which would empty the source. A null source
  // leaves the content alone here, while Assign clears the list for it.
  if (slSrc == nullptr || slSrc == this) return;
  Clear();
  for (const auto& p : slSrc->fItems) AddShareOf(*p, false);
}

void TSharesList::Assign(const TSharesList* src) {
  if (src == this) return;
  Clear();
  if (src == nullptr) return;
  for (const auto& p : src->fItems) AddShareOf(*p, true);
}

void TSharesList::SumLists(const TSharesList* sl1, const TSharesList* sl2, TSharesList& slSum) {
  // Built aside first, so that slSum may be one of the two lists.
  TSharesList sum;
  // A party in both lists ends up with one payer holding both shares, so 60 and 40 give 100.
  // Temporary parties are appended separately, and Enabled and Props are left at their defaults.
  for (const TSharesList* sl : {sl1, sl2})
    if (sl != nullptr)
      for (const auto& p : sl->fItems) sum.AddShareOf(*p, false);
  slSum.Clear();
  // Hands over the payers themselves, with the temporary parties they own, so pointers to them
  // stay valid. Each payer carries its own fBeside mark and is therefore freed correctly in
  // whichever list it ends.
  for (auto& p : sum.fItems) slSum.fItems.push_back(std::move(p));
}

bool TSharesList::CompareByPartyId(const TSharesList& list, bool PrincOnly, bool OwnJntOnly) const {
  auto jointCount = [](const TSharesList& sl) {
    return sl.PrincPartyCountByShare(4) + sl.PrincPartyCountByShare(2);
  };
  // The counts are compared first because the loop below only looks for this list's payers in the
  // other one. Which payers are counted depends on the flags: all of them, the principals, or the
  // principals with a share of 4 or 2.
  if (!PrincOnly) {
    if (Count() != list.Count()) return false;
  } else if (!OwnJntOnly) {
    if (PrincPartyCount() != list.PrincPartyCount()) return false;
  } else if (jointCount(*this) != jointCount(list)) {
    return false;
  }
  const bool bothHavePrincipals = PrincPartyCount() > 0 && list.PrincPartyCount() > 0;
  for (const auto& p : fItems) {
    // Other parties are ignored only when both lists have principals. If either has none, they are
    // compared as well.
    if (PrincOnly && !IsPrincipal(*p) && bothHavePrincipals) continue;
    if (p->Party != nullptr && list.FindByPartyID(p->Party->ID) != nullptr) continue;
    // With OwnJntOnly a payer missing from the other list matters only when its share is 4 or 2. A
    // payer without a party counts as missing.
    if (!OwnJntOnly) return false;
    if (p->Share == 4 || p->Share == 2) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// TSharesList: text form

std::string TSharesList::GetAsString() const {
  std::string r;
  for (int i = 0; i < Count(); ++i) {
    const TPayer& p = *fItems[std::size_t(i)];
    if (p.Party == nullptr) continue;
    if (i > 0) r += ",";
    r += IntToStr(p.Party->ID);
    if (p.HasTempParty()) r += "|" + p.Party->GetFirstName();
    r += ":" + FloatToStrDot(p.Share);
    if (!p.Props.empty()) r += ":" + p.Props;
  }
  return r;
}

template <class L>
void TSharesList::SetAsStringFrom(const std::string& Val, const L& Parties) {
  // Virtual: for a TBenef this empties the contingent list too.
  Clear();
  std::string s = Val;
  while (!s.empty()) {
    std::string token = ExtractToken(s, ",");
    // ExtractToken takes the piece off the front and leaves the rest in its argument. For
    // "5:60:abc" the party part is "5", the share text "60", and "abc" remains in sharePart for
    // Props.
    std::string partyPart = ExtractToken(token, ":");
    std::string sharePart = token;
    if (sharePart.empty()) continue;
    const std::string shareText = ExtractToken(sharePart, ":");
    const double share = StrToFloatDefDot(shareText, 0);
    TPayer* p;
    if (partyPart.find('|') != std::string::npos) {
      auto tmp = std::make_unique<TParticipant>();
      tmp->ID = StrToIntDef(ExtractToken(partyPart, "|"), -1);
      // Once the ID has been taken off, only the name is left in partyPart.
      tmp->fFirstName = partyPart;
      p = AddShare(std::move(tmp), share);
    } else {
      TParty* party = FindPartyByID(Parties, StrToIntDef(partyPart, -1));
      // An entry whose party is not in Parties is dropped with its share, so the list read may add
      // up to less than 100.
      if (party == nullptr) continue;
      p = AddShare(party, share);
    }
    // When an ID occurs twice, AddShare adds the shares into one payer and the Props of the later
    // entry replace those of the earlier one.
    p->Props = sharePart;
  }
}

void TSharesList::SetAsString(const std::string& Val, const TParticipantList& Parties) {
  SetAsStringFrom(Val, Parties);
}

void TSharesList::SetAsString(const std::string& Val, const TPartyList& Parties) {
  SetAsStringFrom(Val, Parties);
}

// ---------------------------------------------------------------------------------------------
// TIntHashSharesList

TIntHashSharesList::~TIntHashSharesList() { Clear(); }

void TIntHashSharesList::FreeVal(TSharesList* val) {
  // Deletes through the virtual destructor, so a TBenef stored as a TSharesList is destroyed
  // completely. Without DestroyVals the lists belong to somebody else and are left alone.
  if (DestroyVals) std::unique_ptr<TSharesList> drop(val);
}

std::int32_t TIntHashSharesList::Key(int Index) const { return fItems.Items(Index)->Ind; }

TSharesList* TIntHashSharesList::ValAt(int Index) const { return fItems.Items(Index)->Val; }

TSharesList* TIntHashSharesList::GetVal(std::int32_t Key) const { return fItems.GetVal(Key); }

TSharesList* TIntHashSharesList::PutVal(std::int32_t Key, TSharesList* Val) {
  Rec* rec = fItems.FindOrAdd(Key);
  TSharesList* old = rec->Val;
  rec->Val = Val;
  // Putting the same list again returns nullptr; otherwise a caller that frees the returned list
  // would free the one still stored here.
  return old == Val ? nullptr : old;
}

void TIntHashSharesList::Clear() {
  TKeyedList<Rec> items;
  // The records are moved out first, so the container is already empty while the lists are being
  // freed and holds no pointer to a freed one.
  std::swap(items, fItems);
  for (const Rec& r : items) FreeVal(r.Val);
}

void TIntHashSharesList::DelInd(int Index) {
  TSharesList* val = fItems.Items(Index)->Val;
  // The record goes before its list is freed, for the same reason as in Clear; val has to be read
  // beforehand.
  fItems.Delete(Index);
  FreeVal(val);
}

void TIntHashSharesList::DelKey(std::int32_t Key) {
  int i;
  if (fItems.Find(Key, i)) DelInd(i);
}

// ---------------------------------------------------------------------------------------------
// TBenef

TBenef::~TBenef() = default;

void TBenef::Clear() {
  TSharesList::Clear();
  // Only shares are emptied. The participant and the disposition fields keep their values.
  if (Contingent) Contingent->Clear();
}

void TBenef::Assign(const TBenef* src) {
  if (src == this) return;
  // Calls the virtual Clear, so the contingent list is emptied as well, even when src is null.
  TSharesList::Assign(src);
  if (src == nullptr) return;
  Participant = src->Participant;
  EstDbt = src->EstDbt;
  if (src->Contingent) {
    // An existing contingent list is reused, so pointers to it stay valid. Flag and TmpCG, being
    // working values, are not copied by this method.
    if (!Contingent) Contingent = std::make_unique<TSharesList>();
    Contingent->Assign(src->Contingent.get());
  } else {
    Contingent.reset();
  }
  DspType = src->DspType;
  fDspDate = src->fDspDate;
  DspParty = src->DspParty;
  DspItemID = src->DspItemID;
  DspItem = src->DspItem;
  DspComm = src->DspComm;
  DspVal = src->DspVal;
  DspCG = src->DspCG;
  QualifiesForCEI = src->QualifiesForCEI;
  DSPTransferLiab = src->DSPTransferLiab;
}

int TBenef::GetRealizeCG(int Index) const {
  // Reads the same "*" separated position of Props that SetRealizeCG writes, leaving the other
  // positions to their own use. Text that is no number gives 0.
  return StrToIntDef(GetNthToken(Get(Index)->Props, "*", 1), 0);
}

void TBenef::SetRealizeCG(int Index, int Value) {
  std::string props = Get(Index)->Props;
  SetNthToken(props, "*", IntToStr(Value), 1);
  Get(Index)->Props = std::move(props);
}

namespace {

// Writes "ID,share[,props]" joined by ";", for example 5,60;7,40. It keeps off ":" and "|" as
// separators because Encode uses those around this text.
std::string EncodeBenefPayers(const TSharesList& sl) {
  std::string r;
  for (int i = 0; i < sl.Count(); ++i) {
    const TPayer* p = sl.Get(i);
    if (i > 0) r += ";";
    if (p->Party == nullptr) continue;
    r += IntToStr(p->Party->ID) + "," + FloatToStrDot(p->Share);
    if (!p->Props.empty()) r += "," + p->Props;
  }
  return r;
}

void DecodeBenefPayers(const std::string& text, TSharesList& sl, const TParticipantList& Parties) {
  std::string s = text;
  while (!s.empty()) {
    std::string token = ExtractToken(s, ";");
    TParticipant* party = ParticipantOfText(Parties, ExtractToken(token, ","));
    const double share = StrToFloatDefDot(ExtractToken(token, ","), 0);
    const std::string props = ExtractToken(token, ",");
    // Payers whose ID is not among Parties are left out; their share is not passed on to the
    // others.
    if (party == nullptr) continue;
    sl.AddShare(party, share)->Props = props;
  }
}

}  // namespace

std::string TBenef::Encode() const {
  if (Participant == nullptr) return "";
  std::string r = IntToStr(Participant->ID) + ":";
  // These ten fields have no names in the text: Decode reads them by position, so any change of
  // order or number must be made in both methods.
  r += IntToStr(int(EstDbt)) + "," + IntToStr(int(DspType)) + "," + FloatToStrDot(fDspDate) + "," +
       IntToStr(DspParty != nullptr ? DspParty->ID : 0) + "," + FloatToStrDot(DspComm) + "," +
       FloatToStrDot(DspVal) + "," + IntToStr(int(DspCG)) + "," + IntToStr(DspItemID) + "," +
       IntToStr(int(QualifiesForCEI)) + "," + IntToStr(int(DSPTransferLiab));
  r += ":" + EncodeBenefPayers(*this);
  // An existing but empty contingent list leaves a bare "|" at the end. Decode finds nothing
  // behind it and creates no contingent list, so the two states are not told apart after reading.
  if (Contingent) r += "|" + EncodeBenefPayers(*Contingent);
  return r;
}

void TBenef::Decode(const std::string& str, const TParticipantList& Parties) {
  std::string s = str;
  Participant = ParticipantOfText(Parties, ExtractToken(s, ":"));
  std::string dsp = ExtractToken(s, ":");
  // Each call consumes one field, so the order of the statements below is the format. They must
  // not be reordered or merged into one expression with an unspecified evaluation order.
  auto next = [&]() { return ExtractToken(dsp, ","); };
  EstDbt = ReadBool(next(), true);
  DspType = static_cast<TDspType>(ReadInt(next(), 0));
  fDspDate = ReadFloat(next(), 0);
  DspParty = ParticipantOfText(Parties, next());
  DspComm = ReadFloat(next(), 0);
  DspVal = ReadFloat(next(), 0);
  DspCG = ReadBool(next(), true);
  DspItemID = ReadInt(next(), 0);
  // The text holds only DspItemID. A pointer left from before could belong to another item, so it
  // is dropped and has to be looked up again by ID.
  DspItem = nullptr;
  QualifiesForCEI = ReadBool(next(), false);
  DSPTransferLiab = ReadBool(next(), false);

  const std::string benefs = ExtractToken(s, "|");
  DecodeBenefPayers(benefs, *this, Parties);
  if (!s.empty()) {
    // Replaces a contingent list that was there, while the main payers are added to the existing
    // ones. Call Clear first when the object is being reused.
    Contingent = std::make_unique<TSharesList>();
    DecodeBenefPayers(s, *Contingent, Parties);
  }
}

bool TBenef::HasHenson(const TParticipantList& Participants) {
  for (int i = 0; i < Participants.Count(); ++i) {
    const TParticipant* p = Participants.Get(i);
    if (p != nullptr && p->TaxStatus() == 5 && (p->Disabled() || p->InFirm())) return true;
  }
  return false;
}

TParticipant* TBenef::GetPartnerByTaxStatus(std::int32_t PartyID,
                                            const TParticipantList& Participants,
                                            const std::vector<std::uint8_t>& Statuses, int Year) {
  TParticipant* found = nullptr;
  for (int i = 0; i < Participants.Count(); ++i) {
    TParticipant* p = Participants.Get(i);
    if (p == nullptr || p->ID <= 0 || p->ID == PartyID) continue;
    // A participant linked to PartyID through OtherPartySpouseID with relation 6 is judged by
    // SecondTaxStatus, which does not depend on Year; everybody else by the tax status of that
    // year.
    const std::uint8_t status = (p->OtherPartySpouseID == PartyID && p->RelStatus() == 6)
                                    ? p->SecondTaxStatus
                                    : p->TaxStatus(Year);
    for (std::uint8_t st : Statuses)
      if (st == status) {
        found = p;
        // Leaves only the loop over Statuses. The search goes on through the participants, so a
        // later match replaces an earlier one.
        break;
      }
  }
  return found;
}

TTrustKindSet TBenef::GetIVTrustTypes(const std::vector<TParticipant*>& Persons,
                                      const TParticipantList& Participants, int Year,
                                      bool CheckLifeExp) {
  TTrustKindSet r{TRKIND_FAMILY, TRKIND_CHARITABLE, TRKIND_CHARITABLEREM, TRKIND_OTHER};
  // Counts the entries as passed, before the loop below skips null ones and those whose Status is
  // not 1.
  if (Persons.size() == 1) r.Include(TRKIND_ALTEREGO);
  bool livingSpouse = false, livingPartner = false;
  for (const TParticipant* person : Persons) {
    if (person == nullptr || person->Status() != 1) continue;
    const std::uint8_t ts = person->TaxStatus(Year);
    if (ts == 1) {
      const TParticipant* spouse = GetPartnerByTaxStatus(person->ID, Participants, {1}, Year);
      // A spouse whose life expectancy ends in Year itself still counts. Without CheckLifeExp the
      // year is not looked at.
      if (spouse != nullptr && (!CheckLifeExp || spouse->LifeExpYear() >= Year)) livingSpouse = true;
    } else if (ts == 2) {
      const TParticipant* partner = GetPartnerByTaxStatus(person->ID, Participants, {2}, Year);
      if (partner != nullptr && partner->LifeExpYear() >= Year) livingPartner = true;
    }
  }
  // A spouse takes precedence: if one person has a living spouse and another a living partner,
  // only the spousal kinds are added.
  if (livingSpouse) {
    r.Include(TRKIND_SPOUSAL);
    r.Include(TRKIND_JOINTSPOUSAL);
  } else if (livingPartner) {
    r.Include(TRKIND_COMMONLAWPARTNER);
    r.Include(TRKIND_JOINTCOMMONLAWPARTNER);
  }
  // Looks at all participants, not just at Persons.
  if (HasHenson(Participants)) r.Include(TRKIND_HENSON);
  return r;
}

}  // namespace zq
