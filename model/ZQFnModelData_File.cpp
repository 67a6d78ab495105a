// The model file "FinItems.dat": the writer (Save, the export copy) and the reader (Load) of a
// whole plan model, in the block layout and the older layout without header.
//
// Every count, length and offset taken from a file is checked against the bytes left in its
// block before anything is allocated or followed; records nest at most kMdFileMaxDepth deep.
// A load that fails leaves the model empty. A save writes a "~" copy beside the target and puts
// it in place only once it is complete, so a failed save leaves the previous file as it was.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQfnCryptUtils2.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "items/core/ZQFnPay.h"
#include "items/loans/ZQFnBankAccount.h"
#include "items/loans/ZQFnLineOfCredit.h"
#include "items/more/ZQFnEducation.h"
#include "items/more/ZQFnToDoData.h"
#include "items/plans/ZQFnFHSA.h"
#include "items/plans/ZQFnPortfolioX.h"
#include "items/plans/ZQFnRRSP.h"
#include "items/plans/ZQFnRetPlan.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnMdMsg.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelFile.h"
#include "model/ZQFnModels.h"
#include "platform/ZQClock.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"

namespace zq {

namespace {

constexpr char kSeedSeparator = '\x01';    // between PortSubCoefs and the enciphered seed
constexpr char kSplitMark = '\x01';        // in the names of split settings lines (old layout)
constexpr char kToDoSeparator = '\x02';    // between the fields of a to-do entry's details

// Smallest sizes of the records, for the checks of counts against the bytes left.
constexpr std::int64_t kMinEntryValue = 5;
constexpr std::int64_t kMinParticipant = 28;
constexpr std::int64_t kMinItem = 37;
constexpr std::int64_t kMinOwner = 5;
constexpr std::int64_t kMinLine = 1;
constexpr std::int64_t kMinPay = 34;
constexpr std::int64_t kMinPayer = 12;
constexpr std::int64_t kMinToDo = 23;
constexpr std::int64_t kMinMessage = 2;
constexpr std::int64_t kLogRecordSize = 9;
// The salt and the tag that every enciphered text holds (foundation/ZQfnCryptUtils2.h).
constexpr std::size_t kCipherOverhead = 32;

// What older default charts gave some entries that post elsewhere now: a sale's proceeds apart
// from the year's cash, a rental's revenue as its net income and its taxable income nowhere, the
// old age security received without the line the returns read it by, a survivor pension as
// pension income; the US edition's benefits and other income as other taxable income, apart from
// their lines of the return. A record still holding its entry's old account text takes the chart's
// text.
struct TOldAccounts {
  std::int32_t EntryID;
  const char* Accounts;
};
constexpr TOldAccounts kOldAccounts[] = {
    {1004, "I1_SELL"},    {108021, "I1_SELL"},  {9404, "I1_SELL"},          {9424, "I1_SELL"},
    {9444, "I1_SELL"},    {-621004, "I1_SELL"}, {-621503, "I1_SELL"},       {108015, "TI_RENT"},
    {108017, ""},         {9931, "I,TI_XX,OAS"}, {1449, "I,TI_XX,TI_PEN1"},
    // A corporation's or a trust's interest received, capital gains and interest paid, and a
    // trust's rental income, saved with the base chart's personal lines (the personal charts post
    // these texts still, so nothing changes there, but for the interest on a loan to a person,
    // 5043, which is taxable income in every chart now).
    {9301, "I,TI_INT"},   {9311, "I,TI_INT"},   {5043, "I,TI_INT"},         {108017, "TI_XX,RNT_TI"},
    {5003, "E,E1_INT"},   {5023, "E,E1_INT"},   {5083, "E,E1_INT"},         {5103, "E,E1_INT"},
    {9504, "E,E1_INT"},   {6160, "E,E1_INT"},   {1005, "TI_CG,TI_CGL"},     {9405, "TI_CG,TI_CGL"},
    {108022, "TI_CG,TI_CGL"}, {9425, "TI_CG,TI_CGL"}, {9445, "TI_CG,TI_CGL"},
    // The US edition's social security, other income and disability, saved with the texts that
    // posted them to the shared "TI_XX".
    {5531, "I,TI_XX"},    {5540, "I,TI_XX,B1s8"}, {5541, "I,TI_XX"},        {554101, ""},
    {554102, ""},
    // An annuity's taxable income from 65 posted as pension income only, and a deposit
    // annuity's return on its deposits as interest only: neither reached total income.
    {9115, "TI_PEN1"},    {9145, "TI_PEN1"},    {9175, "TI_PEN1"},          {9205, "TI_PEN1"},
    {9147, "TI_INT"},
    // A disability savings plan's and a spousal plan's withdrawals taxed whole to the owner, their
    // taxable parts posting nothing; a defined-contribution plan's contributions paid and deducted
    // nowhere, a disability savings plan's paid nowhere, a defined-benefit plan member's paid and
    // deducted nowhere.
    {-985005, "I,TI_XX"}, {-985007, ""},        {-985008, ""},              {-509806, "I,TI_XX"},
    {-509817, "I,TI_XX"}, {-509808, ""},        {-509809, ""},              {-982005, ""},
    {-8684, ""},          {-120002, ""},
    // A business's net income posted as taxable business income, which no return's total income
    // read, and its total income nowhere.
    {61504, "I,TI_BUS"},  {61506, ""},
    // A corporation's business posted its gross income as cash and sales, its fixed expenses, meals
    // and variable expenses (yearly percentages) as expenses, and neither its net income nor its
    // losses.
    {67702, "I,T125s8000"}, {67704, ""}, {67705, ""}, {67709, "E"}, {67710, "E"}, {67711, "E"},
    // A stock option's benefit posted apart from the returns' employment line, first without its
    // security options deduction, then with it on a line of the previous year's return; a share
    // purchase plan's benefit apart from the employment line.
    {-621506, "TI1_GE"},  {-621506, "TI1_GE,#TD_TI:1,#P249:1"}, {-9317, "TI1_GE"},
    // An investment account's withdrawals (which hold its automatic withdrawals too) posted
    // nothing, so that a withdrawal typed left the account and reached no cash, and its automatic
    // withdrawals posted their cash themselves.
    {-223204, ""},        {-223211, "I"},       {-223211, "I,AUTOWD"},
};

// Older charts numbered the income supplement 1446, the number of the government benefits'
// pension plan child now: a record of 1446 that is not a child of the government benefits is a
// supplement.
constexpr std::int32_t kOldSupplementEntry = 1446, kSupplementEntry = 1448;
// Older charts numbered a person's employment earnings 9911; they are the salary entry 601 now.
constexpr std::int32_t kOldEarningsEntry = 9911, kEarningsEntry = 601;

// The entry of the chart that a record of entry EntryID (the chart's own entry of that ID, E, when
// it has one) stands for, read under Parent.
TEntry* EntryOfOlderChart(TEntries& Chart, std::int32_t EntryID, TEntry* E, const TFinItem* Parent) {
  if (!E && EntryID == kOldEarningsEntry) {
    TEntry* now = Chart.GetEntryByID(kEarningsEntry);
    if (now && (!Parent || Parent->Entry() == now->Parent)) return now;
    return E;
  }
  if (!E || E->EntryID != kOldSupplementEntry || (Parent && Parent->Entry() == E->Parent)) return E;
  TEntry* now = Chart.GetEntryByID(kSupplementEntry);
  return now ? now : E;
}

// The hints of a plan's contribution children: a plan holds those its contribution kinds need
// (TRetPlan::ApplyConTypes), not every one its chart gives.
bool IsContributionKindChild(const TEntry& E) {
  return E.fHint == "ConOwnPcnt" || E.fHint == "ConOwn" || E.fHint == "ConEmpPcnt" || E.fHint == "ConEmp";
}

// The default children of Item's entry that Item lacks, made for the owners (a registered plan's
// contribution-kind children left out when SkipContributionKinds); the children made.
std::vector<TFinItem*> AddDefaultChildrenMissing(TModelData& md, TFinItem& Item, TSharesList& Owners,
                                                 bool SkipContributionKinds) {
  std::vector<TFinItem*> made;
  const TEntry* e = Item.Entry();
  if (!e) return made;
  for (const auto& ce : e->Children) {
    if (!ce->IsDefault() || (SkipContributionKinds && IsContributionKindChild(*ce))) continue;
    bool held = false;
    for (const TFinItem* c : Item.Children) held = held || c->Entry() == ce.get();
    if (held) continue;
    if (TFinItem* c = md.CreateFinItem(ce.get(), ce->Hint(), &Item, &Owners)) made.push_back(c);
  }
  return made;
}

// The owners of an account: the payers of its ownership child's first pay, else the item's owners.
void AccountOwners(const TFinItem& Account, TSharesList& Owners) {
  const TFinItem* ownership = nullptr;
  for (const TFinItem* c : Account.Children)
    if (c->Entry() && c->Entry()->ItemClassNo == -1 && c->Pays() && !c->Pays()->Empty()) ownership = c;
  if (ownership) {
    const TPay* p = ownership->Pays()->Get(0);
    for (int i = 0; i < p->Count(); ++i) Owners.AddShare(p->Get(i)->Party, p->Get(i)->Share)->Enabled = p->Get(i)->Enabled;
  } else if (Account.ItemOwners) {
    for (int i = 0; i < Account.ItemOwners->Count(); ++i)
      Owners.AddShare(Account.ItemOwners->Get(i)->Party, Account.ItemOwners->Get(i)->Share);
  }
}

// A registered plan saved before its chart gave it some of its children (the contribution room,
// the total contributions, the deduction panel, the taxable withdrawals) gets them on reading, as
// a new plan of the chart is made with them, so that it computes as a new one does; a plan that
// gains its deduction panel so gets its contributor's deduction item too. Nothing the plan holds
// changes: the new children hold only what a new plan's hold.
void AddMissingChildren(TModelData& md, TRetPlan& Plan, std::vector<TRetPlan*>& Grown) {
  if (!Plan.Entry()) return;
  TSharesList owners;
  AccountOwners(Plan, owners);
  if (AddDefaultChildrenMissing(md, Plan, owners, true).empty()) return;
  Plan.AfterLoaded();
  Grown.push_back(&Plan);
}

// A non-registered investment account saved before its chart gave it its dividends, the child of
// the gains realised before the 2024 rate change and the child of what a corporation or a trust
// pays out of it gets them on reading, owned as the account is: they hold only what the account's
// projection and the bodies' runs put in them, so that its dividends reach the returns and a
// body's draws leave it as a new account's do.
constexpr std::int32_t kInvestmentAccountEntry = 2232;

void AddInvestmentAccountMissingChildren(TModelData& md, TPortfolioX& Account) {
  if (!Account.Entry() || Account.Entry()->EntryID != kInvestmentAccountEntry) return;
  TSharesList owners;
  AccountOwners(Account, owners);
  const std::vector<TFinItem*> made = AddDefaultChildrenMissing(md, Account, owners, false);
  if (made.empty()) return;
  for (TFinItem* c : made) c->ClearPays();
  Account.AfterLoaded();
}

// An education or child care item saved before its chart gave it its tuition or deduction
// children gets them on reading, owned as the item is, and its claims are computed into them as
// an edit of the item computes them, so that it reaches the returns as a new item does.
void AddEducationMissingChildren(TModelData& md, TEducationSimple& Item) {
  TSharesList owners;
  if (Item.ItemOwners)
    for (int i = 0; i < Item.ItemOwners->Count(); ++i)
      owners.AddShare(Item.ItemOwners->Get(i)->Party, Item.ItemOwners->Get(i)->Share);
  const std::vector<TFinItem*> made = AddDefaultChildrenMissing(md, Item, owners, false);
  if (made.empty()) return;
  // A claim child holds only what the item's claims put in it, none for an item without its
  // student or child.
  for (TFinItem* c : made) c->ClearPays();
  Item.AfterLoaded();
  Item.CalcDeduction();
}

void AddPlansMissingChildren(TModelData& md) {
  std::vector<TRetPlan*> grown;
  std::vector<TFinItem*> walk;
  for (int i = md.Count() - 1; i >= 0; --i) walk.push_back(md.Get(i));
  while (!walk.empty()) {
    TFinItem* fi = walk.back();
    walk.pop_back();
    if (auto* plan = ItemAs<TRetPlan>(fi)) AddMissingChildren(md, *plan, grown);
    else if (auto* educ = ItemAs<TEducationSimple>(fi)) AddEducationMissingChildren(md, *educ);
    else if (auto* account = ItemAs<TPortfolioX>(fi)) AddInvestmentAccountMissingChildren(md, *account);
    for (int i = fi->Children.Count() - 1; i >= 0; --i) walk.push_back(fi->Children.Get(i));
  }
  for (TRetPlan* plan : grown) {
    if (auto* rrsp = ItemAs<TRRSP>(plan)) {
      if (rrsp->RRSPDedPanel) EnsureDeductionItem(&md, TRRSPDeduction::ClassInfo(), rrsp->FindContributor());
    } else if (ItemAs<TFHSA>(plan)) {
      EnsureDeductionItem(&md, ItemClassOf(icl::TFHSADeduction), plan->FindOwner());
    }
  }
}

// Older charts made the bank accounts and the credit card root entries that keep their owners and
// no yearly pays, so such an item held no balance. Their entries are children of headers now: the
// header keeps the owners, the account or card its balance of every year. A top-level record of
// one is put under a new header of its entry's parent, which takes its owners; the item gets a pay
// in every year of its life, paid by its owners in equal parts, and so does its interest child,
// and its balances are computed again.
bool PutUnderHeaderOfNewerChart(TModelData& md, TFinItem* Item) {
  TEntry* e = Item->Entry();
  TEntry* header = e ? e->Parent : nullptr;
  auto* account = ItemAs<TBankAccount>(Item);
  auto* card = ItemAs<TCreditCard>(Item);
  if (!header || header->Parent || !(account || card) || !Item->Pays()) return false;
  if (!header->EntryType || header->EntryType->StoreType != 1 || md.LastItemID == INT32_MAX) return false;
  std::unique_ptr<TFinItem> owned = md.Extract(Item);
  if (!owned) return false;
  ++md.LastItemID;
  std::unique_ptr<TFinItem> made = ItemClassForEntry(header)->Create(header, md.LastItemID, &md);
  made->SetdtStart(Item->dtStart());
  made->SetdtEnd(Item->dtEnd());
  made->dtfYearEnd = Item->dtfYearEnd;
  made->ItemOwners = std::move(Item->ItemOwners);
  made->DecodeSpecProps();
  made->AfterLoaded();
  TFinItem* head = md.Add(std::move(made));
  head->AdoptChild(std::move(owned));

  std::vector<TParty*> payers;
  if (head->ItemOwners)
    for (int i = 0; i < head->ItemOwners->Count(); ++i)
      if (TParty* p = head->ItemOwners->Get(i)->Party) payers.push_back(p);
  auto payIn = [&payers](TFinItem* Of, std::int32_t Year) {
    if (!Of->Pays() || Of->PayByYear(Year)) return;
    auto pay = std::make_unique<TPay>(Year);
    for (TParty* p : payers) pay->AddShare(p, 100.0 / double(payers.size()));
    Of->AddPay(std::move(pay));
  };
  TFinItem* interest = account ? account->Income : nullptr;
  const std::int32_t first = YearOf(Item->dtStart()), last = YearOf(Item->dtEnd());
  for (std::int32_t y = first; y <= last && y - first < 1000; ++y) {
    payIn(Item, y);
    if (interest) payIn(interest, y);
  }
  if (account) account->CalcAll();
  if (card) card->CalcAll();
  return true;
}

// Older charts gave a line of credit's balance a pay in the line's first year only, so a draw of a
// later year had no balance to go to and came as cash owed to no one. Where the chart gives the
// balance a pay in every year, a line read with its balance's pays ending before the line's end
// gets the later years' pays, as a line made today has them, and its projection is computed again.
void FillLineOfCreditYearsOfNewerChart(TFinItem* Item) {
  for (TFinItem* c : Item->Children) FillLineOfCreditYearsOfNewerChart(c);
  auto* line = ItemAs<TLineOfCredit>(Item);
  TFinItem* own = line ? line->Ownership : nullptr;
  if (!own || !own->Pays() || own->Pays()->Empty() || !own->Entry() || !own->Entry()->DefPays) return;
  // Only the older form: the balance paid in the line's first year alone. A line saved with pays
  // in more years was made with today's chart, and reads as it was saved.
  if (own->Pays()->Count() != 1) return;
  const std::int32_t last = own->Pays()->Last()->Year(), end = YearOf(line->dtEnd());
  if (last != YearOf(line->dtStart()) || last >= end || end - last > 1000) return;
  own->ClonePay(own->Pays()->Count() - 1, end - last, 1, false, false);
  line->CalcAll(false);
}

// The children of an investment account that its projection gives a line of its own besides the
// chart's (the gains "#NRCG:3", the interest "#NRINC:3"): saved when the chart gave them none, they
// hold only that line, or nothing while the returns are withdrawn.
constexpr std::int32_t kOwnLineChildren[] = {-223202, -223203};

void TakeAccountsOverOlderChart(TFinItem& Item) {
  const TEntry* e = Item.Entry();
  if (!e) return;
  if (std::find(std::begin(kOwnLineChildren), std::end(kOwnLineChildren), e->EntryID) != std::end(kOwnLineChildren)) {
    // The chart's lines come first, and the projection's own line stays after them.
    const std::string held = Item.Accounts();
    if (!e->Accounts.empty() && (held.empty() || held[0] == '#'))
      Item.TFinItem::SetAccounts(held.empty() ? e->Accounts : e->Accounts + "," + held);
    return;
  }
  for (const TOldAccounts& o : kOldAccounts)
    if (o.EntryID == e->EntryID && Item.Accounts() == o.Accounts && e->Accounts != o.Accounts) {
      Item.TFinItem::SetAccounts(e->Accounts);
      return;
    }
}

std::string ModelFileKey(const std::string& Password, const std::string& Seed) {
  const TConfidentialKeySettings& k = ConfidentialKeySettings();
  return MakeConfidentialKey(k.Prefix, k.Suffix, Password, LowerCase(MD5HexStr(Seed)), k.Mask);
}

// The per-save seed: the current date-time as text through the unique-identifier hash.
std::string NewModelFileSeed() { return FloatToStrDot(NewUniqueID(DateTimeToStr(Now()))); }

std::uint8_t StoreTypeOf(const TEntry* e) {
  return e && e->EntryType ? e->EntryType->StoreType : 0;
}

void WriteInt64(TBufWriteFile& W, std::int64_t v) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = std::uint8_t(std::uint64_t(v) >> (8 * i));
  W.WriteData(b, 8);
}

std::int64_t ReadInt64(TBufReadFile& F) {
  std::uint8_t b[8];
  F.ReadData(b, 8);
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= std::uint64_t(b[i]) << (8 * i);
  return std::int64_t(v);
}

std::string Quoted(const std::string& fileName) { return "\"" + PathForMessage(fileName) + "\""; }

// The file's little-endian fields, each read with one load.
std::uint32_t LoadLE32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
double LoadDouble(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}

// A pay record: NomVal, year, rule, rule value, low flags, the text's length, the text, the high
// flags, the payer count and the payers (a participant ID and a share each).
constexpr std::int64_t kPayHead = 8 + 4 + 4 + 8 + 1 + 4;
constexpr std::int64_t kPayPayer = 4 + 8;
// A pay with two payers and no text, the usual record.
constexpr std::int64_t kUsualPayBytes = kPayHead + 5 + 2 * kPayPayer;

// The length of a pay record's text, its payer count and its length in all, read from the
// record's bytes at b (its head, text and payer count).
struct TPayRecordShape {
  std::int64_t Text;
  std::int32_t Payers;
  std::int64_t Length;
};
TPayRecordShape PayRecordShape(const char* b) {
  const std::int32_t textLen = std::int32_t(LoadLE32(b + 25));
  const std::int64_t text = textLen > 0 ? textLen : 0;
  const std::int32_t payers = std::int32_t(LoadLE32(b + kPayHead + text + 1));
  return {text, payers, kPayHead + text + 5 + std::int64_t(payers) * kPayPayer};
}

// The pay of a record whose bytes all lie at b, of that shape; Party gives the participant of a
// payer's ID.
template <class TPartyOf>
std::unique_ptr<TPay> MakePayOfRecord(const char* b, const TPayRecordShape& shape, std::int32_t graphType,
                                      TPartyOf&& Party) {
  const std::int64_t text = shape.Text;
  const std::int32_t payers = shape.Payers;
  const char* const tail = b + kPayHead + text;
  auto p = std::make_unique<TPay>(std::int32_t(LoadLE32(b + 8)));
  p->fNomVal = LoadDouble(b);
  p->fRuleNo = std::int32_t(LoadLE32(b + 12));
  p->fRuleVal = LoadDouble(b + 16);
  if (text > 0) {
    // As the field reader: the text ends at its first zero byte.
    const char* t = b + kPayHead;
    const void* zero = std::memchr(t, 0, std::size_t(text));
    p->fProps.assign(std::string_view(t, zero ? std::size_t(static_cast<const char*>(zero) - t) : std::size_t(text)));
  }
  p->Flags = TPayFlagSet::FromBits(std::uint16_t(std::uint8_t(b[24]) | (std::uint8_t(tail[0]) << 8)));
  p->GraphType = graphType;
  p->Reserve(payers);
  const char* r = tail + 5;
  for (std::int32_t i = 0; i < payers; ++i, r += kPayPayer) {
    const std::int32_t id = std::int32_t(LoadLE32(r));
    std::unique_ptr<TPayer> payer(new TPayer);
    payer->Party = id == -1 ? nullptr : Party(id);
    payer->Share = LoadDouble(r + 4);
    p->Add(std::move(payer));
  }
  return p;
}

// Participants remembered by ID, for the payers, which name the same few over and over; Find
// gives the participant of an ID not remembered yet.
class TPartyCache {
public:
  template <class TFind>
  TParticipant* Of(std::int32_t id, TFind&& Find) {
    TSlot& slot = fSlots[std::uint32_t(id) % fSlots.size()];
    if (!slot.Known || slot.ID != id) slot = TSlot{id, Find(id), true};
    return slot.Party;
  }
  void Clear() { fSlots.fill(TSlot{}); }

private:
  struct TSlot {
    std::int32_t ID = 0;
    TParticipant* Party = nullptr;
    bool Known = false;
  };
  std::array<TSlot, 16> fSlots{};
};

// The participants of a plan as a load found them, in the plan's order: the payers of pays made
// after the load name the participants their IDs named while it ran.
struct TLoadedParties {
  std::vector<std::pair<std::int32_t, TParticipant*>> ByID;
  TParticipant* Find(std::int32_t id) const {
    for (const auto& [i, p] : ByID)
      if (i == id) return p;
    return nullptr;
  }
};

// An item's pay records as the file holds them, checked whole by the load, made into pays when
// the item's list is first used.
class TSavedPayRecords : public TSavedPays {
public:
  // The records: held in Bytes, or shared with the room the file was read into.
  std::string Bytes;
  std::shared_ptr<const char> Shared;
  std::int32_t Count = 0;
  std::int32_t GraphType = 0;
  std::shared_ptr<const TLoadedParties> Parties;

  void Make(std::vector<std::unique_ptr<TPay>>& Pays) const override {
    Pays.reserve(Pays.size() + std::size_t(Count));
    const char* b = Shared ? Shared.get() : Bytes.data();
    TPartyCache cache;
    auto party = [&](std::int32_t id) { return cache.Of(id, [this](std::int32_t i) { return Parties->Find(i); }); };
    for (std::int32_t i = 0; i < Count; ++i) {
      // The records were read long before: the bytes some records on are fetched meanwhile (a
      // fetch ahead past the records never faults).
      __builtin_prefetch(b + 32 * kUsualPayBytes);
      const TPayRecordShape shape = PayRecordShape(b);
      Pays.push_back(MakePayOfRecord(b, shape, GraphType, party));
      b += shape.Length;
    }
  }
};

}  // namespace

std::int32_t MdFileSignature(TProduct Product) {
  switch (Product) {
    case PROD_KX: return 161;
    case PROD_RJ: return 162;
    case PROD_GQ: return 163;
    case PROD_KXUS: return 164;
    default: return 0;
  }
}

TModelFileKeySettings& ModelFileKeySettings() {
  static TModelFileKeySettings settings;
  return settings;
}

// ---------------------------------------------------------------------------------------------
// Writing

class TModelFileWriter {
public:
  TModelFileWriter(TModelData& md, TBufWriteFile& W, bool exportCopy)
      : md(md), W(W), fExport(exportCopy), fConfidential(md.isKeepConfidential) {}

  void Write() {
    const std::string seed = NewModelFileSeed();
    fEncSeed = EncryptStrPsw(seed, ModelFileKeySettings().SeedKey);
    if (fExport)
      fKey = ModelFileKey(ModelFileKeySettings().ExportPassword, seed);
    else if (fConfidential)
      fKey = ModelFileKey(md.FMainModels ? md.FMainModels->KeepConfidentialPsw : "", seed);
    // The key's check: the seed enciphered under the key, so that a reader tells a key that is
    // not the file's from an enciphered text that is damaged.
    if (!fKey.empty()) fKeyCheck = EncryptStrPsw(seed, fKey);
    // Every layout the writer uses exists from the enciphered-names version on, so a model that
    // keeps an older version is stamped with that one.
    const std::int32_t version = md.fSetVersionOnSave
                                     ? ProdConsts[md.FProduct].DBVERSION
                                     : std::max(md.FVersion, kMdVersionEncipheredNames);
    std::array<TMdFileBlock, kMdFileBlockCount> dir{};
    WriteHeader(version, dir);
    int n = 0;
    for (TMdFileBlockId id : kMdFileWriteOrder) {
      TMdFileBlock& b = dir[std::size_t(n++)];
      b.BlockType = id;
      b.StartPos = W.Position();
      WriteBlock(id);
      b.Size = W.Position() - b.StartPos;
    }
    W.SetPosition(0);
    WriteHeader(version, dir);
  }

  // The items written (they lose isDirty once the file is in place).
  std::vector<TFinItem*> Written;

private:
  void WriteHeader(std::int32_t version, const std::array<TMdFileBlock, kMdFileBlockCount>& dir) {
    W.WriteInt(MdFileSignature(md.FProduct));
    W.WriteInt(version);
    W.WriteInt(kMdFileBlockCount);
    const std::uint8_t reserved[16] = {};
    W.WriteData(reserved, sizeof reserved);
    for (const TMdFileBlock& b : dir) {
      W.WriteInt(b.BlockType);
      WriteInt64(W, b.StartPos);
      WriteInt64(W, b.Size);
    }
  }

  void WriteBlock(TMdFileBlockId id) {
    switch (id) {
      case MDB_SETTINGS:
        W.WriteDouble(md.fInflRateOld);
        W.WriteDouble(md.USRate);
        W.WriteDouble(md.Share1);
        W.WriteShortStr(md.PortCoefs);
        W.WriteStr(md.PortSubCoefs + kSeedSeparator + fEncSeed);
        W.WriteDate(md.LastRecalc);
        W.WriteDate(md.LastOpenDate);
        // Only a file whose texts are enciphered has it; a reader that does not know it stops
        // reading block 1 before it.
        if (!fKeyCheck.empty()) W.WriteStr(fKeyCheck);
        break;
      case MDB_SHARES: {
        W.WriteDouble(md.ShareByVal ? 1.0 : 0.0);
        W.WriteDouble(md.ShareVal1);
        W.WriteDouble(md.ShareVal2);
        const std::vector<std::uint8_t> reserved(kMdFileBlock9Size - 24, 0);
        W.WriteData(reserved.data(), reserved.size());
        break;
      }
      case MDB_ENTRYVALS: {
        const TEntries* ents = md.FEntries;
        const int count = ents ? ents->lEntryVals.Count() : 0;
        W.WriteInt(count);
        for (int i = 0; i < count; ++i) WriteEntryValue(*ents->lEntryVals.Get(i));
        break;
      }
      case MDB_PARTICIPANTS:
        W.WriteInt(md.Participants.Count());
        for (int i = 0; i < md.Participants.Count(); ++i) WriteParticipantRecord(*md.Participants.Get(i));
        break;
      case MDB_ITEMS:
        W.WriteInt(md.Count());
        for (int i = 0; i < md.Count(); ++i) WriteFinItemRecord(*md.Get(i), 0);
        break;
      case MDB_TODO:
        if (fExport) {
          W.WriteInt(0);
          break;
        }
        W.WriteInt(int(md.lToDo.size()));
        for (const auto& t : md.lToDo) WriteToDoRecord(ToDoOf(t.get()), 0);
        break;
      case MDB_SPECPROPS:
        md.SaveStrategy();
        md.WriteSpecPropsSettings();
        WriteLines(md.SpecProps);
        break;
      case MDB_MESSAGES:
        W.WriteNumX(std::uint32_t(md.Messages.size()));
        for (const auto& m : md.Messages) WriteModelMessage(*m);
        break;
      case MDB_LOG: {
        const std::size_t count = std::min<std::size_t>(md.Log.size(), 0xFFFF);
        W.WriteWord(std::uint16_t(count));
        for (std::size_t i = 0; i < count; ++i) WriteLogRecord(md.Log[i]);
        break;
      }
    }
  }

  void WriteEntryValue(const TEntryVal& v) {
    W.WriteByte(v.ID);
    W.WriteInt(std::int32_t(v.Values));
  }

  void WriteName(const std::string& name) {
    // Short names are padded before they are enciphered, and the padding is told apart by the
    // first "|": a name holding "|" would come back cut, so it is refused.
    if (name.find('|') != std::string::npos)
      throw EModelFileError("The name \"" + name + "\" of a confidential plan cannot hold \"|\"");
    W.WriteEncryptStr(name, fKey, true);
  }

  void WriteParticipantRecord(const TParticipant& p) {
    W.WriteInt(p.ID);
    W.WriteByte(p.fStatus);
    W.WriteByte(p.fRelStatus);
    W.WriteByte(p.TaxStatus(-1));
    if (fExport) {
      W.WriteShortStr(std::to_string(p.ID));
      W.WriteShortStr(std::to_string(p.ID));
    } else if (fConfidential) {
      WriteName(p.fFirstName);
      WriteName(p.fLastName);
    } else {
      W.WriteShortStr(p.fFirstName);
      W.WriteShortStr(p.fLastName);
    }
    W.WriteShortStr(p.Initials);
    W.WriteDate(p.fBirthday);
    W.WriteByte(std::uint8_t(p.Gender));
    W.WriteShortStr(p.TaxVals);
    W.WriteBoolean(p.Smoker);
    W.WriteDate(p.LifeExp);
    W.WriteBoolean(p.fEqvToSpouse);
    W.WriteBoolean(p.fInFirm);
    W.WriteBoolean(p.fDisabled);
    W.WriteByte(p.Province);
    W.WriteShortStr(p.PC);
    W.WriteShortStr(p.Attitudes);
    TStrArray2 props;
    p.EncodeProps(props);
    W.WriteNumX(std::uint32_t(props.size()));
    for (const auto& group : props) W.WriteStringsX(group);
  }

  void WriteLines(const TStringList& lines) {
    W.WriteInt(lines.Count());
    for (int i = 0; i < lines.Count(); ++i) {
      if (fConfidential || fExport)
        W.WriteEncryptStr(lines[i], fKey, false);
      else
        W.WriteStr(lines[i]);
    }
  }

  // A tree deeper than a reader accepts would be saved but never read back.
  static void CheckDepth(int depth, const std::string& name) {
    if (depth > kMdFileMaxDepth)
      throw EModelFileError("\"" + name + "\" lies deeper than " + std::to_string(kMdFileMaxDepth) +
                            " levels, more than a model file can hold");
  }

  void WriteFinItemRecord(TFinItem& fi, int depth) {
    CheckDepth(depth, fi.FName);
    TEntry* e = fi.Entry();
    W.WriteInt(e ? e->EntryID : 0);
    W.WriteInt(fi.ItemID());
    if (fExport)
      W.WriteShortStr(std::to_string(fi.ItemID()));
    else if (fConfidential)
      W.WriteEncryptStr(fi.FName, fKey, false);
    else
      W.WriteShortStr(fi.FName);
    W.WriteDate(fi.fdtStart);
    W.WriteDate(fi.fdtEnd);
    W.WriteDouble(fi.fValue);
    TItemStatusSet status = fi.fStatus;
    status.Exclude(isDirty);
    W.WriteByte(status.ToBits());
    Written.push_back(&fi);
    W.WriteStrX(fi.fAccounts);
    // Owners: shares without a party are dropped from the list first.
    if (fi.ItemOwners)
      for (int i = fi.ItemOwners->Count() - 1; i >= 0; --i)
        if (!fi.ItemOwners->Get(i)->Party) fi.ItemOwners->Delete(i);
    if (!fi.ItemOwners || StoreTypeOf(e) != 1 || fi.ItemOwners->Count() == 0) {
      W.WriteByte(255);
    } else {
      const int n = fi.ItemOwners->Count();
      // The count is one byte, and 255 stands for "no owners".
      if (n >= 255)
        throw EModelFileError("The item \"" + fi.FName + "\" has more owners than a model file can hold");
      W.WriteByte(std::uint8_t(n));
      for (int i = 0; i < n; ++i) {
        const TPayer* o = fi.ItemOwners->Get(i);
        W.WriteInt(o->Party->ID);
        const double s = o->Share;
        W.WriteByte(s >= 255 ? 255 : s > 0 ? std::uint8_t(s) : 0);
      }
    }
    fi.EncodeSpecProps();
    WriteLines(*fi.lSpecProps);
    if (!fi.lPays || StoreTypeOf(e) != 2) {
      W.WriteInt(-1);
    } else {
      const TPaysList& pays = *fi.lPays;
      W.WriteInt(pays.Count());
      if (pays.Count() > 0) {
        W.WriteInt(pays.Get(0)->GraphType);
        for (const TPay* p : pays) WritePayRecord(*p);
      }
    }
    std::vector<TFinItem*> stored;
    for (TFinItem* c : fi.Children)
      if (StoreTypeOf(c->Entry()) != 0 && c->ItemID() > 0) stored.push_back(c);
    W.WriteInt(int(stored.size()));
    for (TFinItem* c : stored) WriteFinItemRecord(*c, depth + 1);
  }

  void WritePayRecord(const TPay& p) {
    W.WriteDouble(p.fNomVal);
    W.WriteInt(p.iYear);
    W.WriteInt(p.fRuleNo);
    W.WriteDouble(p.fRuleVal);
    const std::uint16_t flags = p.Flags.ToBits();
    W.WriteByte(std::uint8_t(flags & 0xFF));
    W.WriteStr(p.fProps);
    W.WriteByte(std::uint8_t(flags >> 8));
    W.WriteInt(p.Count());
    for (int i = 0; i < p.Count(); ++i) {
      const TPayer* payer = p.Get(i);
      W.WriteInt(payer->Party ? payer->Party->ID : -1);
      W.WriteDouble(payer->Share);
    }
  }

  static const TToDoData& ToDoOf(const TObject* o) {
    const auto* t = dynamic_cast<const TToDoData*>(o);
    if (!t) throw EModelFileError("The to-do list of the model holds an object that is not a to-do entry");
    return *t;
  }

  void WriteToDoRecord(const TToDoData& t, int depth) {
    CheckDepth(depth, t.Name);
    if (fConfidential)
      W.WriteEncryptStr(t.Name, fKey, false);
    else
      W.WriteShortStr(t.Name);
    W.WriteInt(t.EntryID);
    if (t.EntryID != -1) W.WriteInt(t.ItemID);
    W.WriteBoolean(t.Checked);
    W.WriteDateTime(t.fFDate);
    W.WriteInt(t.Priority);
    const std::string details = std::to_string(t.PartyID) + kToDoSeparator + FloatToStrDot(t.Val) +
                                kToDoSeparator + t.AsString() + kToDoSeparator + t.OutLookEntryID;
    // The details field holds at most 255 characters; a longer text would lose its shares or its
    // calendar link, so the save is refused instead.
    if (int(details.size()) > kMaxShortStr)
      throw EModelFileError("The to-do entry \"" + t.Name +
                            "\" concerns too many persons to be stored (its details take " +
                            std::to_string(details.size()) + " of 255 characters)");
    W.WriteShortStr(details);
    W.WriteInt(int(t.Children.size()));
    for (const auto& c : t.Children) WriteToDoRecord(*c, depth + 1);
  }

  void WriteModelMessage(const TMdMsg& m) {
    // The message-class table has one kind, 0.
    if (!dynamic_cast<const TMdMsgLnkModified*>(&m))
      throw EModelFileError("The model holds a message of a kind that a model file cannot store");
    W.WriteByte(0);
    W.WriteStrX(m.Encode("|"));
  }

  void WriteLogRecord(const TMdLogRec& r) {
    W.WriteByte(std::uint8_t(r.LogType));
    W.WriteLongWord(r.Uid);
    W.WriteLongWord(r.Dts);
  }

  TModelData& md;
  TBufWriteFile& W;
  bool fExport;
  bool fConfidential;
  std::string fKey;
  std::string fEncSeed;
  std::string fKeyCheck;
};

// ---------------------------------------------------------------------------------------------
// Reading

class TModelFileReader {
public:
  TModelFileReader(TModelData& md, TBufReadFile& F, bool cleared) : md(md), F(F), fCleared(cleared) {}

  // What a load sets outside the model's lists, back to the values of a model that holds nothing:
  // the fields of blocks 1 and 9, the data version and the item IDs. Used before a load and after
  // one fails, so that a failed load leaves no value of the file, nor of the plan the model held
  // before.
  static void ClearFileFields(TModelData& md) {
    md.fInflRateOld = 0;
    md.USRate = 0;
    md.Share1 = 0;
    md.PortCoefs.clear();
    md.PortSubCoefs.clear();
    md.LastRecalc = 0;
    md.LastOpenDate = 0;
    md.ShareByVal = false;
    md.ShareVal1 = md.ShareVal2 = 0;
    md.FVersion = 0;
    md.LastItemID = 0;
  }
  // The settings group read from the settings lines and the strategy set, both taken anew from
  // the lines of a model that a failed load has emptied.
  static void ClearSettingsGroup(TModelData& md) {
    md.ReadSpecPropsSettings();
    md.LoadStrategy();
  }

  // Whether the file F, the copy that a save writes before it puts the model file in place, was
  // written to its end: a header of the product's block layout whose directory holds every block
  // the writer writes, each lying inside the file. The writer fills the directory last, so a save
  // that stopped midway leaves it zero.
  static bool CompleteCopy(TBufReadFile& F, TProduct Product) {
    const std::int64_t size = F.Size();
    const std::int32_t signature = MdFileSignature(Product);
    if (signature == 0 || size < kMdFileHeaderSize) return false;
    F.SetPosition(0);
    if (F.ReadInt() != signature) return false;
    F.ReadInt();  // the version, checked by the load
    const std::int32_t blocks = F.ReadInt();
    if (blocks < 1 || blocks > (size - kMdFileHeaderSize) / kMdFileBlockEntrySize) return false;
    const std::int64_t first = kMdFileHeaderSize + std::int64_t(blocks) * kMdFileBlockEntrySize;
    std::uint32_t present = 0;
    F.SetPosition(kMdFileHeaderSize);
    for (std::int32_t i = 0; i < blocks; ++i) {
      const std::int32_t id = F.ReadInt();
      const std::int64_t start = ReadInt64(F);
      const std::int64_t length = ReadInt64(F);
      if (id == 0) continue;
      if (start < first || length < 0 || start > size || length > size - start) return false;
      if (id > 0 && id < 32) present |= 1u << id;
    }
    for (TMdFileBlockId id : kMdFileWriteOrder)
      if (!(present & (1u << id))) return false;
    return true;
  }

  void Read() {
    ReadHeader();
    md.LastRecalc = 0;
    if (fBlockLayout)
      ReadBlocks();
    else
      ReadOldLayout();
    md.LoadResidences();
    md.fPartnershipsCount = -1;
  }

private:
  [[noreturn]] void Damaged(const std::string& what) const {
    throw EModelFileError("The model file " + Quoted(F.FileName()) + " is damaged: " + what +
                          " (at offset " + std::to_string(F.Position()) + ")");
  }

  // A count read from the file, refused when its records cannot fit the bytes left of the part.
  void CheckCount(std::int64_t count, std::int64_t minSize, const char* what) const {
    if (count < 0 || count > (fLimit - F.Position()) / minSize)
      Damaged(std::string("the count of ") + what + " (" + std::to_string(count) +
              ") exceeds the bytes left");
  }

  void ReadHeader() {
    const std::int32_t signature = MdFileSignature(md.FProduct);
    F.SetPosition(0);
    const std::int32_t first = F.ReadInt();
    fBlockLayout = signature != 0 && first == signature;
    if (!fBlockLayout)
      for (TProduct p : {PROD_KX, PROD_RJ, PROD_GQ, PROD_KXUS})
        if (first == MdFileSignature(p))
          throw EModelFileError("The file " + Quoted(F.FileName()) + " is a model file of " +
                                ProdConsts[p].NAME + ", not of " + ProdConsts[md.FProduct].NAME);
    if (fBlockLayout) {
      F.SetPosition(0);
      F.ReadInt();
      fVersion = F.ReadInt();
      const std::int32_t blocks = F.ReadInt();
      std::uint8_t reserved[16];
      F.ReadData(reserved, sizeof reserved);
      fLimit = F.Size();
      CheckCount(blocks, kMdFileBlockEntrySize, "directory entries");
      for (std::int32_t i = 0; i < blocks; ++i) {
        TMdFileBlock b;
        b.BlockType = F.ReadInt();
        b.StartPos = ReadInt64(F);
        b.Size = ReadInt64(F);
        fDir.push_back(b);
      }
    } else {
      fVersion = first;
    }
    const std::int32_t newest = std::max(ProdConsts[md.FProduct].DBVERSION, std::int32_t(DataVersionDate));
    if (fVersion <= 0 || fVersion > newest)
      throw EModelFileError("The model file " + Quoted(F.FileName()) + " has the data version " +
                            std::to_string(fVersion) + ", which this program cannot read");
    md.FVersion = fVersion;
    fKeyNeeded = fCleared || (md.isKeepConfidential && fVersion >= kMdVersionEncipheredNames);
    fNamesEnciphered = !fCleared && md.isKeepConfidential && fVersion >= kMdVersionEncipheredNames;
    fLimit = F.Size();
  }

  // Moves to the block and bounds the reads of its records; false when the block is absent.
  bool SeekBlock(TMdFileBlockId id) {
    for (const TMdFileBlock& b : fDir) {
      if (b.BlockType != id) continue;
      if (b.StartPos < 0) return false;
      if (b.StartPos > F.Size() || b.Size < 0 || b.Size > F.Size() - b.StartPos) {
        fLimit = F.Size();
        Damaged("block " + std::to_string(id) + " lies outside the file (start " +
                std::to_string(b.StartPos) + ", size " + std::to_string(b.Size) + ")");
      }
      F.SetPosition(b.StartPos);
      fLimit = b.StartPos + b.Size;
      return true;
    }
    return false;
  }

  void EndBlock(TMdFileBlockId id) {
    if (F.Position() > fLimit) Damaged("block " + std::to_string(id) + " runs past its end");
    fLimit = F.Size();
  }

  bool AtEnd() const { return F.Position() >= F.Size(); }

  void ReadBlocks() {
    if (SeekBlock(MDB_SETTINGS)) {
      ReadSettingsBlock(true);
      EndBlock(MDB_SETTINGS);
    }
    if (SeekBlock(MDB_ENTRYVALS)) {
      ReadEntryValues();
      EndBlock(MDB_ENTRYVALS);
    }
    BuildKey();
    if (SeekBlock(MDB_PARTICIPANTS)) {
      ReadParticipants();
      EndBlock(MDB_PARTICIPANTS);
    }
    if (SeekBlock(MDB_ITEMS)) {
      ReadItems();
      EndBlock(MDB_ITEMS);
    }
    if (SeekBlock(MDB_TODO) && !AtEnd()) {
      ReadToDoList();
      EndBlock(MDB_TODO);
    }
    if (SeekBlock(MDB_SPECPROPS) && !AtEnd()) {
      ReadSpecPropsLines();
      EndBlock(MDB_SPECPROPS);
    }
    md.ReadSpecPropsSettings();
    md.LoadStrategy();
    if (SeekBlock(MDB_MESSAGES) && !AtEnd()) {
      ReadMessages();
      EndBlock(MDB_MESSAGES);
    }
    if (SeekBlock(MDB_LOG)) {
      ReadLogBlock();
      EndBlock(MDB_LOG);
    }
    md.Balance->SetDataLastEdit(0);
    if (SeekBlock(MDB_SHARES)) {
      const double byVal = F.ReadDouble();
      md.ShareByVal = byVal == 1.0;
      md.ShareVal1 = F.ReadDouble();
      md.ShareVal2 = F.ReadDouble();
      EndBlock(MDB_SHARES);
    }
  }

  void ReadOldLayout() {
    ReadSettingsBlock(false);
    ReadEntryValues();
    BuildKey();
    ReadParticipants();
    ReadItems();
    if (!AtEnd()) md.LastRecalc = F.ReadDate();
    if (!AtEnd()) ReadToDoList();
    if (!AtEnd()) ReadSpecPropsLines();
    md.ReadSpecPropsSettings();
    md.LoadStrategy();
    if (!AtEnd()) ReadMessages();
    ReadOldLog();
    md.Balance->SetDataLastEdit(0);
  }

  void ReadSettingsBlock(bool withDates) {
    md.fInflRateOld = F.ReadDouble();
    md.USRate = F.ReadDouble();
    md.Share1 = F.ReadDouble();
    md.PortCoefs = F.ReadShortStr();
    const std::string s = F.ReadStr();
    const std::size_t at = s.find(kSeedSeparator);
    md.PortSubCoefs = s.substr(0, at);
    fEncSeed = at == std::string::npos ? std::string() : s.substr(at + 1);
    if (withDates) {
      md.LastRecalc = F.ReadDate();
      md.LastOpenDate = fLimit > F.Position() ? F.ReadDate() : 0;
      // The key's check, in the files written since it was added.
      if (fKeyNeeded && fLimit > F.Position()) fKeyCheck = F.ReadStr();
    }
  }

  void ReadEntryValues() {
    const std::int32_t count = F.ReadInt();
    CheckCount(count, kMinEntryValue, "entry values");
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t id = F.ReadByte();
      const std::int32_t values = F.ReadInt();
      if (!md.FEntries) continue;
      for (int k = 0; k < md.FEntries->lEntryVals.Count(); ++k) {
        TEntryVal* v = md.FEntries->lEntryVals.Get(k);
        if (v->ID == id) {
          v->Values = std::uint32_t(values);
          break;
        }
      }
    }
  }

  void BuildKey() {
    if (!fKeyNeeded) return;
    // The seed is enciphered with the program's own key, never with the password: a seed that does
    // not decipher is damage.
    std::string seed;
    try {
      seed = DecryptStrPsw(fEncSeed, ModelFileKeySettings().SeedKey);
    } catch (const EInvalidData&) {
      Damaged("the key seed of its enciphered texts does not decipher");
    }
    const std::string password = fCleared ? ModelFileKeySettings().ExportPassword
                                 : md.FMainModels ? md.FMainModels->KeepConfidentialPsw
                                                  : std::string();
    fKey = ModelFileKey(password, seed);
    // The check proves the key the file's; when it does not decipher, either the key is another
    // or the check is damaged, and the first enciphered text tells which.
    if (!fKeyCheck.empty()) {
      try {
        fKeyProven = DecryptStrPsw(fKeyCheck, fKey) == seed;
      } catch (const EInvalidData&) {
        fKeyProven = false;
      }
    }
  }

  std::string ReadLine() { return fKeyNeeded ? ReadEnciphered(false) : F.ReadStr(); }

  // An enciphered text of the file (with ShortStr only the part before the first "|"). A text that
  // does not decipher under a key the file's check proves is damage. Without that proof (a file
  // written before the check, or a check that does not decipher either), a first enciphered text
  // that has the form of one but does not decipher says that the password is not the one the file
  // was written with; any later text that does not decipher is damage.
  std::string ReadEnciphered(bool ShortStr) {
    const std::int64_t at = F.Position();
    const std::string text = F.ReadStr();
    std::string plain;
    try {
      plain = DecryptStrPsw(text, fKey);
    } catch (const EInvalidData&) {
      std::string bytes;
      if (fDeciphered == 0 && !fKeyProven && Base64Decode(text, bytes) && bytes.size() >= kCipherOverhead)
        throw EModelFilePassword("The model file " + Quoted(F.FileName()) +
                                 " does not open with the plan's confidential password: its enciphered "
                                 "texts were written with another password");
      F.SetPosition(at);
      Damaged("an enciphered text does not decipher");
    }
    ++fDeciphered;
    if (ShortStr) plain.resize(std::min(plain.size(), plain.find('|')));
    return plain;
  }

  // A Str field seen straight in the loaded bytes at at, at moved past it; Val is valid until
  // the next read or Peek. False, with nothing read, for a field that does not lie whole within
  // the content: the field reader then reports it.
  bool TakePlainStr(std::string_view& Val, std::int64_t& at) {
    // Most fields are in memory already and are seen there at once.
    std::string_view v = F.Held(at);
    if (v.size() < 4) v = F.Peek(at, 4);
    if (v.size() < 4) return false;
    const std::int32_t n = std::int32_t(LoadLE32(v.data()));
    if (n <= 0) {
      Val = {};
    } else {
      if (std::size_t(n) > v.size() - 4) {
        if (n > F.Size() - at - 4) return false;
        v = F.Peek(at, 4 + std::int64_t(n));
      }
      // As the field reader: the text ends at its first zero byte.
      const char* t = v.data() + 4;
      const void* zero = std::memchr(t, 0, std::size_t(n));
      Val = std::string_view(t, zero ? std::size_t(static_cast<const char*>(zero) - t) : std::size_t(n));
    }
    at += 4 + (n > 0 ? n : 0);
    return true;
  }

  void ReadParticipants() {
    const std::int32_t count = F.ReadInt();
    CheckCount(count, kMinParticipant, "participants");
    for (std::int32_t i = 0; i < count; ++i) ReadParticipantRecord();
  }

  TParticipant* ReadParticipantRecord() {
    const std::int32_t id = F.ReadInt();
    const std::uint8_t status = F.ReadByte();
    const std::uint8_t relStatus = F.ReadByte();
    const std::uint8_t taxStatus = F.ReadByte();
    std::unique_ptr<TParticipant> p;
    if (status == 40 || (status == 60 && md.FProduct == PROD_GQ))
      p = std::make_unique<TCorpParticipant>();
    else if (relStatus == 150)
      p = std::make_unique<TCorporation>();
    else if (relStatus == 160 || relStatus == 161)
      p = std::make_unique<TJointVenture>();
    else if (relStatus == 170)
      p = std::make_unique<TTrust>();
    else
      p = std::make_unique<TParticipant>();
    p->ID = id;
    p->SetStatus(status);
    p->SetRelStatus(relStatus);
    p->SetTaxStatus(taxStatus);
    p->SetFirstName(fNamesEnciphered ? ReadEnciphered(true) : F.ReadShortStr());
    p->SetLastName(fNamesEnciphered ? ReadEnciphered(true) : F.ReadShortStr());
    p->Initials = F.ReadShortStr();
    p->SetBirthday(F.ReadDate());
    const std::uint8_t gender = F.ReadByte();
    if (gender > UNISEX) Damaged("a participant's gender is " + std::to_string(gender));
    p->Gender = TGender(gender);
    p->TaxVals = F.ReadShortStr();
    p->Smoker = F.ReadBoolean();
    p->LifeExp = F.ReadDate();
    p->fEqvToSpouse = F.ReadBoolean();
    p->SetInFirm(F.ReadBoolean());
    p->SetDisabled(F.ReadBoolean());
    p->Province = F.ReadByte();
    p->PC = F.ReadShortStr();
    p->Attitudes = F.ReadShortStr();
    p->KeepConfidential = md.isKeepConfidential;
    if (fVersion >= kMdVersionParticipantProps) {
      const std::uint32_t groups = F.ReadNumX();
      CheckCount(groups, 1, "property groups");
      TStrArray2 props;
      for (std::uint32_t g = 0; g < groups; ++g) props.push_back(F.ReadStringsX());
      p->DecodeProps(props);
    } else {
      p->LifeVals = F.ReadShortStr();
    }
    TParticipant* raw = p.get();
    md.Participants.Add(std::move(p));
    md.SetDefParticipantColor(raw);
    return raw;
  }

  void ReadItems() {
    md.LastItemID = 0;
    const std::int32_t count = F.ReadInt();
    CheckCount(count, kMinItem, "items");
    for (std::int32_t i = 0; i < count; ++i)
      if (std::unique_ptr<TFinItem> item = ReadFinItemRecord(nullptr, 0)) md.Add(std::move(item));
    // Once every record is read, so that a header's new item ID is no record's.
    std::vector<TFinItem*> read;
    for (int i = 0; i < md.Count(); ++i) read.push_back(md.Get(i));
    for (TFinItem* item : read) PutUnderHeaderOfNewerChart(md, item);
    for (int i = 0; i < md.Count(); ++i) FillLineOfCreditYearsOfNewerChart(md.Get(i));
    // Once every item is read (the new children take item numbers after the file's last).
    if (md.FEntries) AddPlansMissingChildren(md);
  }

  // Reads one item record with its children. A top-level item is handed back; a child is given
  // to its parent (nil comes back). An item of an entry the chart does not know is read through
  // and freed with its children.
  std::unique_ptr<TFinItem> ReadFinItemRecord(TFinItem* parent, int depth) {
    if (depth > kMdFileMaxDepth) Damaged("items nest deeper than " + std::to_string(kMdFileMaxDepth));
    const std::int32_t entryID = F.ReadInt();
    const std::int32_t itemID = F.ReadInt();
    TEntry* e = md.FEntries ? md.FEntries->GetEntryByID(entryID) : nullptr;
    if (!e && md.FEntries && parent && entryID != INT32_MIN) {
      TEntry* n = md.FEntries->GetEntryByID(-entryID);
      if (n && n->Parent && parent->Entry() == n->Parent) e = n;
    }
    if (md.FEntries) e = EntryOfOlderChart(*md.FEntries, entryID, e, parent);
    std::unique_ptr<TFinItem> item =
        e ? ItemClassForEntry(e)->Create(e, itemID, &md) : TFinItem::ClassInfo()->Create(nullptr, itemID, &md);
    const std::int64_t absID = std::llabs(std::int64_t(itemID));
    if (absID > md.LastItemID) md.LastItemID = std::int32_t(std::min<std::int64_t>(absID, INT32_MAX));
    item->FName = fNamesEnciphered ? ReadEnciphered(false) : F.ReadShortStr();
    item->SetdtStart(F.ReadDate());
    item->SetdtEnd(F.ReadDate());
    item->SetValue(F.ReadDouble());
    item->fStatus = TItemStatusSet::FromBits(F.ReadByte());
    item->SetAccounts(F.ReadStrX());
    TakeAccountsOverOlderChart(*item);
    const std::uint8_t owners = F.ReadByte();
    if (owners != 255) {
      CheckCount(owners, kMinOwner, "owners");
      item->ItemOwners = std::make_unique<TItemOwners>();
      for (int i = 0; i < owners; ++i) {
        auto o = item->ItemOwners->NewPayer();
        o->Party = md.GetParticipantByID(F.ReadInt());
        o->Share = F.ReadByte();
        item->ItemOwners->Add(std::move(o));
      }
    }
    item->lSpecProps->Clear();
    if (fBlockLayout)
      ReadItemSettings(*item->lSpecProps);
    else
      ReadLegacyItemSettings(*item->lSpecProps);
    const std::int32_t pays = F.ReadInt();
    if (pays > 0) {
      CheckCount(pays, kMinPay, "pays");
      const std::int32_t graphType = F.ReadInt();
      if (!KeepPays(*item, pays, graphType)) {
        if (item->Pays()) item->Pays()->Reserve(item->Pays()->Count() + pays);
        ReadPays(*item, pays, graphType);
      }
    }
    item->DecodeSpecProps();
    const std::int32_t children = F.ReadInt();
    CheckCount(children, kMinItem, "child items");
    for (std::int32_t i = 0; i < children; ++i) ReadFinItemRecord(item.get(), depth + 1);
    if (!e) return nullptr;  // freed here, with the children read into it
    TFinItem* raw = item.get();
    if (parent) {
      parent->AdoptChild(std::move(item));
      raw->AfterLoaded();
      return nullptr;
    }
    raw->AfterLoaded();
    return item;
  }

  // A key that equal lines share and most different lines do not: the length and the first
  // and last eight bytes (settings lines differ mostly in their names or their values). Taken
  // from the loaded bytes rather than from a string just written, whose last bytes the
  // processor would have to wait for.
  static std::uint64_t LineKey(std::string_view line) {
    const std::size_t n = line.size();
    std::uint64_t head = 0, tail = 0;
    if (n >= 8) {
      std::memcpy(&head, line.data(), 8);
      std::memcpy(&tail, line.data() + n - 8, 8);
    } else if (n > 0) {
      std::memcpy(&head, line.data(), n);
    }
    return (head * 0x9E3779B97F4A7C15ull) ^ (tail + n) * 0xC2B2AE3D27D4EB4Full;
  }

  // The item's settings lines replace those of lines; a line repeated in the file is kept once.
  void ReadItemSettings(TStringList& lines) {
    lines.Clear();
    const std::int32_t count = F.ReadInt();
    CheckCount(count, 4, "settings lines");
    // Items hold a few dozen lines: a scan of the keys of the lines kept so far finds a
    // repeated line sooner than a hash set is built; the strings are compared only when two
    // keys agree.
    constexpr std::int32_t kScanLimit = 64;
    std::array<std::uint64_t, kScanLimit> keys;
    std::unordered_set<std::string> seen;
    // Room for the usual few dozen lines at once; a larger count is only trusted as far as the
    // lines are really there.
    lines.Reserve(std::min(count, kScanLimit));
    // The cursor is kept here while the lines are seen straight in the loaded bytes, and handed
    // to the field reader for a line that is not.
    std::int64_t at = F.Position();
    std::string read;
    for (std::int32_t i = 0; i < count; ++i) {
      std::string_view line;
      if (fKeyNeeded || !TakePlainStr(line, at)) {
        F.SetPosition(at);
        read = ReadLine();
        line = read;
        at = F.Position();
      }
      bool repeated = false;
      if (count <= kScanLimit) {
        const std::uint64_t key = LineKey(line);
        const int kept = lines.Count();
        for (int k = 0; k < kept && !repeated; ++k) repeated = keys[std::size_t(k)] == key && lines[k] == line;
        if (!repeated) keys[std::size_t(kept)] = key;
      } else {
        repeated = !seen.emplace(line).second;
      }
      if (!repeated) lines.Add(std::string(line));
    }
    F.SetPosition(at);
  }

  // The settings of an item in the old layout: a declared line count, then ShortStr lines for as
  // long as the next four bytes, read as an Int, are 1,000 or more. Long values were split over
  // lines named base, #1 and a number; they are joined again.
  void ReadLegacyItemSettings(TStringList& lines) {
    const int declared = F.ReadByte();
    int counted = 0;
    bool invalid = false;
    std::unordered_set<std::string> seen;
    while (!AtEnd() && F.Remaining() >= 4) {
      const std::int64_t at = F.Position();
      const std::int32_t next = F.ReadInt();
      F.SetPosition(at);
      if (next < kMdOldSettingsEnd) break;
      std::string line = F.ReadShortStr();
      if (++counted > kMdOldSettingsMaxLines) {
        invalid = true;
        break;
      }
      if (seen.insert(line).second) lines.Add(line);
    }
    if (invalid || counted != declared) throw Exception("Error in file structure " + F.FileName());
    const std::string mark(1, kSplitMark);
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string name = lines.Names(i);
      if (name.size() <= 2 || name.compare(name.size() - 2, 2, mark + "1") != 0) continue;
      const std::string base = name.substr(0, name.size() - 2);
      std::string value = lines.ValueFromIndex(i);
      for (int k = 2;; ++k) {
        const int j = lines.IndexOfName(base + mark + std::to_string(k));
        if (j < 0) break;
        value += lines.ValueFromIndex(j);
      }
      lines.SetString(i, base + "=" + value);
    }
    for (int i = lines.Count() - 1; i >= 0; --i)
      if (lines.Names(i).find(kSplitMark) != std::string::npos) lines.Delete(i);
    std::unordered_set<std::string> names;
    for (int i = 0; i < lines.Count();) {
      if (names.insert(UpperCase(lines.Names(i))).second)
        ++i;
      else
        lines.Delete(i);
    }
  }

  // The item's pay records kept as they are, for its list to make the pays when it is first
  // used, when each of them is one DecodePayRecord takes: false, with the cursor where it was,
  // when one is not (ReadPays then reads them and reports a damaged record where it is), and for
  // an item that makes something of each new pay or has no list of pays.
  bool KeepPays(TFinItem& item, std::int32_t count, std::int32_t graphType) {
    if (!item.Pays() || item.fOnNewPayHandler) return false;
    const std::int64_t start = F.Position();
    auto saved = std::make_unique<TSavedPayRecords>();
    std::string& bytes = saved->Bytes;
    // The records from from to at are in memory; before the window moves on they are copied out.
    // The records of an item that all lie in one window are not copied but shared with it.
    std::int64_t at = start, from = start;
    auto view = [&](std::int64_t n) {
      if (!F.Holds(at, n)) {
        if (at > from) bytes.append(F.Peek(from, at - from));
        from = at;
      }
      return F.Peek(at, n);
    };
    std::int32_t i = 0;
    while (i < count) {
      // The usual records (two payers, no text) that lie whole in memory, walked through without
      // a call; such a record is told by its fields, so that finding the next one waits on no
      // load, and it passes the checks of PayRecordLength when it ends within the block.
      const std::string_view held = F.Held(at);
      const char* const base = held.data();
      const char* b = base;
      const std::int64_t room = std::min<std::int64_t>(std::int64_t(held.size()), fLimit - at);
      const char* const end = base + std::max<std::int64_t>(room, 0);
      while (i < count && end - b >= kUsualPayBytes && LoadLE32(b + 25) == 0 && LoadLE32(b + kPayHead + 1) == 2) {
        b += kUsualPayBytes;
        ++i;
      }
      at += b - base;
      if (i == count) break;
      // Any other record, taken on its own.
      std::string_view record;
      const std::int64_t length = PayRecordLength(at, view, record);
      if (length < 0) break;
      at += length;
      ++i;
    }
    if (i == count) {
      if (bytes.empty()) saved->Shared = F.ShareHeld(from, at - from);
      if (!saved->Shared) bytes.append(F.Peek(from, at - from));
      saved->Count = count;
      saved->GraphType = graphType;
      saved->Parties = LoadedParties();
      item.KeepSavedPays(std::move(saved));
      F.SetPosition(at);
      return true;
    }
    F.SetPosition(start);
    return false;
  }

  // The participants as they stand, taken again when their count has changed.
  std::shared_ptr<const TLoadedParties> LoadedParties() {
    if (!fLoadedParties || fLoadedPartiesCount != md.Participants.Count()) {
      auto t = std::make_shared<TLoadedParties>();
      for (int i = 0; i < md.Participants.Count(); ++i)
        if (TParticipant* p = md.Participants.Get(i)) t->ByID.emplace_back(p->ID, p);
      fLoadedParties = std::move(t);
      fLoadedPartiesCount = md.Participants.Count();
    }
    return fLoadedParties;
  }

  // The pays of an item. The cursor is kept here while the records are decoded straight from
  // the loaded bytes, and handed to the field reader for a record that is not.
  void ReadPays(TFinItem& item, std::int32_t count, std::int32_t graphType) {
    SyncPartyCache();
    std::int64_t at = F.Position();
    for (std::int32_t i = 0; i < count; ++i) {
      std::unique_ptr<TPay> p = DecodePayRecord(graphType, at);
      if (!p) {
        F.SetPosition(at);
        p = ReadPayRecord(graphType);
        at = F.Position();
      }
      item.AddPay(std::move(p));
    }
    F.SetPosition(at);
  }

  // The length of the pay record at at when it is one DecodePayRecord takes (it lies whole
  // within the content and its payer count fits the part), -1 when not; Record then holds its
  // bytes. Peek(n) gives the first n bytes from at.
  template <class TPeek>
  std::int64_t PayRecordLength(std::int64_t at, TPeek&& Peek, std::string_view& Record) const {
    const std::int64_t left = F.Size() - at;
    if (left < kPayHead) return -1;
    // Most records are a few dozen bytes: the bytes of a usual one are taken at once, and more
    // only for a longer record.
    constexpr std::int64_t kUsual = 128;
    Record = Peek(std::min(left, kUsual));
    const std::int32_t textLen = std::int32_t(LoadLE32(Record.data() + 25));
    const std::int64_t text = textLen > 0 ? textLen : 0;
    if (left - kPayHead < text + 5) return -1;  // the text, the high flags and the payer count
    if (std::int64_t(Record.size()) < kPayHead + text + 5) Record = Peek(kPayHead + text + 5);
    const std::int32_t payers = std::int32_t(LoadLE32(Record.data() + kPayHead + text + 1));
    const std::int64_t payersAt = at + kPayHead + text + 5;
    if (payers < 0 || payers > (fLimit - payersAt) / kMinPayer || payers * kPayPayer > F.Size() - payersAt)
      return -1;
    const std::int64_t length = kPayHead + text + 5 + payers * kPayPayer;
    if (std::int64_t(Record.size()) < length) Record = Peek(length);
    return length;
  }

  // A pay record decoded straight from the loaded bytes at start, for the hundreds of thousands
  // of pays of a large plan; start is moved past it. Only a record PayRecordLength takes is
  // decoded here; for any other nil comes back, start unchanged, and ReadPayRecord reads it field
  // by field and reports the damage where it is.
  std::unique_ptr<TPay> DecodePayRecord(std::int32_t graphType, std::int64_t& start) {
    std::string_view record;
    const std::int64_t length =
        PayRecordLength(start, [&](std::int64_t n) { return F.Peek(start, n); }, record);
    if (length < 0) return nullptr;
    std::unique_ptr<TPay> p = MakePayOfRecord(record.data(), PayRecordShape(record.data()), graphType,
                                              [this](std::int32_t id) { return ParticipantByID(id); });
    start += length;
    return p;
  }

  // Forgets the participants remembered for the payers when the model's participants have
  // changed since; called before an item's pays are read.
  void SyncPartyCache() {
    if (fPartyCacheCount != md.Participants.Count()) {
      fPartyCache.Clear();
      fPartyCacheCount = md.Participants.Count();
    }
  }

  // The participant of the ID, remembered for the items' payers, which name the same few
  // participants over and over. The participants are all read before the first item.
  TParticipant* ParticipantByID(std::int32_t id) {
    return fPartyCache.Of(id, [this](std::int32_t i) { return md.GetParticipantByID(i); });
  }


  std::unique_ptr<TPay> ReadPayRecord(std::int32_t graphType) {
    const double nomVal = F.ReadDouble();
    auto p = std::make_unique<TPay>(F.ReadInt());
    p->SetNomVal(nomVal);
    p->SetRuleNo(F.ReadInt());
    p->SetRuleVal(F.ReadDouble());
    const std::uint8_t lo = F.ReadByte();
    p->SetProps(F.ReadStr());
    const std::uint8_t hi = F.ReadByte();
    p->Flags = TPayFlagSet::FromBits(std::uint16_t(lo | (hi << 8)));
    p->GraphType = graphType;
    const std::int32_t payers = F.ReadInt();
    CheckCount(payers, kMinPayer, "payers");
    p->Reserve(payers);
    for (std::int32_t i = 0; i < payers; ++i) {
      const std::int32_t id = F.ReadInt();
      auto payer = std::make_unique<TPayer>();
      payer->Party = id == -1 ? nullptr : md.GetParticipantByID(id);
      payer->Share = F.ReadDouble();
      p->Add(std::move(payer));
    }
    return p;
  }

  void ReadToDoList() {
    const std::int32_t count = F.ReadInt();
    CheckCount(count, kMinToDo, "to-do entries");
    for (std::int32_t i = 0; i < count; ++i) md.lToDo.push_back(ReadToDoRecord(nullptr, 0));
  }

  // Reads one to-do entry with its sub-tasks; a sub-task is appended to its parent's Children and
  // nil comes back.
  std::unique_ptr<TToDoData> ReadToDoRecord(TToDoData* parent, int depth) {
    if (depth > kMdFileMaxDepth)
      Damaged("to-do entries nest deeper than " + std::to_string(kMdFileMaxDepth));
    auto t = std::make_unique<TToDoData>();
    t->Name = fNamesEnciphered ? ReadEnciphered(false) : F.ReadShortStr();
    t->EntryID = F.ReadInt();
    if (t->EntryID != -1) t->ItemID = F.ReadInt();
    t->Checked = F.ReadBoolean();
    t->fFDate = F.ReadDateTime();
    t->Priority = F.ReadInt();
    std::string details = F.ReadShortStr();
    std::size_t at = details.find(kToDoSeparator);
    if (at != std::string::npos) {
      t->PartyID = std::int32_t(StrToIntDef(details.substr(0, at), 0));
      details.erase(0, at + 1);
      at = details.find(kToDoSeparator);
      if (at != std::string::npos) {
        t->Val = StrToFloatDefDot(details.substr(0, at), 0);
        details.erase(0, at + 1);
      }
    }
    at = details.find(kToDoSeparator);
    t->SetAsString(details.substr(0, at), md.Participants);
    t->OutLookEntryID = at == std::string::npos ? std::string() : details.substr(at + 1);
    const std::int32_t children = F.ReadInt();
    CheckCount(children, kMinToDo, "to-do sub-entries");
    for (std::int32_t i = 0; i < children; ++i) ReadToDoRecord(t.get(), depth + 1);
    if (!parent) return t;
    t->Parent = parent;
    parent->Children.push_back(std::move(t));
    return nullptr;
  }

  void ReadSpecPropsLines() {
    const std::int32_t count = F.ReadInt();
    CheckCount(count, 4, "settings lines of the model");
    for (std::int32_t i = 0; i < count; ++i) md.SpecProps.Add(ReadLine());
  }

  void ReadMessages() {
    const std::uint32_t count = F.ReadNumX();
    CheckCount(count, kMinMessage, "messages");
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t kind = F.ReadByte();
      const std::string text = F.ReadStrX();
      if (kind != 0) Damaged("a message is of the unknown kind " + std::to_string(kind));
      auto m = std::make_unique<TMdMsgLnkModified>();
      m->Decode(text);
      md.Messages.push_back(std::move(m));
    }
  }

  // Reads one log record; false for a record of type 100 or more, which ends the log.
  bool ReadLogRecord(TMdLogRec& r) {
    const std::uint8_t type = F.ReadByte();
    r.LogType = TMdLogType(type);
    r.Uid = F.ReadLongWord();
    r.Dts = F.ReadLongWord();
    return type < kMdLogTypeEnd;
  }

  void ReadLogBlock() {
    const std::uint16_t count = F.ReadWord();
    CheckCount(count, kLogRecordSize, "log records");
    md.Log.clear();
    md.Log.reserve(count);
    for (int i = 0; i < count; ++i) {
      TMdLogRec r;
      if (!ReadLogRecord(r)) break;
      md.Log.push_back(r);
    }
  }

  // The log of the old layout: a count of at most 1,000 and the records, then a second such list
  // that is read and dropped. A log that does not read is reset.
  void ReadOldLog() {
    bool valid = !AtEnd();
    try {
      for (int list = 0; valid && list < 2 && !(list == 1 && AtEnd()); ++list) {
        const std::uint16_t count = F.ReadWord();
        if (count > kMdOldLogMax) {
          valid = false;
          break;
        }
        CheckCount(count, kLogRecordSize, "log records");
        for (int i = 0; i < count && valid; ++i) {
          TMdLogRec r;
          if (!ReadLogRecord(r))
            valid = false;
          else if (list == 0)
            md.Log.push_back(r);
        }
      }
    } catch (const Exception&) {
      valid = false;
    }
    if (valid) return;
    md.Log.clear();
    if (md.FPModelInfo) md.FPModelInfo->Data.fill(0);
    md.InitLog();
  }

  TModelData& md;
  TBufReadFile& F;
  bool fCleared;
  bool fBlockLayout = false;
  std::int32_t fVersion = 0;
  std::vector<TMdFileBlock> fDir;
  std::int64_t fLimit = 0;  // end of the part being read
  bool fKeyNeeded = false;
  bool fNamesEnciphered = false;
  std::string fEncSeed;
  std::string fKey;
  std::string fKeyCheck;    // the key's check of block 1; empty in files written before it
  bool fKeyProven = false;  // the check deciphers to the seed under the key
  int fDeciphered = 0;  // enciphered texts read so far
  TPartyCache fPartyCache;
  int fPartyCacheCount = -1;
  std::shared_ptr<const TLoadedParties> fLoadedParties;
  int fLoadedPartiesCount = -1;
};

// ---------------------------------------------------------------------------------------------
// The model's operations

void TModelData::Load(bool ClearedPersonalData) {
  fPrincipalParty1 = nullptr;
  fPrincipalParty2 = nullptr;
  ReadModelFile(FFileName, ClearedPersonalData);
  // The default names follow the running language.
  SetLanguage();
}

void TModelData::ReadModelFile(const std::string& FileName, bool ClearedPersonalData) {
  // Empties the model when the file cannot be read at all.
  auto clearAll = [this] {
    Clear();
    ClearParticipants();
    RealParticipantsS.reset();
    TModelFileReader::ClearFileFields(*this);
    try {
      TModelFileReader::ClearSettingsGroup(*this);
    } catch (...) {
    }
  };
  // The remains of an interrupted save: the "~" copy stands in for a missing file, but only when
  // the save wrote it to its end. A copy the save left half-written is not the plan: both files
  // stay as they are, and the model is kept from being saved over them.
  if (!FileExists(FileName)) {
    const std::string tilde = ExtractFilePath(FileName) + "~" + ExtractFileName(FileName);
    if (FileExists(tilde)) {
      bool complete = false;
      try {
        TBufReadFile copy(tilde);
        complete = TModelFileReader::CompleteCopy(copy, FProduct);
      } catch (...) {
        clearAll();
        if (FileName == FFileName) fLoadFailed = true;
        throw;
      }
      if (!complete) {
        clearAll();
        if (FileName == FFileName) fLoadFailed = true;
        throw EModelFileError("The model file " + Quoted(FileName) +
                              " is damaged: it is missing, and the copy " + Quoted(tilde) +
                              " that an interrupted save left is incomplete; both are left as they are");
      }
      if (!RenameFile(tilde, FileName)) {
        const int error = errno;
        clearAll();
        if (FileName == FFileName) fLoadFailed = true;
        throw EInOutError("Cannot put the copy " + Quoted(tilde) + " in place of the missing model file " +
                              Quoted(FileName) + ": " + std::strerror(error),
                          error);
      }
    }
  }
  std::unique_ptr<TBufReadFile> f;
  try {
    f = std::make_unique<TBufReadFile>(FileName, true, TBufReadFile::TReadMode::Window);
  } catch (...) {
    clearAll();
    // A file that is there but cannot be read is kept from being overwritten.
    if (FileName == FFileName && FileExists(FileName)) fLoadFailed = true;
    throw;
  }
  try {
    ReadModelData(*f, ClearedPersonalData);
  } catch (...) {
    if (FileName == FFileName) fLoadFailed = true;
    throw;
  }
  if (FileName == FFileName) fLoadFailed = false;
}

void TModelData::ReadModelData(TBufReadFile& F, bool ClearedPersonalData) {
  Clear();
  ClearParticipants();
  RealParticipantsS.reset();
  TModelFileReader::ClearFileFields(*this);
  try {
    TModelFileReader(*this, F, ClearedPersonalData).Read();
  } catch (...) {
    // Nothing half-read stays behind: not the records, nor the fields and settings read so far.
    Clear();
    ClearParticipants();
    RealParticipantsS.reset();
    TModelFileReader::ClearFileFields(*this);
    try {
      TModelFileReader::ClearSettingsGroup(*this);
    } catch (...) {
    }
    throw;
  }
}

TModelData::TSaveResult TModelData::Save(const std::string& aToFile, bool aClearPersonalDataZOLT) {
  if (AppModeCode == 28 || StochasticRun || SavingDisabled || CalculatingTaxableYearBalance ||
      TaxSavingsRun || PreparingForImport || DoingAutoGE.Act || DoingDeferredTaxesCalc.Act)
    return TSaveResult::Skipped;
  // No waiting: a save held back by CanSave, or one that would run inside another save of this
  // model, is refused and the caller tries again later.
  if (!CanSave || Saving) return TSaveResult::Busy;
  const bool ownFile = aToFile.empty();
  if (ownFile && fLoadFailed) return TSaveResult::NotLoaded;
  if (MdFileSignature(FProduct) == 0)
    throw EModelFileError("A model without a product cannot be saved: its file could not be read back");
  const std::string target = ownFile ? FFileName : aToFile;
  if (target.empty()) throw EModelFileError("The model has no file name to save to");
  struct TSavingGuard {
    bool& v;
    explicit TSavingGuard(bool& v) : v(v) { v = true; }
    ~TSavingGuard() { v = false; }
  } guard(Saving);

  LoadResidences();
  // The used-by links of the changed items are brought up to date before they are written.
  ApplyUsedBy();
  const std::string tilde = ExtractFilePath(target) + "~" + ExtractFileName(target);
  std::vector<TFinItem*> written;
  WriteWholeBufFile(tilde, [&](TBufWriteFile& W) {
    TModelFileWriter writer(*this, W, aClearPersonalDataZOLT);
    writer.Write();
    written = std::move(writer.Written);
  });
  if (!RenameFile(tilde, target)) {
    const int error = errno;
    DeleteFile(tilde);
    throw EInOutError("Cannot replace the model file " + Quoted(target) + ": " + std::strerror(error), error);
  }
  for (TFinItem* fi : written) fi->fStatus.Exclude(isDirty);
  MessagesDirty = false;
  if (FileExists(FFileName)) {
    const std::string folder = ExtractFilePath(FFileName);
    for (const std::string& name : FindFiles(folder, "~*.*")) DeleteFile(folder + name);
  }
  return TSaveResult::Saved;
}

std::string TModelData::ExportedFileName() const {
  return IncludeTrailingPathDelimiter(ExtractFilePath(FFileName) + kModelExportFolder) + kModelExportFileName;
}

std::string TModelData::SaveForExport() {
  const std::string folder = ExtractFilePath(FFileName) + kModelExportFolder;
  if (!DirectoryExists(folder) && !ForceDirectories(folder))
    throw EInOutError("Cannot create the folder " + Quoted(folder), errno);
  const std::string path = ExportedFileName();
  struct TClearGuard {
    bool& v;
    explicit TClearGuard(bool& v) : v(v) { v = true; }
    ~TClearGuard() { v = false; }
  } guard(fClearPersonalDataZOLT);
  return Save(path, true) == TSaveResult::Saved ? path : std::string();
}

void TModelData::DeleteExportedFile() {
  try {
    const std::string path = ExportedFileName();
    if (FileExists(path)) DeleteFile(path);
  } catch (...) {
  }
}

}  // namespace zq
