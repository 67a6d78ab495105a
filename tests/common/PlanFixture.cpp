/*
 * Builds a chart of entries and a plan model in memory, and writes any such model out as text for
 * comparison. The constructor loads the default chart, places its own entries on top, then creates
 * the model over that chart and makes both current. Later calls go through a few builders:
 * AddEntry extends the chart, NewItem turns an entry into an item, AddPay gives the item a year's
 * amount. The model owns the participants and items, while the fixture keeps plain pointers to
 * them. Items point at chart entries, so the chart has to outlive every model built over it.
 * AddFullModel builds on AddSampleItems, and DumpModel needs nothing but the model it is given.
 */
#include "tests/common/PlanFixture.h"

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <sstream>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnEntries_Default.h"
#include "items/more/ZQFnToDoData.h"
#include "model/ZQFnMdMsg.h"
#include "platform/ZQDateTime.h"
#include "tests/common/ChartFixture.h"

namespace zqtest {

using namespace zq;

namespace {

// T is the concrete class, so the caller gets back a TCorporation or TTrust pointer although the
// model's list holds TParticipant.
template <class T>
T* AddParticipant(TModelData& md, std::int32_t id, std::uint8_t status, std::uint8_t rel,
                  const std::string& name, TGender g, int born, int dies) {
  auto p = std::make_unique<T>();
  p->ID = id;
  // UIDs lie 5000 above the IDs, so Paul is ID 2 and UID 5002. The two ranges do not overlap for
  // the constructor's participants, and code that takes one for the other finds nobody.
  p->UID = std::uint32_t(5000 + id);
  p->fStatus = status;
  p->fRelStatus = rel;
  p->fFirstName = name;
  p->Gender = g;
  // Birthdays fall on 1 June, so at the fixture's date of 1 January 2024 Paul, born in 1970, is
  // still 53.
  p->fBirthday = EncodeDate(born, 6, 1);
  p->LifeExp = EncodeDate(dies, 6, 1);
  // The plain pointer is taken before the move, because p is empty once the model has taken
  // ownership.
  T* raw = p.get();
  md.Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  return raw;
}

}  // namespace

// The date, model, chart and language guards are set up before the body runs, so the assignments
// to CurrentModel and CurEntries at its end come after the guards are in place.
PlanFixture::PlanFixture(TProduct product, const std::string& FileName, TModels* MainModels,
                         TModelInfoRec* ModelInfo, TModels* Models)
    : fProduct(product), fDate(std::int32_t(EncodeDate(2024, 1, 1))), fCurrent(nullptr), fEntries(nullptr), fFrench(false) {
  // The product's default chart, with the fixture's own entries on top.
  Chart = std::make_unique<TEntries>(product, "");
  LoadDefaultChart(*Chart);
  // Recorded before entries 100 to 104 are added, so this copy holds just what the default chart
  // loaded. The key is the chart's address, which is why the destructor has to remove it.
  DefaultChartEntries()[Chart.get()] = {Chart->lEntriesByID.begin(), Chart->lEntriesByID.end()};
  TEntry* plain = AddEntry(100, 0, 2);
  plain->fName = "Plain";
  plain->fHint = "Plain item";
  AddEntry(101, 25, 2)->fHint = "Financed item";
  AddEntry(102, 3, 1)->fHint = "Asset header";
  AddEntry(103, 1, 2)->fHint = "Asset";
  // FP_ALL is spelled out because the parent follows it in the argument list. AddEntry sets I_T to
  // 5, and the next line replaces that with 20.
  TEntry* child = AddEntry(104, 0, 0, FP_ALL, plain);
  child->I_T = 20;
  child->fHint = "Default child";

  Model = std::make_unique<TModelData>(product, ModelInfo, Models, MainModels, nullptr, FileName, Chart.get());
  NonParty = AddParticipant<TParticipant>(*Model, 1, 10, 0, "Non party", UNISEX, 1900, 2200);
  Paul = AddParticipant<TParticipant>(*Model, 2, 1, 1, "Paul", MALE, 1970, 2060);
  Mary = AddParticipant<TParticipant>(*Model, 3, 1, 2, "Mary", FEMALE, 1972, 2065);
  Kid = AddParticipant<TParticipant>(*Model, 4, 2, 4, "Kid", MALE, 2010, 2090);
  Corp = AddParticipant<TCorporation>(*Model, 300, 1, 150, "Corp1", UNISEX, 2000, 2100);
  Trust = AddParticipant<TTrust>(*Model, 301, 1, 170, "Trust1", UNISEX, 2005, 2100);
  JV = AddParticipant<TJointVenture>(*Model, 302, 1, 160, "JV1", UNISEX, 2010, 2100);
  // Covers 2000 to 2200, the last being the year Non party dies, so projections of the fixture's
  // people find 2 % in each year from 2000 on.
  for (int y = 2000; y <= 2200; ++y) Model->InflRate().SetValueByYear(y, 0.02);
  CurrentModel = Model.get();
  CurEntries = Chart.get();
}

PlanFixture::~PlanFixture() {
  // The items go before the chart whose entries they point at, and before the entries taken out
  // of it.
  Model.reset();
  // Both tables are keyed by the chart's address, which is still valid here: Chart itself is
  // destroyed after this body, with the other members.
  DefaultChartEntries().erase(Chart.get());
  UnplacedChartEntries().erase(Chart.get());
}

// The position is looked up anew for each body, since a deletion shifts those behind it. Null
// pointers are skipped, so a second call, or one after a test removed some of the bodies itself,
// does no harm.
void PlanFixture::RemoveBodies() {
  for (TParticipant* p : {static_cast<TParticipant*>(Corp), static_cast<TParticipant*>(Trust),
                          static_cast<TParticipant*>(JV)})
    if (p) Model->Participants.Delete(Model->Participants.IndexOf(p));
  Corp = nullptr;
  Trust = nullptr;
  JV = nullptr;
}

TFinItem* PlanFixture::AddWill(TParticipant* Party) {
  constexpr std::int32_t kWill = -2483;
  // The fixture's will is a plain item that says the person has a will; the default chart's will
  // entry (the estate item with its beneficiaries) gives way to it.
  TEntry* e = Entry(kWill);
  // An entry already of row 0 is kept. For seven participants, WillsForAll thus replaces the entry
  // at most once, and the later wills share it instead of displacing the entry that earlier wills
  // point at.
  if (!e || e->ItemClassNo != 0) e = AddEntry(kWill, 0, 2);
  TFinItem* will = NewItem(e);
  will->ItemOwners = std::make_unique<TItemOwners>();
  will->ItemOwners->AddShare(Party, 2);
  will->SpecProps().SetValue("WILL", "1");
  return will;
}

// This takes in Non party and the bodies as well as the persons. Nothing checks for an existing
// will, so a second call gives everyone another one.
void PlanFixture::WillsForAll() {
  for (int i = 0; i < Model->Participants.Count(); ++i) AddWill(Model->Participants.Get(i));
}

// The caller picks an ID not yet in use; 1 to 4 and 300 to 302 are taken by the constructor. The
// employer is linked by UID, so for Corp1 that is 5300, not 300.
TCorpParticipant* PlanFixture::AddEmployee(std::int32_t ID, TParticipant* Employer) {
  auto e = std::make_unique<TCorpParticipant>();
  e->UID = std::uint32_t(ID);
  e->ID = ID;
  e->fStatus = 40;
  e->fRelStatus = 50;
  e->fFirstName = "Employee " + std::to_string(ID);
  e->fBirthday = EncodeDate(1980, 1, 1);
  e->LifeExp = EncodeDate(2070, 12, 31);
  e->AddEmployer(Employer->UID);
  TCorpParticipant* raw = e.get();
  Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(e)));
  return raw;
}

void PlanFixture::AddSampleItems() {
  Account = NewItem(100);
  Account->SetdtStart(EncodeDate(2024, 1, 1));
  Account->SetdtEnd(EncodeDate(2026, 12, 31));
  // Shares are percentages: of each year's 1000, Paul pays 600 and Mary 400.
  for (int y = 2024; y <= 2026; ++y) AddPay(Account, y, 1000, {{Paul, 60}, {Mary, 40}});
  Financed = NewItem(101);
  Financed->ItemOwners = std::make_unique<TItemOwners>();
  Financed->ItemOwners->AddShare(Paul, 2);
  Account2 = NewItem(100, Financed);
  AddPay(Account2, 2024, 500, {{Paul, 100}});
  Header = NewItem(102);
  Header->ItemOwners = std::make_unique<TItemOwners>();
  Header->ItemOwners->AddShare(Paul, 4);
  Header->ItemOwners->AddShare(Mary, 4);
  HeaderAsset = NewItem(103, Header);
}

// The new model shares the fixture's chart, so it must be destroyed before the fixture. It does
// not become the current model.
std::unique_ptr<TModelData> PlanFixture::NewModel(const std::string& FileName, TModels* MainModels) const {
  return std::make_unique<TModelData>(fProduct, nullptr, nullptr, MainModels, nullptr, FileName, Chart.get());
}

// Corp and Trust are used here, so this cannot follow RemoveBodies.
void PlanFixture::AddFullModel() {
  AddSampleItems();
  auto cp = std::make_unique<TCorpParticipant>();
  cp->UID = 4242;
  cp->ID = 4242;
  cp->fStatus = 40;
  cp->fRelStatus = 150;
  cp->fFirstName = "Employee";
  cp->fLastName = "One";
  cp->Gender = FEMALE;
  cp->fBirthday = EncodeDate(1980, 3, 4);
  cp->LifeExp = EncodeDate(2070, 3, 4);
  cp->SIN = 123456789;
  cp->AddEmployer(Corp->UID);
  CorpPart = cp.get();
  Model->Participants.Add(std::unique_ptr<TParticipant>(std::move(cp)));
  Paul->fLastName = "Smith";
  Paul->Initials = "PS";
  Paul->TaxVals = "1,2,3";
  Paul->Smoker = true;
  Paul->Province = 9;
  Paul->PC = "H2X 1Y4";
  Paul->Attitudes = "12345";
  Paul->SetTaxStatus(1);
  Mary->fLastName = "Smith";
  Mary->SetDisabled(true);
  Mary->SetInFirm(true);
  Mary->fEqvToSpouse = true;
  Mary->SetTaxStatus(1);

  // What a loaded corporation and trust derive from their last year.
  Corp->OutputUntil = Corp->LifeExpYear();
  Trust->OutputUntil = Trust->LifeExpYear();

  std::uint32_t uid = 90000;
  // Gives the items fixed UIDs from 90001 up, in the order of the walk. It has to run before the
  // log records below, one of which stores Account's UID.
  Model->ForEachItem([&](TFinItem* fi) { fi->SetUID(++uid); });
  Account->FName = "Chequing";
  Account->SetValue(1234.5);
  Account->SetAccounts("E1_100,E2_100");
  Account->SpecProps().SetValue("Note", "first line");
  Account->SpecProps().SetValue("Rate", "0.035");
  // The year must be one that AddSampleItems gave a pay, 2024 to 2026. The rule, props and flags
  // go on this one pay, so its neighbours show the plain case.
  TPay* p = Account->PayByYear(2025);
  p->SetRuleNo(3);
  p->SetRuleVal(0.02);
  p->SetProps("a;b;c");
  p->Flags.Include(PAY_05);
  p->Flags.Include(PAY_12);
  for (TPay* q : *Account->Pays()) q->GraphType = 7;
  Financed->FName = "Cottage";
  Financed->SetdtStart(EncodeDate(2020, 5, 1));
  Financed->SetdtEnd(EncodeDate(2050, 4, 30));
  Header->SpecProps().SetValue("Kind", "header");

  Model->SetInflRateOld(0.021);
  Model->USRate = 1.35;
  Model->Share1 = 55;
  Model->PortCoefs = "1,2,3";
  Model->PortSubCoefs = "4;5;6";
  // The fraction is the time of day: 0.75 is 18:00, and 0.25 on the next line is 06:00.
  Model->LastRecalc = EncodeDate(2024, 2, 3) + 0.75;
  Model->LastOpenDate = EncodeDate(2024, 2, 4) + 0.25;
  Model->ShareByVal = true;
  Model->ShareVal1 = 10.5;
  Model->ShareVal2 = 20.25;
  Model->SpecProps.SetValue("PlanNote", "for the fixture");

  auto t1 = std::make_unique<TToDoData>();
  t1->Name = "Review the will";
  t1->EntryID = 100;
  t1->ItemID = Account->ItemID();
  t1->Checked = true;
  t1->fFDate = EncodeDate(2024, 6, 30) + 0.5;
  t1->Priority = 2;
  t1->PartyID = Paul->ID;
  t1->Val = 2500.75;
  t1->AddShare(Paul, 50);
  t1->AddShare(Mary, 50);
  t1->OutLookEntryID = "OL-17";
  auto sub = std::make_unique<TToDoData>();
  sub->Name = "Call the notary";
  sub->EntryID = -1;
  // The back pointer stays good after t1 is moved into the model's list, because the move passes
  // on ownership and leaves the task at its address.
  sub->Parent = t1.get();
  t1->Children.push_back(std::move(sub));
  auto t2 = std::make_unique<TToDoData>();
  t2->Name = "Open an account";
  t2->EntryID = -1;
  Model->lToDo.push_back(std::move(t1));
  Model->lToDo.push_back(std::move(t2));

  Model->Messages.push_back(std::make_unique<TMdMsgLnkModified>(PROD_RJ, 777, 123456, "", ""));
  Model->Log.push_back({MDL_MNEW, 11, 1000});
  Model->Log.push_back({MDL_IEDT, Account->UID(), 2000});
  Model->Log.push_back({MDL_PEDT, Paul->UID, 3000});
}

std::string DumpModel(const TModelData& md) {
  std::ostringstream o;
  // A stream by default rounds a double to six significant digits, turning 1234567.5 into
  // 1.23457e+06, so numbers are formatted here instead.
  auto num = [](double v) { return FloatToStrDot(v); };
  o << "block1 " << num(md.InflRateOld()) << " " << num(md.USRate) << " " << num(md.Share1) << " ["
    << md.PortCoefs << "] [" << md.PortSubCoefs << "] " << num(md.LastRecalc) << " "
    << num(md.LastOpenDate) << "\n";
  o << "block9 " << md.ShareByVal << " " << num(md.ShareVal1) << " " << num(md.ShareVal2) << "\n";
  for (int i = 0; i < md.Participants.Count(); ++i) {
    const TParticipant* p = md.Participants.Get(i);
    // typeid gives the object's real class, so a trust read back as a plain participant shows up.
    // The int casts matter because a one-byte integer would be streamed as a character. Brackets
    // keep empty texts visible.
    o << "party " << typeid(*p).name() << " " << p->ID << " " << int(p->fStatus) << " "
      << int(p->fRelStatus) << " " << int(p->TaxStatus(-1)) << " [" << p->fFirstName << "] ["
      << p->fLastName << "] [" << p->Initials << "] " << num(p->fBirthday) << " " << int(p->Gender)
      << " [" << p->TaxVals << "] " << p->Smoker << " " << num(p->LifeExp) << " " << p->fEqvToSpouse
      << p->fInFirm << p->fDisabled << " " << int(p->Province) << " [" << p->PC << "] ["
      << p->Attitudes << "] [" << p->LifeVals << "]\n";
    TStrArray2 props;
    p->EncodeProps(props);
    for (const auto& g : props) {
      o << "  props";
      for (const auto& s : g) o << " [" << s << "]";
      o << "\n";
    }
  }
  // A std::function rather than auto, since the lambda calls itself by name for the children. An
  // item's own lines come first, then its children, two spaces deeper per level.
  std::function<void(const TFinItem*, int)> item = [&](const TFinItem* fi, int depth) {
    const std::string ind(std::size_t(2 * depth), ' ');
    o << ind << "item " << (fi->Entry() ? fi->Entry()->EntryID : 0) << " " << fi->ItemID() << " ["
      << fi->FName << "] " << num(fi->dtStart()) << " " << num(fi->dtEnd()) << " " << num(fi->Value())
      << " " << int(fi->Status().ToBits()) << " [" << fi->Accounts() << "]\n";
    if (fi->ItemOwners)
      for (int i = 0; i < fi->ItemOwners->Count(); ++i) {
        const TPayer* w = fi->ItemOwners->Get(i);
        o << ind << "  owner " << (w->Party ? w->Party->ID : -999) << " " << num(w->Share) << "\n";
      }
    for (int i = 0; i < fi->SpecProps().Count(); ++i) o << ind << "  line " << fi->SpecProps()[i] << "\n";
    if (fi->Pays())
      for (const TPay* p : *fi->Pays()) {
        o << ind << "  pay " << p->Year() << " " << num(p->NomVal()) << " " << p->RuleNo() << " "
          << num(p->RuleVal()) << " " << p->Flags.ToBits() << " [" << p->Props() << "] " << p->GraphType;
        // Payers follow as ID and share, so a sample pay of Account ends with party 2 at 60 and
        // party 3 at 40; a payer without a party gets -1.
        for (int i = 0; i < p->Count(); ++i)
          o << " " << (p->Get(i)->Party ? p->Get(i)->Party->ID : -1) << ":" << num(p->Get(i)->Share);
        o << "\n";
      }
    for (const TFinItem* c : fi->Children) item(c, depth + 1);
  };
  for (int i = 0; i < md.Count(); ++i) item(md.Get(i), 0);
  // The last word tests the back pointer too: a sub-task whose Parent is not set is written as
  // "top", so a lost link shows as a difference.
  std::function<void(const TToDoData*, int)> todo = [&](const TToDoData* t, int depth) {
    o << std::string(std::size_t(2 * depth), ' ') << "todo [" << t->Name << "] " << t->EntryID << " "
      << t->ItemID << " " << t->Checked << " " << num(t->fFDate) << " " << t->Priority << " "
      << t->PartyID << " " << num(t->Val) << " [" << t->AsString() << "] [" << t->OutLookEntryID
      << "] " << (depth > 0 && t->Parent ? "child" : "top") << "\n";
    for (const auto& c : t->Children) todo(c.get(), depth + 1);
  };
  for (const auto& t : md.lToDo) todo(dynamic_cast<const TToDoData*>(t.get()), 0);
  for (const auto& m : md.Messages) o << "msg " << m->Encode("|") << "\n";
  for (const auto& r : md.Log) o << "log " << int(r.LogType) << " " << r.Uid << " " << r.Dts << "\n";
  for (int i = 0; i < md.SpecProps.Count(); ++i) o << "setting " << md.SpecProps[i] << "\n";
  return o.str();
}

TEntryType* PlanFixture::Type(int storeType) const { return Chart->lEntryTypes.Get(storeType); }

// I_T and the name are defaults that the caller may change through the returned pointer; the chart
// owns the entry.
TEntry* PlanFixture::AddEntry(std::int32_t EntryID, std::int32_t ItemClassNo, int storeType,
                              TFPay fpay, TEntry* Parent) {
  auto e = std::make_unique<TEntry>();
  e->EntryID = EntryID;
  e->ItemClassNo = ItemClassNo;
  e->EntryType = Type(storeType);
  e->FPay = fpay;
  e->I_T = 5;
  e->fName = "Entry " + std::to_string(EntryID);
  return PlaceChartEntry(*Chart, Parent, std::move(e));
}

// The entry decides the item's class, so the result may be a derived type. Top-level items and
// children draw on the same counter, raised before use, so their IDs do not collide.
TFinItem* PlanFixture::NewItem(TEntry* entry, TFinItem* Parent) {
  std::unique_ptr<TFinItem> item =
      ItemClassForEntry(entry)->Create(entry, ++Model->LastItemID, Model.get());
  if (Parent) return Parent->AdoptChild(std::move(item));
  return Model->Add(std::move(item));
}

// The pay is complete, payers included, before the item receives it. Without payers it holds an
// amount and nobody who pays it.
TPay* PlanFixture::AddPay(TFinItem* item, std::int32_t year, double nomVal,
                          std::initializer_list<std::pair<TParty*, double>> payers) {
  auto p = std::make_unique<TPay>(year);
  p->SetNomVal(nomVal);
  for (const auto& [party, share] : payers) p->AddShare(party, share);
  TPay* raw = p.get();
  item->AddPay(std::move(p));
  return raw;
}

}  // namespace zqtest
