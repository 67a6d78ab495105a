// Participants' names hidden in texts, the year-by-year timeline of who holds an item after
// deaths, dispositions and manual owner changes, and the transfer rule that decides whether
// passing an item to another party realises its gains.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/QvUtils.h"
#include "items/assets/ZQFnAsset.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnFinItem.h"
#include "items/corporate/ZQFnJQShares.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"

namespace zq {

// ---------------------------------------------------------------------------------------------
// Names

namespace {

// A letter of the Windows-1252 text as the masking sees it: A..z (the ASCII range between them
// included) and the accented letters 0xC0..0xFF.
bool IsNameLetter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= 0x41 && b <= 0x7A) || b >= 0xC0;
}

// Replaces every whole-word occurrence of Name in Text, ignoring case, by Repl. The search goes on
// after each replacement, so a replacement that contains the name is not searched again.
void ReplaceWholeName(std::string& Text, const std::string& Name, const std::string& Repl) {
  if (Name.empty() || Text.size() < Name.size()) return;
  const std::string upName = AnsiUpperCase(Name);
  std::string upText = AnsiUpperCase(Text);
  std::size_t from = 0;
  while (from + Name.size() <= Text.size()) {
    const std::size_t at = upText.find(upName, from);
    if (at == std::string::npos) break;
    const std::size_t end = at + Name.size();
    const bool before = at > 0 && IsNameLetter(Text[at - 1]);
    const bool after = end < Text.size() && IsNameLetter(Text[end]);
    if (before || after) {
      from = at + 1;
      continue;
    }
    Text.replace(at, Name.size(), Repl);
    upText.replace(at, Name.size(), AnsiUpperCase(Repl));
    from = at + Repl.size();
  }
}

}  // namespace

void MaskParticipantNames(const std::string& Text, TModelData* Model, std::string& Result) {
  Result = Text;
  if (!Model) return;
  Model->PopulateRealParticipantsS();
  const TParticipantList& real = *Model->RealParticipantsS;
  for (int k = 0; k < real.Count(); ++k) {
    const TParticipant* p = real.Get(k);
    if (!p) continue;
    const std::string first = Trim(p->fFirstName);
    const std::string last = Trim(p->fLastName);
    const std::string shown = p->GetFirstName();
    if (!first.empty() && !last.empty()) ReplaceWholeName(Result, first + " " + last, shown);
    ReplaceWholeName(Result, first, shown);
  }
  for (int k = 0; k < real.Count(); ++k) {
    const TParticipant* p = real.Get(k);
    if (!p) continue;
    ReplaceWholeName(Result, Trim(p->fLastName), "*****");
  }
}

// ---------------------------------------------------------------------------------------------
// The beneficiary timeline

namespace {

// An event of the timeline: "YYYYMMDD" and "D" (a death) or "S" (a disposition), with its record.
struct TTimelineKey {
  std::string Key;
  const TBenef* Benef = nullptr;
  int Year() const { return std::stoi(Key.substr(0, 4)); }
};

std::string TimelineKey(int y, int m, int d, char kind) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%c", std::clamp(y, 0, 9999), m, d, kind);
  return buf;
}

std::string TimelineKey(TDateTime Date, char kind, int yearShift = 0) {
  int y = 0, m = 0, d = 0;
  DecodeDate(Date, y, m, d);
  y += yearShift;
  // 29 February of a year without one is its 28 February.
  d = std::min(d, DaysInAMonth(std::clamp(y, 1, 9999), m));
  return TimelineKey(y, m, d, kind);
}

// A disposition that moves the item: a type, a date, and a receiving party for the transfers that
// need one.
bool IsTimelineDisposition(const TBenef& B) {
  if (B.DspType == DSPNONE || B.DspDate() == 0) return false;
  const bool transfer = B.DspType == DSPTRANSTRUST || B.DspType == DSPTRANSCORP ||
                        B.DspType == DSPTRANSIND || B.DspType == DSPTRANSPRTSHP;
  return !transfer || B.DspParty != nullptr;
}

std::unique_ptr<TSharesList> CopyShares(const TSharesList& src) {
  auto c = std::make_unique<TSharesList>();
  c->Assign(&src);
  return c;
}

// Frees the records of a temporary list when it goes.
struct TTimelineRecords {
  std::unique_ptr<TBenefList> List = std::make_unique<TBenefList>();
  ~TTimelineRecords() { TFinItem::ClearBenefs(List.get()); }
};

}  // namespace

namespace {

// The events of a timeline in date order (on one day deaths before dispositions; events of one
// key in the order found), with the records of the manual owner changes they refer to.
struct TTimelineEvents {
  std::vector<TTimelineKey> Keys;
  TTimelineRecords Manual;
  const TModelData* Model = nullptr;
};

// The model whose participants the manual owner changes name: the base pay's item's, else the
// current one.
const TModelData* TimelineModel(const TPay* BasePay) {
  const TModelData* md = BasePay && BasePay->FinItem ? BasePay->FinItem->md : nullptr;
  return md ? md : CurrentModel;
}

void CollectTimelineEvents(TTimelineEvents& E, const TModelData* md, const TBenefList* Benefs,
                           const TDSPBenefList* DspList, const std::string& ManualOwners) {
  std::vector<TTimelineKey>& keys = E.Keys;
  E.Model = md;
  const bool noDisp = !DspList || DspList->Count() == 0;
  if (Benefs)
    for (const TBenef* B : *Benefs) {
      if (!B) continue;
      if (B->Participant) keys.push_back({TimelineKey(B->Participant->LifeExp, 'D'), B});
      if (noDisp && IsTimelineDisposition(*B)) keys.push_back({TimelineKey(B->DspDate(), 'S'), B});
    }
  if (DspList)
    for (const TBenef* D : *DspList)
      if (D && IsTimelineDisposition(*D))
        keys.push_back({TimelineKey(D->DspDate(), 'S', D->DspType == DSPGIVE ? -1 : 0), D});

  // The manual owner changes, over the participants of the item's own model.
  if (md) {
    TFinItem::StrToBenefsX(md->Participants, ManualOwners, *E.Manual.List);
    for (const TBenef* M : *E.Manual.List)
      if (M) keys.push_back({TimelineKey(M->DspDate(), 'S'), M});
  }
  std::stable_sort(keys.begin(), keys.end(),
                   [](const TTimelineKey& a, const TTimelineKey& b) { return a.Key < b.Key; });
}

// The owners at the end of each year FromYear..ToYear, from the base pay's payers and the events.
void WalkTimeline(std::vector<std::unique_ptr<TSharesList>>& Lists, const TPay* BasePay,
                  const std::vector<TTimelineKey>& keys, std::int32_t FromYear, std::int32_t ToYear) {
  TSharesList current;
  if (BasePay) current.Assign(BasePay);

  if (keys.empty()) {
    for (std::int32_t y = FromYear; y <= ToYear; ++y) Lists.push_back(CopyShares(current));
    return;
  }
  const int minYear = keys.front().Year();
  for (std::int32_t y = FromYear; y <= std::min(minYear - 1, ToYear); ++y)
    Lists.push_back(CopyShares(current));

  std::size_t next = 0;
  TSharesList successors;
  for (std::int32_t Y = minYear; Y <= ToYear; ++Y) {
    for (; next < keys.size() && keys[next].Year() == Y; ++next) {
      const TTimelineKey& key = keys[next];
      const TBenef* B = key.Benef;
      const TDateTime date =
          EncodeDate(Y, std::stoi(key.Key.substr(4, 2)), std::stoi(key.Key.substr(6, 2)));
      const bool death = key.Key.back() == 'D';
      const bool allOwners = !death && !B->Participant;

      successors.Clear();
      if (death || B->DspType == DSPCHNGOWNER) {
        successors.Assign(B);
      } else if (B->DspType == DSPGIVE && B->Count() > 0) {
        successors.Assign(B);
      } else if (B->DspType != DSPTRANSCORP) {
        successors.AddShare(B->DspParty, 100);
      }

      if (B->DspType == DSPCHNGOWNER) {
        current.Assign(&successors);
        continue;
      }
      for (int k = current.Count() - 1; k >= 0; --k) {
        const TPayer* O = current.Get(k);
        if (!allOwners && O->Party != B->Participant) continue;
        const double share = O->Share;
        for (int j = 0; j < successors.Count(); ++j) {
          const TPayer* S = successors.Get(j);
          if (S->Party && S->Party->LifeExp > date)
            current.AddShare(S->Party, share * S->Share / 100);
        }
        current.Delete(k);
      }
    }
    if (Y >= FromYear) Lists.push_back(CopyShares(current));
  }
}

}  // namespace

void BuildBenefTimeline(std::vector<std::unique_ptr<TSharesList>>& Lists, const TPay* BasePay,
                        const TBenefList* Benefs, const TDSPBenefList* DspList,
                        std::int32_t FromYear, std::int32_t ToYear,
                        const std::string& ManualOwners) {
  TTimelineEvents events;
  CollectTimelineEvents(events, TimelineModel(BasePay), Benefs, DspList, ManualOwners);
  WalkTimeline(Lists, BasePay, events.Keys, FromYear, ToYear);
}

void SetPayersFromBenefs(TFinItem* Item, const TBenefList* Benefs, const TDSPBenefList* DspList,
                         bool WholeRange) {
  if (!Item || !Item->Pays() || Item->Pays()->Count() < 2) return;
  TPaysList& pays = *Item->Pays();
  const std::int32_t y0 = pays.Get(0)->Year();
  const std::string manual = Item->SpecProps().Values("BenefManOwn");
  std::vector<std::unique_ptr<TSharesList>> lists;
  if (WholeRange) {
    BuildBenefTimeline(lists, pays.Get(0), Benefs, DspList, y0, pays.Last()->Year() - 1, manual);
    for (int k = 1; k < pays.Count(); ++k) {
      const std::size_t idx = std::size_t(std::max(0, pays.Get(k)->Year() - y0 - 1));
      if (idx < lists.size()) pays.Get(k)->TSharesList::Assign(lists[idx].get());
    }
  } else {
    // The events are the same for every pay of the item (they are taken again only for a pay of
    // another model); each pay's timeline starts from its own payers.
    std::unique_ptr<TTimelineEvents> events;
    for (int k = 1; k < pays.Count(); ++k) {
      TPay* pay = pays.Get(k);
      const TModelData* md = TimelineModel(pay);
      if (!events || events->Model != md) {
        events = std::make_unique<TTimelineEvents>();
        CollectTimelineEvents(*events, md, Benefs, DspList, manual);
      }
      lists.clear();
      WalkTimeline(lists, pay, events->Keys, pay->Year() - 1, pay->Year());
      if (!lists.empty()) pay->TSharesList::Assign(lists.front().get());
    }
  }
  for (int k = 1; k < pays.Count(); ++k) pays.Get(k)->Validate(-1, 2);
}

void SetPayersFromBenef(TFinItem* Item, const TBenefList* Benefs, TBenef* OneBenef,
                        bool WholeRange) {
  // The list only refers to OneBenef; it frees nothing.
  TDSPBenefList one;
  if (OneBenef) one.TBenefList::Add(OneBenef);
  SetPayersFromBenefs(Item, Benefs, &one, WholeRange);
}

// ---------------------------------------------------------------------------------------------
// The transfer rule

namespace {

bool IsA(const TFinItem* Item, TItemClass Cls) {
  return Item && Item->ItemClass() && Item->ItemClass()->InheritsFrom(Cls);
}

// An item of a farm (entries 727 and 766).
bool IsFarmParent(const TFinItem* Item) {
  return Item && Item->Entry() && (Item->Entry()->EntryID == 727 || Item->Entry()->EntryID == 766);
}

// A business building of a farm.
bool IsFarmBuilding(const TFinItem* Item) {
  return IsA(Item, ItemClassOf(icl::TBusBuild)) && IsFarmParent(Item->Parent());
}

bool IsFamilyFarmShares(TFinItem* Item) {
  const auto* s = ItemAs<TJQShares>(Item);
  return s && s->CorpFlags.Contains(CORPF_FAMFARM);
}

bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

}  // namespace

bool GetTransferTaxShare(const TParticipant* From, const TParty* To, TFinItem* Item,
                         std::int32_t Year, int& Percent, bool& Fixed) {
  const auto* to = dynamic_cast<const TParticipant*>(To);
  const int toStatus = to ? to->fStatus : 0;
  Percent = 100;
  Fixed = true;
  if (toStatus == 10) {
    // The estate: gains are realised only for its taxable kinds.
    if (!Between(to->TaxStatus(-1), 105, 109)) {
      Percent = 0;
      Fixed = false;
    }
  } else if (toStatus != 20) {
    const int FT = From ? From->TaxStatus(Year) : 0;
    const int TT = to ? to->TaxStatus(Year) : 0;
    const int R = to ? to->fRelStatus : 0;
    const int fromRel = From ? From->fRelStatus : 0;
    const TFinItem* parent = Item ? Item->Parent() : nullptr;
    auto secondRule = [&] {
      if (TT == 2 || TT == 101) Percent = 0;
    };
    if (FT == 1 || FT == 4) {
      const bool farmRollover =
          Item && ((Between(R, 4, 5) && IsFamilyFarmShares(Item)) ||
                   (Between(R, 4, 7) && IsFarmBuilding(Item)) ||
                   (Between(R, 4, 7) && IsA(Item, ItemClassOf(icl::TAsset)) &&
                    IsFarmBuilding(parent)) ||
                   (Between(R, 4, 5) && IsA(Item, ItemClassOf(icl::TEligCap)) &&
                    IsFarmParent(parent)) ||
                   (Between(R, 4, 5) && IsFarmBuilding(parent)));
      if (TT == 1 || TT == 100 || farmRollover) {
        Percent = 0;
        Fixed = false;
      }
    } else if (FT == 2) {
      secondRule();
    } else if (Between(R, 4, 5) && Item && IsFamilyFarmShares(Item)) {
      secondRule();
    } else if (fromRel == 6 && (Between(R, 1, 4) || Between(R, 10, 11)) && Item) {
      if (IsFarmBuilding(Item)) Percent = 0;
      const std::int32_t id = Item->Entry() ? Item->Entry()->EntryID : 0;
      if (Between(id, -6165, -6162)) Percent = 0;
    } else if (fromRel == 6 && R == 6 && Item && To->ID == From->OtherPartySpouseID) {
      Percent = 0;
    } else if ((fromRel == 4 && toStatus == 1) || (fromRel == 5 && (toStatus == 1 || R == 4))) {
      if (Item && IsFarmBuilding(Item)) {
        Percent = 0;
        Fixed = false;
      }
    }
  }
  return Percent > 0 || !Fixed;
}

void GetParticipantTaxShare(const TParticipant* P, int& Percent, bool& Fixed) {
  const int ts = P ? P->TaxStatus(-1) : 0;
  if (ts == 102 || ts == 103 || ts == 104 || ts == 150) {
    Percent = 0;
    Fixed = false;
    return;
  }
  Percent = 100;
  Fixed = !(ts == 100 || ts == 101);
}

}  // namespace zq
