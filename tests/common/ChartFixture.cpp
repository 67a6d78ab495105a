/*
 * Builds entry charts for tests by two routes: as bytes of a chart file that TEntries then loads,
 * and as entries placed directly in a chart already in memory. The file route runs from
 * FixtureChart's ChartSpec through WriteChartFile to TEntries::Load, with a matching French text
 * file beside it. On the other route the Add functions create a TEntry, give it a type from the
 * chart's own lEntryTypes and hand it to PlaceChartEntry under a parent or as a root. Chart and
 * entry IDs are the shared state: several functions return early, or call another function first,
 * depending on whether a marker ID is present. Some copy the children of an entry another function
 * placed, so the model has to be in the chart before the copy.
 */
#include "tests/common/ChartFixture.h"

#include <tuple>
#include <algorithm>

#include "foundation/ZQFnBufFile.h"
#include "platform/ZQText.h"
#include "tests/common/TestUtil.h"

namespace zqtest {

using namespace zq::literals;

namespace {

// Sets one bit per mode, at the position given by the mode's ordinal: a mode with ordinal 3
// contributes 1 << 3 = 8, and naming a mode twice changes nothing. The mask has 32 bits, so an
// ordinal of 32 or more must not be passed, because shifting a 32-bit value that far is undefined.
std::uint32_t ModeBits(std::initializer_list<zq::TFormMode> modes) {
  std::uint32_t bits = 0;
  for (auto m : modes) bits |= 1u << unsigned(m);
  return bits;
}

// Fills the fields that differ between the fixture entries and leaves the rest at FxEntry's own
// defaults, which the caller then overrides one by one. Show starts with the single mode
// mdEntries, so an entry meant for other modes has to assign Show again, as the income entry does.
// The strings are taken by value and moved, so literals cost no second copy.
FxEntry Entry(std::int32_t id, std::int32_t cls, std::int32_t it, std::string name,
              std::string hint, std::string accounts) {
  FxEntry e;
  e.EntryID = id;
  e.ItemClassNo = cls;
  e.I_T = it;
  e.Name = std::move(name);
  e.Hint = std::move(hint);
  e.Accounts = std::move(accounts);
  e.Show = ModeBits({zq::mdEntries});
  return e;
}

// Writes the tree in preorder: the node's position, its number of children in one byte, then each
// child in the same form. The node {3, {{4, {}}}} becomes 3, 1, 4, 0. Pos is an index into the
// spec's Entries and not an EntryID. The one-byte count means a node can carry at most 255
// children; a larger count would be cut off and the rest of the file would be read out of step.
void WriteNode(zq::TBufWriteFile& w, const FxNode& n) {
  w.WriteInt(n.Pos);
  w.WriteByte(static_cast<std::uint8_t>(n.Children.size()));
  for (const auto& c : n.Children) WriteNode(w, c);
}

// The number of roots takes a full 32-bit integer, whereas WriteNode stores the number of children
// in one byte. An empty forest is therefore still written, as a single zero.
void WriteForest(zq::TBufWriteFile& w, const std::vector<FxNode>& roots) {
  w.WriteInt(static_cast<std::int32_t>(roots.size()));
  for (const auto& r : roots) WriteNode(w, r);
}

}  // namespace

// Only composes the spec in memory; WriteChartFile turns it into bytes. The forests refer to
// entries by their place in c.Entries, so the entry list and the two forests have to be changed
// together. Callers get their own copy and may alter a field before writing it, as
// LoadFixtureChart does with Personal and Version.
ChartSpec FixtureChart() {
  ChartSpec c;
  c.Personal = true;
  c.Version = zq::ProdConsts[zq::PROD_KX].DBVERSION;
  //            ID          Name         Name1              NextLvl Plus Minus Color   Chart SummChart Multi Order   Props
  c.Accounts = {
      {"A1", "Assets", "All assets", "", "", "", "", "", "", "", "0100", ""},
      {"A1_HM", "Home", "Home residence", "", "", "", "clRed", "", "", "", "", "HM,x"},
      {"A1_VH", "Vehicles", "All vehicles", "", "", "", "255", "", "", "", "0120", "VH"},
      {"A1_RRSP", "RRSP", "Registered savings", "", "", "", "16711680", "", "", "", "0130", "RRSP"},
      {"A1_RRSP_SP", "Spousal", "Spousal RRSP", "", "", "", "65280", "", "", "", "", "RRSP"},
      {"A1_OA", "Other/Assets", "Other/Assets full", "", "", "", "", "", "", "", "", ""},
      {"E1", "Expenses", "All expenses", "", "", "", "", "", "", "", "0500", ""},
      {"E1_Xn_T", "Pattern", "Pattern full", "NL", "PL", "MI", "clBlue", "CH", "SC", "1", "0510", ""},
      {"E1_PT", "Open portfolio", "Open portfolio full", "", "", "", "", "", "", "", "", ""},
      {"E1_LV", "Living", "Living expenses", "", "", "", "", "", "", "", "", "EXX"},
      {"E1_INT", "Interest", "Interest paid", "", "", "", "", "", "", "", "", ""},
      {"E1_VH", "Vehicle costs", "Vehicle costs", "", "", "", "", "", "", "", "", ""},
      {"I1", "Income", "All income", "", "", "", "", "", "", "", "0300", ""},
      {"I1_EMP", "Employment", "Employment income", "", "", "", "", "", "", "", "", "IXX"},
      {"I1_RP_NI", "Rental", "Rental net income", "", "", "", "", "", "", "", "", ""},
      {"I1_PP", "Pers. prop.", "Personal property", "", "", "", "", "", "", "", "", ""},
      {"L_MRG", "Mortgage", "Mortgages", "", "", "", "4214783", "", "", "", "0700", "LXX"},
      {"TI_CG", "Capital gains", "Taxable capital gains", "", "", "", "", "", "", "", "", ""},
      {"TI1_GE", "Employment", "Gross employment income", "", "", "", "", "", "", "", "", ""},
  };
  // The second type has store type 2, the one the helpers below look for when they need a type
  // that stores pays. AccPaysType, run on the loaded fixture chart, therefore returns this type
  // and does not add its own type 201.
  c.Types = {{0, "Asset", 1, true}, {1, "Liability", 2, false}};

  FxEntry assets = Entry(10, 0, 10, "Assets", "What you own", "A1");
  // Residence is the entry with the optional fields filled in, mostly with values that differ from
  // each other (Help 1101, PPHelp 1102, TRVHelp 1103). A reader that swaps two fields or skips one
  // then yields a visibly wrong number instead of another default. Changing two of these to the
  // same value would hide such a mix-up.
  FxEntry home = Entry(11, 2, 250, "Residence", "Principal residence", "A1_HM,*TI_CG:0.5");
  home.SpecProps = {"EGRP=HOME,GIFT,BOGUS", "Label=Main"};
  home.Image = 3;
  home.Panel = 4;
  home.Help = 1101;
  home.PPHelp = 1102;
  home.TRVHelp = 1103;
  home.Version = 0x05;
  home.PayType = 2;
  home.FPay = zq::FP_NULEND;
  home.DefPays = true;
  home.PayStart = 2025;
  home.Val = 350000.5;
  home.AudioHelp = "home.wav";
  home.Parties = "1,2";
  // The four CM values reach the file only when the spec's Personal flag is true, because
  // WriteChartFile leaves the whole block out otherwise. A test that loads the chart for a
  // non-personal product cannot expect to find 1 to 4 here.
  home.CM[0] = 1;
  home.CM[1] = 2;
  home.CM[2] = 3;
  home.CM[3] = 4;
  FxEntry vehicle = Entry(12, 9, 250, "Vehicle", "Cars and trucks", "A1_VH,@E1_VH");
  vehicle.SpecProps = {"EGRP=VEHICLE"};
  FxEntry rrsp = Entry(13, 17, 60, "RRSP", "Registered retirement savings", "A1_RRSP,*TI_CG:TaxProc");
  rrsp.Type = 0;
  rrsp.SpecProps = {"ComplexExportToZOLT=1"};
  FxEntry spousal = Entry(14, 18, 61, "Spousal RRSP", "Contributed by the spouse", "E1_Xn_T");
  FxEntry liab = Entry(20, 0, 30, "Liabilities", "What you owe", "L");
  FxEntry mortgage = Entry(21, 25, 31, "Mortgage", "A loan on a property", "L_MRG,-E1_INT:-30");
  mortgage.Type = 1;
  FxEntry loan = Entry(22, 26, 32, "Loan", "A personal loan", "L_LN");
  FxEntry income = Entry(30, 0, 40, "Income", "What you earn", "I1");
  // Replaces the mask that Entry() set instead of adding to it, so the income heading no longer
  // carries mdEntries. It is the one entry of the fixture whose mask differs from the default.
  income.Show = ModeBits({zq::mdFinEntries, zq::mdWill});
  FxEntry emp = Entry(31, 40, 41, "Employment", "Salary and wages", "I1_EMP,^TI1_GE");
  FxEntry rental = Entry(32, 41, 42, "Rental", "Rental property income", "I1_RP_NI,=E1_RP_C_1");
  FxEntry expenses = Entry(40, 0, 50, "Expenses", "What you spend", "E1");
  FxEntry living = Entry(41, 50, 51, "Living", "Living expenses", "E1_LV,~E1_PT");
  FxEntry pension = Entry(42, 60, 52, "Pension plan", "Employer plan", "#E1_PEN:2,+E1_Xn_T:5");
  FxEntry other = Entry(43, 70, 209, "Other", "Other expenses", "/E1_OTH:0.25");
  // The order in this list fixes the positions used in the forests: home is second and so is
  // position 1. Inserting an entry anywhere but at the end shifts the later positions, and both
  // forests would need new numbers. The initializer copies the locals, so a field set on one of
  // them after this statement would not reach the spec.
  c.Entries = {assets, home, vehicle, rrsp, spousal, liab, mortgage, loan,
               income, emp, rental, expenses, living, pension, other};
  // Positions: 0:10 1:11 2:12 3:13 4:14 5:20 6:21 7:22 8:30 9:31 10:32 11:40 12:41 13:42 14:43
  c.Forest1 = {{0, {{1, {}}, {2, {}}, {3, {{4, {}}}}}}, {5, {{6, {}}, {7, {}}}}};
  // Positions 8 and 11 are the income and expense headings (entries 30 and 40). Forest1 uses
  // positions 0 to 7 and this one 8 to 14, so between them each of the fifteen entries is placed
  // exactly once. A new entry needs a node in one of the two to appear in a tree.
  c.Forest2 = {{8, {{9, {}}, {10, {}}}}, {11, {{12, {}}, {13, {}}, {14, {}}}}};
  c.Values = {{1, "Family", "3,12,40", "12", 5}, {2, "Other", "112,120", "", 0}};
  c.TaxLabels = {"T1=Line one", "T2=Line two", "T3=Line three"};
  return c;
}

// Writes the sections in a fixed order: accounts, types, entries, first forest, second forest,
// values, tax labels, version. Nothing in the file names a section, so the order and the field
// widths are the whole format, and a change here must be matched by the reader. The layout
// returned holds the byte offset of each section, which lets a test cut the file short or patch it
// at a known place.
ChartLayout WriteChartFile(const ChartSpec& spec, const std::string& path) {
  ChartLayout layout;
  layout.Path = path;
  zq::TBufWriteFile w(path);
  // Records the current offset each time it is called: once before each of the eight sections and
  // once after the version, nine offsets in all. Section i therefore occupies the bytes from
  // Sections[i] up to Sections[i + 1]. When HasVersion is false the last two offsets are equal,
  // which marks the version section as empty.
  auto mark = [&] { layout.Sections.push_back(w.Position()); };
  mark();
  w.WriteInt(static_cast<std::int32_t>(spec.Accounts.size()));
  for (const auto& a : spec.Accounts) {
    // Going through pointers lets one loop write the eleven short strings in file order without
    // copying them. The list order is the column order of the format, so a field moved here moves
    // in the file. Props stands outside the loop because it is written with WriteStr and not
    // WriteShortStr.
    for (const std::string* s : {&a.ID, &a.Name, &a.Name1, &a.NextLvl, &a.Plus, &a.Minus, &a.Color,
                                 &a.Chart, &a.SummChart, &a.Multi, &a.Order})
      w.WriteShortStr(*s);
    w.WriteStr(a.Props);
  }
  mark();
  w.WriteInt(static_cast<std::int32_t>(spec.Types.size()));
  for (const auto& t : spec.Types) {
    w.WriteByte(t.ID);
    w.WriteShortStr(t.Name);
    w.WriteByte(t.StoreType);
    w.WriteBoolean(t.Multi);
  }
  mark();
  w.WriteInt(static_cast<std::int32_t>(spec.Entries.size()));
  for (const auto& e : spec.Entries) {
    // The class number comes before the entry ID here, the reverse of the order of Entry()'s first
    // two arguments. All six are plain 32-bit integers, so exchanging two of them would still
    // produce a file of the right length and only the loaded values would be wrong.
    for (std::int32_t v : {e.ItemClassNo, e.EntryID, e.I_T, e.I_A, e.I_B, e.I_M}) w.WriteInt(v);
    w.WriteByte(e.Image);
    w.WriteByte(e.Panel);
    for (std::int32_t v : {e.Help, e.PPHelp, e.TRVHelp}) w.WriteInt(v);
    w.WriteLongWord(e.Show);
    w.WriteByte(e.Version);
    w.WriteInt(e.PayType);
    w.WriteByte(e.FPay);
    w.WriteBoolean(e.DefPays);
    w.WriteInt(e.PayStart);
    w.WriteDouble(e.Val);
    w.WriteByte(e.Type);
    w.WriteShortStr(e.Name);
    w.WriteShortStr(e.Hint);
    w.WriteStrX(e.Accounts);
    w.WriteShortStr(e.AudioHelp);
    w.WriteShortStr(e.Parties);
    // No byte in the file tells whether the CM block follows, so the reader has to know it from
    // the product. The flag must agree with the product that loads the file: with a wrong one,
    // every field after the first entry's Parties would be read from a shifted position.
    if (spec.Personal)
      for (std::int32_t v : e.CM) w.WriteInt(v);
    w.WriteInt(static_cast<std::int32_t>(e.SpecProps.size()));
    for (const auto& s : e.SpecProps) w.WriteShortStr(s);
  }
  mark();
  // Raw bytes, when given, stand in for the whole first forest, root count included; nothing is
  // added around them. This lets a test write a forest that the FxNode structure cannot express.
  // An empty Forest1Raw means the structured forest is used, so an absent section cannot be
  // requested this way.
  if (spec.Forest1Raw.empty()) WriteForest(w, spec.Forest1);
  else w.WriteData(spec.Forest1Raw.data(), spec.Forest1Raw.size());
  mark();
  WriteForest(w, spec.Forest2);
  mark();
  w.WriteInt(static_cast<std::int32_t>(spec.Values.size()));
  for (const auto& v : spec.Values) {
    w.WriteByte(v.ID);
    w.WriteShortStr(v.Name);
    w.WriteShortStr(v.Entries);
    w.WriteShortStr(v.Attitudes);
    w.WriteInt(v.DefValues);
  }
  mark();
  w.WriteInt(static_cast<std::int32_t>(spec.TaxLabels.size()));
  for (const auto& s : spec.TaxLabels) w.WriteShortStr(s);
  mark();
  // With HasVersion false nothing is written, not even a zero, so the file simply ends after the
  // tax labels. The value itself is not checked here: a test may store a number that does not
  // belong to the product.
  if (spec.HasVersion) w.WriteInt(spec.Version);
  mark();
  // The file is closed before the path is handed back, so a caller can open it for reading
  // straight away, as LoadFixtureChart does.
  w.Close();
  return layout;
}

// Writes the spec as FixtureChart returns it, with Personal true and the version of PROD_KX. To
// load a chart for another product use LoadFixtureChart, which adapts both fields. The folder and
// the name are joined with a slash, so the folder is passed without a trailing one.
std::string WriteFixtureChart(const std::string& folder, const std::string& name) {
  return WriteChartFile(FixtureChart(), folder + "/" + name).Path;
}

// Goes the whole way from spec to loaded chart: adapt the spec to the product, write it to disk,
// load it from there. The file is always called Entries.dat, so a second call with the same folder
// writes to the same path, and tests that need two chart files side by side need two folders. The
// caller owns the returned chart.
std::unique_ptr<zq::TEntries> LoadFixtureChart(const std::string& folder, zq::TProduct product,
                                               bool showError) {
  ChartSpec spec = FixtureChart();
  // Personal follows the product because it decides whether the CM block is written, and the file
  // carries no flag for it. The version on the next line comes from the same product's row of
  // ProdConsts, so both sides of the load speak of the same edition.
  spec.Personal = product == zq::PROD_KX || product == zq::PROD_KXUS;
  spec.Version = zq::ProdConsts[product].DBVERSION;
  const std::string path = WriteChartFile(spec, folder + "/Entries.dat").Path;
  auto chart = std::make_unique<zq::TEntries>(product, path);
  chart->Load(showError);
  return chart;
}

// ---- investment accounts ----

namespace {

// The chart's first type that stores pays (not the beneficiaries' type 47); one is added when the
// chart has none.
zq::TEntryType* AccPaysType(zq::TEntries& Chart) {
  // The first match in list order wins, so the result depends on which types the chart already
  // holds. Type 47 is passed over even when its store type is 2, since ordinary pay entries must
  // not become beneficiary lists.
  for (int i = 0; i < Chart.lEntryTypes.Count(); ++i)
    if (Chart.lEntryTypes.Get(i)->StoreType == 2 && Chart.lEntryTypes.Get(i)->ID != 47)
      return Chart.lEntryTypes.Get(i);
  // Reached only when no type with store type 2, other than 47, is in the chart. The list takes
  // ownership of the new type and the pointer is then fetched back as the last element, because t
  // is empty after the move. The type lambdas further down use ID 200 for the same purpose;
  // whichever runs first is found by the others through its store type.
  auto t = std::make_unique<zq::TEntryType>();
  t->ID = 201;
  t->Name = "Type201";
  t->StoreType = 2;
  t->Multi = true;
  Chart.lEntryTypes.Add(std::move(t));
  return Chart.lEntryTypes.Get(Chart.lEntryTypes.Count() - 1);
}

// Shared maker for account and plan entries. The caller supplies the type, normally the result of
// AccPaysType, and a null Parent makes the entry a root. Roots get I_T 5 and children 20, the
// value under which role children come with their item, while 5 leaves the item to be made on
// demand. Accounts stays empty, so callers that need accounts set them on the returned pointer,
// which the chart owns.
zq::TEntry* AccEntry(zq::TEntries& Chart, zq::TEntry* Parent, std::int32_t ID, std::int32_t Cls,
                     zq::TEntryType* Type, const std::string& Name, const std::string& Hint) {
  auto e = std::make_unique<zq::TEntry>();
  e->EntryID = ID;
  e->ItemClassNo = Cls;
  e->EntryType = Type;
  e->FPay = zq::FP_ALL;
  e->I_T = Parent ? 20 : 5;
  e->fName = Name;
  e->fHint = Hint;
  return PlaceChartEntry(Chart, Parent, std::move(e));
}

}  // namespace

// Adds three root accounts that share one table of ten role children. All of them get the same
// pay-storing type, which is looked up once before the loops. The accounts differ only in ID,
// class row and name, so a role added to kChildren appears under each of the three.
void AddAccountEntries(zq::TEntries& Chart) {
  zq::TEntryType* pays = AccPaysType(Chart);
  struct Child {
    std::int32_t ID, Cls;
    const char* Name;
    const char* Hint;
  };
  // The first column is the role's number within its account and goes into the child's ID, so it
  // has to stay unique in the table. Because the number is written out and not taken from the
  // row's place, rows can be reordered without changing any ID.
  static const Child kChildren[] = {
      {1, -1, "Ownership", "Ownership"},
      {2, -3, "Holdings", "Holdings"},
      {3, -4, "Interest", "Interest"},
      {4, -13, "Withdrawals", "Withdrawals"},
      {5, 175, "Transfers In", "Transfers In"},
      {6, -52, "Contributions Transferred", "Contributions Transferred"},
      {7, -53, "Additional Fees", "Additional Fees"},
      {8, -58, "Deductible Fees", "Deductible Fees"},
      {9, -24, "Total Value", "Total Value"},
      {10, -9, "Turnover", "Turnover rate"},
  };
  struct Account {
    std::int32_t ID, Row;
    const char* Name;
  };
  static const Account kAccounts[] = {
      {948, 4, "Main Bank Account"}, {2232, 69, "Investment Account"}, {6213, 203, "Joint Main Bank Account"}};
  for (const Account& a : kAccounts) {
    zq::TEntry* acc = AccEntry(Chart, nullptr, a.ID, a.Row, pays, a.Name, a.Name);
    // Child IDs are negative and built from the account's ID: account 948 gets -94801 to -94810
    // and account 2232 gets -223201 to -223210. The factor of 100 leaves room for 99 roles; a role
    // numbered 100 would run into the range of the account with the next higher ID.
    for (const Child& c : kChildren)
      AccEntry(Chart, acc, -(a.ID * 100 + c.ID), c.Cls, pays, c.Name, c.Hint);
  }
}

// ---- investment accounts: projection, fees and the guaranteed withdrawal product ----

void AddProjectedAccountEntries(zq::TEntries& Chart) {
  // Three roots come out of this function: the projected account 2240, the aggregated fees 2243
  // and the withdrawal product 2250. The account's own children come from a table, while the two
  // fee entries beneath it are added one by one because each has a child of its own.
  zq::TEntryType* pays = AccPaysType(Chart);
  struct Child {
    std::int32_t ID, Cls;
    const char* Name;
  };
  static const Child kAccount[] = {
      {1, -1, "Ownership"},       {2, -2, "Ownership Next"},     {3, -11, "Contributions"},
      {4, -13, "Withdrawals"},    {5, 175, "Transfers In"},      {6, -6, "Paid Values"},
      {7, -7, "Charged Interest"}, {8, 0, "BeforeWithdrawalOwnership"}, {9, -22, "Transfer Out"},
      {10, -53, "Additional Fees"}, {11, -58, "Deductible Fees"}, {12, -24, "Total Value"},
      {13, -60, "Transfer to Trust"}};
  // The ID 2240 is written again in the loop below, where it forms the child IDs -224001 to
  // -224013, so the two have to be changed together. The same holds for 2250 and its children
  // -225001 to -225015.
  zq::TEntry* acc = AccEntry(Chart, nullptr, 2240, 4, pays, "Projected Account", "Projected Account");
  for (const Child& c : kAccount) AccEntry(Chart, acc, -(2240 * 100 + c.ID), c.Cls, pays, c.Name, c.Name);
  // The fee entries keep positive IDs although they sit under the account; their children follow
  // the usual pattern, -224101 being -(2241 * 100 + 1). The children are placed under pmf and fee,
  // not under acc, so they are grandchildren of the account.
  zq::TEntry* pmf = AccEntry(Chart, acc, 2241, 67, pays, "Management Fee Percent", "Management Fee Percent");
  AccEntry(Chart, pmf, -224101, 0, pays, "Management Fee", "Management Fee");
  zq::TEntry* fee = AccEntry(Chart, acc, 2242, 196, pays, "Management Fees", "Management Fees");
  // AccEntry leaves Accounts empty, so the account code has to be set on the returned entry. Among
  // the entries this function adds, this is the only one that gets a code.
  fee->Accounts = "E1";
  AccEntry(Chart, fee, -224201, 0, pays, "Deductible Management Fees", "Deductible Management Fees");
  AccEntry(Chart, nullptr, 2243, 243, pays, "Aggregated Fees", "Aggregated Fees");

  // Role table of the withdrawal product. Its class numbers are the product's own: -3 stands
  // beside Market Value here but beside Contributions or Holdings nowhere in the table above, so
  // rows must not be copied between the two tables on the strength of the number or the name
  // alone.
  static const Child kProduct[] = {
      {1, 172, "Deposits"},         {2, -2, "Gross Income"},        {3, -14, "Calculated Income"},
      {4, -3, "Market Value"},      {5, -4, "Additional Withdrawal"}, {6, -6, "Benefit Guarantee"},
      {7, -7, "Interest"},          {8, -8, "Capital Gains"},       {9, -9, "Dividends"},
      {10, -10, "Income"},          {11, -11, "Taxable Income"},    {12, -12, "Ownership"},
      {13, -13, "Lump Sum"},        {14, -21, "Transfers In"},      {15, -55, "Cost Base"}};
  zq::TEntry* gmwp = AccEntry(Chart, nullptr, 2250, 168, pays, "Guaranteed Withdrawal Product",
                              "Guaranteed Withdrawal Product");
  for (const Child& c : kProduct) AccEntry(Chart, gmwp, -(2250 * 100 + c.ID), c.Cls, pays, c.Name, c.Name);
}


// The lines form eleven blocks separated by a line holding only a dash; the last block has no dash
// after it. Blocks carry no heading, so their order alone says what they are, and a missing dash
// would make the following texts count as part of the block before. Accented texts go through the
// _cp literal and are held as code page 1252 bytes, which is the form WriteFrenchFile expects.
std::vector<std::string> FixtureFrenchLines() {
  std::vector<std::string> l;
  l.push_back("French texts of the fixture chart");
  // entries
  l.push_back(std::string("11|  "_cp) + std::string("Résidence~principale"_cp) + "| " +
              std::string("Maison où vous vivez"_cp) + " ");
  // Several incomplete shapes are covered by neighbouring lines: entry 12 has a blank name and
  // only a hint, and entry 13 on the next line has a name and an empty hint.
  l.push_back("12|   |Indice du vehicule");
  l.push_back("13|REER|");
  // FixtureChart has no entry 999, and the line after it has a word where the ID belongs. Both are
  // lines that match no entry of the fixture, so adding an entry 999 to the chart would change
  // what this block exercises.
  l.push_back("999|Inconnu|Inconnu");
  l.push_back("bad|Mauvais|Mauvais");
  l.push_back("-");
  // tax labels
  l.push_back("T1=Ligne un");
  // T2 is left out although the fixture's tax labels hold T1, T2 and T3, so one label has no
  // French text. The same block thus covers both a translated label and an untranslated one.
  l.push_back("T3=Ligne trois");
  l.push_back("-");
  // accounts
  l.push_back("A1_HM|Maison");
  // The name begins with a space after the separator, and the next line names an account ZZZ that
  // FixtureChart does not hold.
  l.push_back("E1_PT| Portefeuille ouvert");
  l.push_back("ZZZ|Rien");
  l.push_back("-");
  // life values
  for (int k = 1; k <= 20; ++k)
    l.push_back("Valeur " + std::to_string(k) + "|Description " + std::to_string(k));
  // Twenty described values and five spare lines make a block of 25. The attitudes below are built
  // the same way, with 27 texts and five spares making 32. The spares keep the same fixed wording,
  // so they are easy to tell from the numbered texts.
  for (int k = 0; k < 5; ++k) l.push_back("spare");
  l.push_back("-");
  // attitudes
  for (int k = 1; k <= 27; ++k) l.push_back(std::string("Énoncé "_cp) + std::to_string(k));
  for (int k = 0; k < 5; ++k) l.push_back("spare");
  l.push_back("-");
  // French names
  l.push_back(std::string("Partnership=Société de personnes"_cp));
  l.push_back("John=Jean");
  l.push_back("-");
  // spare list
  l.push_back("spare line");
  l.push_back("-");
  // allocation names
  l.push_back("Geo2=" + std::string("États-Unis"_cp));
  // Geo1 stands between two identical Geo2 lines, so the block is neither sorted nor free of
  // duplicates. Anyone tidying this list would remove exactly those two properties.
  l.push_back("Geo1=Canada");
  l.push_back("Geo2=" + std::string("États-Unis"_cp));
  l.push_back("-");
  // attitude groups
  for (int k = 1; k <= 9; ++k)
    l.push_back("Groupe " + std::to_string(k) + "|Description du groupe " + std::to_string(k));
  l.push_back("-");
  // spare sorted list
  l.push_back("b");
  // The two lines come in descending order on purpose of the block being one that is sorted: b is
  // written first, a second.
  l.push_back("a");
  l.push_back("-");
  // item settings
  l.push_back("11|Label|" + std::string("Étiquette"_cp));
  // Entry 31 has no settings in FixtureChart, so Caption names a setting that entry does not have,
  // whereas Label on the line before matches entry 11's Label=Main. Giving the employment entry a
  // Caption would turn this into an ordinary match.
  l.push_back("31|Caption|Titre");
  return l;
}

// Joins the lines with CR LF, including one after the last line, and then converts the whole text
// once. The input must be code page 1252 bytes, as FixtureFrenchLines returns them; UTF-8 input
// would be converted a second time. The file is always named French.dat, so a second call for the
// same folder uses the same path.
std::string WriteFrenchFile(const std::string& folder, const std::vector<std::string>& lines,
                            FrenchEncoding encoding) {
  std::string text;
  for (const auto& s : lines) text += s + "\r\n";
  std::string bytes;
  switch (encoding) {
    case FrenchEncoding::Ansi:
      bytes = text;
      break;
    case FrenchEncoding::Utf8Bom:
      // The three leading bytes are the UTF-8 byte order mark. Only the text after them is
      // converted: the mark is already in its final form and would be spoiled by a conversion from
      // code page 1252.
      bytes = "\xEF\xBB\xBF" + zq::Cp1252ToUtf8(text);
      break;
    case FrenchEncoding::Utf16LeBom: {
      bytes = "\xFF\xFE";
      // Reading the bytes as unsigned char matters, because a plain char may be signed and an
      // accented letter such as 0xE9 would then arrive as a negative number. Each code point is
      // written low byte first, so that letter becomes E9 00 and the euro sign, U+20AC, becomes AC
      // 20. Code page 1252 holds no character above U+FFFF, so two bytes per character are enough
      // and no surrogate pairs arise.
      for (unsigned char b : text) {
        const char32_t cp = zq::Cp1252ToCodePoint(b);
        bytes += static_cast<char>(cp & 0xFF);
        bytes += static_cast<char>((cp >> 8) & 0xFF);
      }
      break;
    }
  }
  const std::string path = folder + "/French.dat";
  WriteFileBytes(path, bytes);
  return path;
}

// ---- capital assets ----

FxAssetChart AddAssetEntries(zq::TEntries& Chart) {
  // Adds two root assets with the same twenty role children and returns their entries, which a
  // test passes on to NewAsset. The lambdas share the chart's type list, and missing types are
  // created while the entries are being added, so the list may be longer afterwards.
  auto& types = Chart.lEntryTypes;
  // The type of that ID (0: any type that stores pays), added when the chart has none.
  auto type = [&](std::uint8_t id) {
    // The first type in list order that meets either condition is taken, so for a nonzero id only
    // the ID counts. A type found this way is used as it is; its store type is not looked at.
    for (int i = 0; i < types.Count(); ++i)
      if (types.Get(i)->ID == id || (id == 0 && types.Get(i)->StoreType == 2)) return types.Get(i);
    // A missing type is created under the ID asked for, with 200 standing in for id 0: id 14 gives
    // "Type14" and id 0 gives "Type200". It is given store type 2, so a later request for id 0 can
    // find it. Since the list owns it afterwards, the pointer is fetched back as the last element.
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = id ? id : 200;
    t->Name = "Type" + std::to_string(t->ID);
    t->StoreType = 2;
    t->Multi = true;
    types.Add(std::move(t));
    return types.Get(types.Count() - 1);
  };
  // Differs from AccEntry in two ways that matter when copying code: FPay keeps TEntry's default,
  // and I_T is 5 for children as well as for roots. NewAsset copes with the latter by walking
  // Entry->Children and making one child item for each.
  auto add = [&](std::int32_t id, std::int32_t cls, zq::TEntry* parent) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = cls;
    e->EntryType = type(0);
    e->I_T = 5;
    e->fName = "Entry " + std::to_string(id);
    return PlaceChartEntry(Chart, parent, std::move(e));
  };
  struct Child {
    std::int32_t ID;
    std::uint8_t Type;  // 0: the plain pays type
    const char* Hint;
    const char* Accounts;
  };
  static const Child kChildren[] = {
      {1, 8, "Ownership", ""},          {2, 9, "Buy sell", ""},
      {3, 10, "Rate", ""},              {4, 0, "S", "I1_SELL"},
      {5, 0, "CG", "TI_CG,TI_CGL"},     {6, 0, "CGLoss", ""},
      {7, 0, "Estimated sale", "SLEST"}, {8, 0, "EstCG", "TI_CG"},
      {9, 0, "DON", ""},                {10, 0, "DONCG", ""},
      {11, 0, "BQST", ""},              {12, 0, "BOOK", ""},
      {13, 0, "ACB", ""},               {14, 0, "Land Transfer Tax", ""},
      {15, 0, "DeemedCG", ""},          {16, 14, "Property taxes", ""},  // an expense
      {17, 0, "Payable property taxes", ""}, {18, 0, "Property tax deferral", ""},
      {19, 47, "Beneficiaries", ""},    {20, 0, "Will beneficiaries", "WILLxB"},
  };
  FxAssetChart r;
  auto asset = [&](std::int32_t id, const char* name, zq::TEntryGrp grp) {
    zq::TEntry* e = add(id, 1, nullptr);
    e->fName = name;
    e->fHint = name;
    e->Groups.Include(grp);
    for (const Child& c : kChildren) {
      // Child IDs are the asset's ID times 1000 plus the role number, so the residence, entry 1,
      // has children 1001 to 1020 and the personal property 2001 to 2020. The child's fName stays
      // the "Entry 1004" form that add gives it; the text identifying the role goes into fHint
      // alone.
      zq::TEntry* ch = add(id * 1000 + c.ID, 0, e);
      // A role with type 0 in the table keeps the plain pays type that add has already assigned.
      // Only ownership, buy and sell, rate, property taxes and beneficiaries exchange it for a
      // specific one.
      if (c.Type) ch->EntryType = type(c.Type);
      ch->fHint = c.Hint;
      ch->Accounts = c.Accounts;
    }
    return e;
  };
  r.Home = asset(1, "Residence", zq::EGRP_HOME);
  r.PersProp = asset(2, "Personal property", zq::EGRP_PERSPROP);
  return r;
}

// ---- loans family ----

namespace {

// General maker used by most of the blocks that follow. Unlike AccEntry it picks the type itself,
// from the store type asked for, and it never adds one: if the chart has no suitable type,
// EntryType is left unset. Blocks that need a special type assign it on the returned pointer
// afterwards. As in AccEntry, a null Parent makes a root, and I_T is 20 for a child and 5 for a
// root.
zq::TEntry* LoanEntry(zq::TEntries& Chart, zq::TEntry* Parent, std::int32_t ID, std::int32_t Class,
                      int StoreType, const std::string& Name, const std::string& Hint) {
  auto e = std::make_unique<zq::TEntry>();
  e->EntryID = ID;
  e->ItemClassNo = Class;
  // The first type that stores what is asked (not the beneficiaries' type 47).
  for (int i = 0; i < Chart.lEntryTypes.Count() && !e->EntryType; ++i)
    if (Chart.lEntryTypes.Get(i)->StoreType == StoreType && Chart.lEntryTypes.Get(i)->ID != 47)
      e->EntryType = Chart.lEntryTypes.Get(i);
  e->FPay = zq::FP_ALL;
  e->I_T = Parent ? 20 : 5;
  e->fName = Name;
  e->fHint = Hint;
  return PlaceChartEntry(Chart, Parent, std::move(e));
}

}  // namespace

// Gives each of four loan entries the same thirteen roles. The mortgage serves as a model
// elsewhere: annuities, loans between corporations and family loans copy its children, so a role
// added here turns up there too. Nothing checks for existing entries, which is why callers test
// for the mortgage's DeductInterest child before they call.
void AddLoanEntries(zq::TEntries& Chart) {
  const struct {
    std::int32_t ID, Class;
    const char* Name;
  } loanEntries[] = {{loans::kMortgage, 5, "Mortgage"},
                     {loans::kMortgage100, 66, "Investment loan"},
                     {loans::kInvMort, 27, "Loan to a person"},
                     {loans::kLoanToPartnership, 222, "Loan to a partnership"}};
  const struct {
    loans::Role Role;
    std::int32_t Class;
    const char* Name;
    const char* Hint;
  } roles[] = {{loans::kOwnership, -3, "Balance", "Balance"},
               {loans::kPayments, 0, "Payments", "Mortgage Payments"},
               {loans::kInterest, 0, "Interest", "Interest"},
               {loans::kPrepayments, 0, "Prepayments", "Prepayments"},
               {loans::kInsurance, 0, "Insurance", "Insurance"},
               {loans::kProceeds, -1, "Proceeds", "Proceeds"},
               {loans::kPaidByEstate, -2, "Paid by the estate", "Paid by the estate"},
               {loans::kTransfered, -7, "Transferred", "Transferred to heirs"},
               {loans::kTaxExp, -13, "Deductible interest", "Deductible interest"},
               {loans::kBook, 0, "Book value", "BOOK"},
               {loans::kAlimonyReceived, 0, "Alimony received", "Alimony received"},
               {loans::kAlimonyPayed, 0, "Alimony payed", "Alimony payed"},
               {loans::kDeductInterest, 0, "DeductInterest", "Deductible between two dates"}};
  for (const auto& l : loanEntries) {
    zq::TEntry* loan = LoanEntry(Chart, nullptr, l.ID, l.Class, 2, l.Name, l.Name);
    // The account code goes on the loan entry only; its children keep an empty Accounts. Child IDs
    // are the loan's ID plus the role number and therefore positive, so the four loan IDs must lie
    // further apart than the largest role number.
    loan->Accounts = "L_MRG";
    for (const auto& r : roles) LoanEntry(Chart, loan, l.ID + r.Role, r.Class, 2, r.Name, r.Hint);
  }
}

// ---- capital assets: depreciable class assets, parts, eligible capital, franchises ----

FxClassAssetChart AddClassAssetEntries(zq::TEntries& Chart) {
  // Adds ten root assets that share one child table, the arguments of the asset lambda deciding
  // about the rate child and the vehicle settings. The entries are returned by name so that tests
  // need not repeat the IDs.
  auto& types = Chart.lEntryTypes;
  auto type = [&](std::uint8_t id) -> zq::TEntryType* {
    for (int i = 0; i < types.Count(); ++i)
      if (types.Get(i)->ID == id || (id == 0 && types.Get(i)->StoreType == 2)) return types.Get(i);
    // No type is created here, in contrast to AddAssetEntries. The chart must already hold types
    // 8, 9, 10 and 47 as well as one that stores pays, or the children concerned get a null
    // EntryType. Running AddAssetEntries beforehand provides all of them.
    return nullptr;
  };
  auto add = [&](std::int32_t id, std::int32_t cls, zq::TEntry* parent, const char* name) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = cls;
    e->EntryType = type(0);
    e->I_T = 5;
    e->fName = name;
    e->fHint = name;
    return PlaceChartEntry(Chart, parent, std::move(e));
  };
  struct Child {
    std::int32_t ID;
    std::uint8_t Type;
    const char* Name;
    const char* Accounts;
    std::int32_t ClassNo;
  };
  static const Child kChildren[] = {
      {1, 8, "Ownership", "", 0},     {2, 9, "Buy sell", "", 0},      {3, 10, "Rate", "", 0},
      {4, 0, "A", "", 0},             {5, 0, "D", "", 0},             {6, 0, "CCA", "", 0},
      {7, 0, "S", "I1_SELL", 0},      {8, 0, "CG", "TI_CG,TI_CGL", 0}, {9, 0, "Estimated sale", "SLEST", 0},
      {10, 0, "EstCG", "TI_CG", 0},   {11, 0, "BOOK", "", 0},         {12, 0, "ACB", "", 0},
      {13, 0, "L", "", 0},            {14, 0, "Luxury tax", "", 0},   {15, 0, "SpendCashS", "", 0},
      {16, 0, "CCACG", "", 0},        {17, 47, "Beneficiaries", "", 0}, {18, 0, "Current pay", "", -10},
  };
  auto asset = [&](std::int32_t id, std::int32_t row, const char* name, bool withRate, bool vehicle) {
    zq::TEntry* e = add(id, row, nullptr, name);
    if (vehicle) {
      // The group and the setting always come together, so the two car entries are vehicles with a
      // threshold of 100000 and the remaining eight assets have neither.
      e->Groups.Include(zq::EGRP_VEHICLE);
      e->SpecProps.Add("Threshold=100000");
    }
    for (const Child& c : kChildren) {
      // Role 3, the rate, is made only on request, and of the ten assets only the land part asks
      // for it. Skipping it leaves a gap and moves nothing, since IDs come from the table's
      // number: equipment 8101 has 8101002 and 8101004 but no 8101003.
      if (c.ID == 3 && !withRate) continue;
      zq::TEntry* ch = add(id * 1000 + c.ID, c.ClassNo, e, c.Name);
      if (c.Type) ch->EntryType = type(c.Type);
      ch->Accounts = c.Accounts;
    }
    return e;
  };
  FxClassAssetChart r;
  r.Equipment = asset(8101, 2, "Equipment", false, false);
  r.Car = asset(8102, 2, "Car", false, true);
  r.LandPart = asset(8103, 71, "Land part", true, false);
  r.BuildingPart = asset(8104, 72, "Building part", false, false);
  r.Goodwill = asset(8105, 17, "Goodwill", false, false);
  r.Franchise = asset(8106, 18, "Franchise", false, false);
  r.CorpEquipment = asset(8107, 81, "Corporate equipment", false, false);
  r.CorpCar = asset(8108, 81, "Corporate car", false, true);
  r.CorpGoodwill = asset(8109, 82, "Corporate goodwill", false, false);
  r.CorpFranchise = asset(8110, 83, "Corporate franchise", false, false);
  return r;
}

// ---- private-corporation shares family ----

FxCorporateChart AddCorporateEntries(zq::TEntries& Chart) {
  // Adds the shares, the growing shares and the debt of a private corporation. The type lambda
  // creates what is missing and, for id 0, passes over type 47, so an ordinary role does not
  // receive the beneficiaries' type.
  auto& types = Chart.lEntryTypes;
  auto type = [&](std::uint8_t id) {
    for (int i = 0; i < types.Count(); ++i)
      if (types.Get(i)->ID == id || (id == 0 && types.Get(i)->StoreType == 2 && types.Get(i)->ID != 47))
        return types.Get(i);
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = id ? id : 200;
    t->Name = "Type" + std::to_string(t->ID);
    t->StoreType = 2;
    t->Multi = true;
    types.Add(std::move(t));
    return types.Get(types.Count() - 1);
  };
  auto add = [&](std::int32_t id, std::int32_t cls, zq::TEntry* parent, const char* name, const char* hint,
                 std::uint8_t typeID, const char* accounts) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = cls;
    e->EntryType = type(typeID);
    e->I_T = parent ? 20 : 5;
    e->FPay = zq::FP_ALL;
    e->fName = name;
    e->fHint = hint;
    e->Accounts = accounts;
    return PlaceChartEntry(Chart, parent, std::move(e));
  };
  struct Child {
    std::int32_t Class;
    std::uint8_t Type;
    const char* Name;
    const char* Hint;
    const char* Accounts;
  };
  // A child's ID is the entry's ID plus its place in this table, counted from 1, so the order of
  // the rows is part of the data: the cost base is +7 and the gain at death +22. A new row belongs
  // at the end. Even there it takes +23, which the growing shares use for their rate and
  // AddCorpInterestEntries uses for a child of its own, so both would have to move.
  static const Child kShareChildren[] = {
      {0, 8, "Ownership", "Ownership", ""},   {0, 9, "Buy sell", "Buy sell", ""},
      {0, 0, "Sale", "S", "I1_SELL"},         {0, 0, "Gain", "CG", "TI_CG,TI_CGL"},
      {0, 0, "Gain 50", "CG50", "TI_CG50"},   {0, 0, "Deduction gain", "CGDD", ""},
      {0, 0, "Cost base", "ACB", ""},         {0, 0, "Book", "BOOK", ""},
      {0, 0, "Donation", "DON", ""},          {-21, 0, "Dividends", "Income", ""},
      {-23, 0, "Losses", "Loss", ""},         {-24, 0, "Tax benefit", "TaxBen", ""},
      {-25, 0, "Net operating income", "NetOpInc", ""},
      {-34, 0, "Cash dividends", "CashPaidDivs", ""},
      {-36, 0, "Redemptions", "Redemptions", ""}, {-38, 0, "Redemption notes", "RedemptionsPN", ""},
      {-39, 0, "Redemption dividends", "RedemptionsTax", ""}, {0, 0, "LQD", "Liquidate", ""},
      {0, 0, "Estimated sale", "Estimated sale", "SLEST"},
      {0, 47, "Beneficiaries", "Beneficiaries", ""}, {0, 0, "Will beneficiaries", "Will", "WILLxB"},
      {0, 0, "Gain at death", "EstCG", "TI_CG"},
  };
  static const Child kDebtChildren[] = {
      {0, 8, "Ownership", "Ownership", ""}, {0, 9, "Buy sell", "Buy sell", ""},
      {0, 0, "Sale", "S", "I1_SELL"},       {0, 0, "Gain", "CG", "TI_CG,TI_CGL"},
      {-21, 0, "Interest", "Income", ""},   {0, 0, "Deemed gain", "DeemedCG", ""},
  };
  FxCorporateChart r;
  auto item = [&](std::int32_t id, std::int32_t cls, const char* name, const Child* first, const Child* last,
                  bool rate) {
    zq::TEntry* e = add(id, cls, nullptr, name, name, 0, "");
    // k counts along with the table and stands one past the last row when the loop ends. The rate
    // entry uses that value: after 22 share children it becomes the entry's ID plus 23. Declaring
    // k outside the loop is what makes this possible.
    int k = 1;
    for (const Child* c = first; c != last; ++c, ++k) add(id + k, c->Class, e, c->Name, c->Hint, c->Type, c->Accounts);
    if (rate) add(id + k, 0, e, "Rate", "Rate", 10, "");
    return e;
  };
  r.Shares = item(corporate::kShares, 23, "Private corporation shares", std::begin(kShareChildren),
                  std::end(kShareChildren), false);
  // Uses the same child table as the shares above and differs by the extra rate child. The
  // children of the two entries therefore sit at equal offsets, and a test can address a role in
  // either of them with one number.
  r.GrowingShares = item(corporate::kGrowingShares, 23, "Growing shares", std::begin(kShareChildren),
                         std::end(kShareChildren), true);
  r.Debt = item(corporate::kDebt, 22, "Private corporation debt", std::begin(kDebtChildren),
                std::end(kDebtChildren), false);
  return r;
}


// ---- life insurance policy family ----

namespace {

// The chart's entry type of that ID, added (storing pays) when it has none.
zq::TEntryType* PolicyEntryType(zq::TEntries& Chart, std::uint8_t ID) {
  // Looks only at the ID, so a type that is already there is returned whatever its name or store
  // type. A new one is named "Ownership" plus the ID even when it serves another purpose, 47 for
  // beneficiaries or 10 for a rate. Some callers ignore the result and call it only to make sure
  // that the type exists. Null is returned if the list refuses the new type.
  for (int i = 0; i < Chart.lEntryTypes.Count(); ++i)
    if (Chart.lEntryTypes.Get(i)->ID == ID) return Chart.lEntryTypes.Get(i);
  auto t = std::make_unique<zq::TEntryType>();
  t->ID = ID;
  t->Name = "Ownership" + std::to_string(ID);
  t->StoreType = 2;
  t->Multi = true;
  return Chart.lEntryTypes.Add(std::move(t)) >= 0 ? Chart.lEntryTypes.Get(Chart.lEntryTypes.Count() - 1) : nullptr;
}

// The role children of a line of credit under Line (IDs Line's + the role offset).
void AddLineRoles(zq::TEntries& Chart, zq::TEntry* Line) {
  // Puts the same ten role children under any line of credit, so policy loans, shareholder loans
  // and plain lines look alike to the tests. Line must not be null, since its ID is the base of
  // the child IDs. The roles come from LoanEntry with the plain pays type, and only the balance is
  // then switched to type 44.
  const struct {
    lines::Role Role;
    std::int32_t Class;
    const char* Name;
  } roles[] = {{lines::kOwnership, 0, "Balance"},  {lines::kPayDowns, -1, "Pay-downs"},
               {lines::kPrincPays, -2, "Principal"}, {lines::kInterest, -3, "Interest"},
               {lines::kDedInterest, -11, "Deductible interest"}, {lines::kInsurance, -4, "Insurance"},
               {lines::kDraws, -5, "Draws"},        {lines::kLiabilities, -10, "Liabilities"},
               {lines::kAutoReturn, -8, "Returned"}, {lines::kGuaranteeFee, -70, "Guarantee fee"}};
  for (const auto& r : roles) {
    zq::TEntry* e = LoanEntry(Chart, Line, Line->EntryID + r.Role, r.Class, 2, r.Name, r.Name);
    if (r.Role == lines::kOwnership) e->EntryType = PolicyEntryType(Chart, 44);
  }
}

}  // namespace

void AddPolicyEntries(zq::TEntries& Chart) {
  // Called first for its side effect. LoanEntry below needs some type that stores pays and adds
  // none, so on a chart without one the new type 8 is what it finds. Moving this line below the
  // first LoanEntry would leave the policy entry without a type in such a chart.
  PolicyEntryType(Chart, 8);
  zq::TEntry* policy = LoanEntry(Chart, nullptr, policies::kPolicy, policies::kPolicyRow, 2, "Life insurance",
                                 "Life insurance");
  const struct {
    policies::Role Role;
    std::int32_t Class;
    const char* Name;
  } roles[] = {{policies::kOwnership, 0, "Ownership"},         {policies::kExpense, -2, "Premiums"},
               {policies::kBenefits, policies::kInsBenefitsRow, "Insured"},          {policies::kBenefVal, -3, "Death benefit"},
               {policies::kCashVal, -4, "Cash value"},         {policies::kNCPI, -50, "Cost of insurance"},
               {policies::kPremiums, -11, "Premium schedule"}, {policies::kACB, -9, "Cost basis"},
               {policies::kCSVRedemp, -10, "Withdrawals"},     {policies::kBeneficiaries, 0, "Beneficiaries"}};
  for (const auto& r : roles) {
    zq::TEntry* e = LoanEntry(Chart, policy, policies::kPolicy + r.Role, r.Class, 2, r.Name, r.Name);
    // LoanEntry has just given the role the plain pays type; ownership and beneficiaries exchange
    // it for 8 and 47. The copies made in AddPolicyKindEntries and AddNeedsEntries carry EntryType
    // over for the same reason.
    if (r.Role == policies::kOwnership) e->EntryType = PolicyEntryType(Chart, 8);
    if (r.Role == policies::kBeneficiaries) e->EntryType = PolicyEntryType(Chart, 47);
  }
  const struct {
    std::int32_t ID, Row;
    const char* Name;
  } loans[] = {{policies::kBankLoan, lines::kInsBLoanRow, "Bank loan"},
               {policies::kPolicyLoan, lines::kInsPLoanRow, "Policy loan"},
               {policies::kGuaranteedLoan, lines::kInsSBLoanRow, "Guaranteed loan"}};
  // The three loans are children of the policy, and each has the roles of a line of credit below
  // it, three levels in all. Code that walks the policy's children meets the loans among the roles
  // and has to leave them out when it wants roles only.
  for (const auto& l : loans) AddLineRoles(Chart, LoanEntry(Chart, policy, l.ID, l.Row, 2, l.Name, l.Name));
  // This line of credit is a root of its own and no part of the policy. AddLineEstateEntries
  // relies on it: when the chart has no such line, it calls this whole function to get one.
  AddLineRoles(Chart, LoanEntry(Chart, nullptr, lines::kLine, lines::kLineRow, 2, "Line of credit", "Line of credit"));
}


// ---- annuities (loans family) ----


void AddAnnuityEntries(zq::TEntries& Chart) {
  // Tests for the last role AddLoanEntries makes and not for the mortgage itself, because a chart
  // can hold a mortgage entry without the full set of roles. The model's children are copied
  // below, so the complete set has to be there first.
  if (!Chart.GetEntryByID(loans::kMortgage + loans::kDeductInterest)) AddLoanEntries(Chart);
  const struct {
    std::int32_t ID;
    std::int32_t Class;
    const char* Name;
    bool Deposits;
  } entries[] = {{annuities::kAnnuity, kRowTAnnuity, "Annuity", false},
                 {annuities::kDepositAnnuity, kRowTAnnuity, "Deposit annuity", true},
                 {annuities::kVariableAnnuity, kRowTVariableAnnuity, "Variable annuity", false},
                 {annuities::kALDA, kRowTALDA, "Deferred annuity", false}};
  const zq::TEntry* model = Chart.GetEntryByID(loans::kMortgage);
  for (const auto& a : entries) {
    zq::TEntry* e = LoanEntry(Chart, nullptr, a.ID, a.Class, 2, a.Name, a.Name);
    // The annuity repeats the mortgage's children at the same distance from its own ID: a role at
    // mortgage + 3 becomes annuity + 3. Class, name and hint are copied, whereas the type is
    // chosen afresh by LoanEntry and Accounts stays empty. New entries go under e, so the list
    // being walked does not change.
    for (const auto& c : model->Children)
      LoanEntry(Chart, e, a.ID + (c->EntryID - loans::kMortgage), c->ItemClassNo, 2, c->fName, c->fHint);
    const struct {
      annuities::Role Role;
      std::int32_t Class;
      const char* Name;
    } own[] = {{annuities::kTaxInc, -14, "Taxable income"},
               {annuities::kTaxInc1, -16, "Taxable income from 65"},
               {annuities::kDeposits, -17, "Deposits"},
               {annuities::kDepositTaxes, -18, "Return on deposits"},
               {annuities::kWithdrawals, -19, "Withdrawals"},
               {annuities::kPrincPayment, 0, "Principal Payment"},
               {annuities::kIntPayment, 0, "Interest Payment"}};
    // Classes -17 to -19, the deposits, the return on them and the withdrawals, are made only for
    // the entry whose Deposits flag is set. The other rows pass the test for each annuity: -14 and
    // -16 are above -17, and so is 0. A further row with a class between -17 and -19 would be
    // subject to the same restriction.
    for (const auto& r : own)
      if (a.Deposits || r.Class > -17 || r.Class < -19) LoanEntry(Chart, e, a.ID + r.Role, r.Class, 2, r.Name, r.Name);
    // Two beneficiary entries are made, and they are not interchangeable. This one gets type 47
    // and the code PEWILLxSxExl, while the will beneficiaries keep the plain pays type and get
    // PEWILLxB.
    zq::TEntry* estate = LoanEntry(Chart, e, a.ID + annuities::kBeneficiaries, 0, 2, "Beneficiaries", "Beneficiaries");
    estate->EntryType = PolicyEntryType(Chart, 47);
    estate->Accounts = "PEWILLxSxExl";
    LoanEntry(Chart, e, a.ID + annuities::kBeneficiaries1, 0, 2, "Will beneficiaries", "Will beneficiaries")->Accounts =
        "PEWILLxB";
    // The interest-rate child exists for the variable annuity alone and has type 10, which is
    // created if the chart lacks it. For the other three annuities a lookup of that ID finds
    // nothing.
    if (a.Class == kRowTVariableAnnuity)
      LoanEntry(Chart, e, a.ID + annuities::kIntRate, 0, 2, "Interest rate", "Interest rate")->EntryType =
          PolicyEntryType(Chart, 10);
  }
  // These two entries ask for store type 1, not 2. LoanEntry does not create types, so in a chart
  // without a type of that store type they come out with no EntryType.
  LoanEntry(Chart, nullptr, annuities::kLRIF, kRowTLRIF, 1, "Locked-in fund", "Locked-in fund");
  LoanEntry(Chart, nullptr, annuities::kRRSP, kRowTRRSP, 1, "Savings plan", "Savings plan");
}

// ---- deposit accounts and cards (loans family) ----

void AddDepositEntries(zq::TEntries& Chart) {
  // Builds a savings account with four roles, a chequing account with none, a card and a farm
  // account. The chequing entry has the same class row as the savings entry, so together they give
  // an account with role children and one without. No check for existing entries is made.
  zq::TEntry* savings = LoanEntry(Chart, nullptr, deposits::kSavings, kRowTBankAccount, 2,
                                  "Savings account", "Savings");
  LoanEntry(Chart, savings, deposits::kSavings + deposits::kIncome, -1, 2, "Interest", "Interest");
  LoanEntry(Chart, savings, deposits::kSavings + deposits::kPaidValues, -2, 2, "Paid", "Paid");
  LoanEntry(Chart, savings, deposits::kSavings + deposits::kWithdrawals, -23, 2, "Withdrawals", "Withdrawals");
  LoanEntry(Chart, savings, deposits::kSavings + deposits::kTransferInto, -68, 2, "Contributions", "Contributions");
  LoanEntry(Chart, nullptr, deposits::kChequing, kRowTBankAccount, 2, "Chequing account", "Chequing");
  zq::TEntry* card = LoanEntry(Chart, nullptr, deposits::kCard, kRowTCreditCard, 2, "Credit card", "Card");
  LoanEntry(Chart, card, deposits::kCard + deposits::kPayments, -1, 2, "Payments", "Payments");
  LoanEntry(Chart, card, deposits::kCard + deposits::kPayDowns, -2, 2, "Pay-downs", "Pay-downs");
  zq::TEntry* farm = LoanEntry(Chart, nullptr, deposits::kFarm, kRowTAgriInvestProgram, 2,
                               "Farm savings account", "Farm savings");
  // Both deposit roles of the farm account have the same class row, so only ID and hint tell them
  // apart. Their IDs are complete constants, whereas the savings and card children above are
  // formed as the parent's ID plus a role offset.
  const std::int32_t con = kRowTAgriInvestProgramCon;
  LoanEntry(Chart, farm, deposits::kFarmYourCon, con, 2, "Your deposits", "Your deposits");
  LoanEntry(Chart, farm, deposits::kFarmGovCon, con, 2, "Government contributions", "Government contributions");
  LoanEntry(Chart, farm, deposits::kFarmWithdrawals, -23, 2, "Withdrawals", "Withdrawals");
  LoanEntry(Chart, farm, deposits::kFarmTaxed, 0, 2, "Taxed income", "Taxed Income");
}

// ---- reverse mortgage (loans family) ----

void AddRevMortgageEntries(zq::TEntries& Chart) {
  const std::int32_t row = kRowTRevMortgage;
  zq::TEntry* rm = LoanEntry(Chart, nullptr, revmort::kRevMortgage, row, 2, "Reverse mortgage", "Reverse mortgage");
  // The place in this list decides both numbers: the i-th name, counted from 0, gets the ID base +
  // 1 + i and the class -1 - i. The fee, third in the list, is thus +3 with class -3. The loop
  // bound is the literal 6 and has to follow any change in the number of names.
  const char* names[] = {"Draws", "Repayments", "Fee", "Paid by the estate", "Interest", "Lump sum"};
  for (int i = 0; i < 6; ++i) LoanEntry(Chart, rm, revmort::kRevMortgage + 1 + i, -1 - i, 2, names[i], names[i]);
  LoanEntry(Chart, nullptr, revmort::kProperty, 0, 2, "Property", "Property");
}

// ---- government pensions (loans family) ----

void AddGovPensionEntries(zq::TEntries& Chart) {
  // The seven benefits follow the same scheme as the reverse mortgage's roles: the place in the
  // list gives the ID offset and the negative class, so the children's benefit is +3 with class
  // -3. The income supplement and the survivor pension are roots without children.
  zq::TEntry* g = LoanEntry(Chart, nullptr, govpen::kOASCPP, kRowTOAS_CPP, 2, "Government pensions", "Government pensions");
  const char* names[] = {"OAS", "CPP/QPP", "Children's benefit", "Death benefit", "Orphans' benefit",
                         "Contributions", "Post-retirement benefit"};
  for (int i = 0; i < 7; ++i) LoanEntry(Chart, g, govpen::kOASCPP + 1 + i, -1 - i, 2, names[i], names[i]);
  LoanEntry(Chart, nullptr, govpen::kGIS, kRowTGIS, 2, "Income supplement", "Income supplement");
  zq::TEntry* us = LoanEntry(Chart, nullptr, govpen::kUSSS, kRowTUSSocialSecurity, 2, "Social security", "Social security");
  LoanEntry(Chart, us, govpen::kUSSS + 1, 0, 2, "Social security income", "Income");
  LoanEntry(Chart, nullptr, govpen::kSurvivorPension, 0, 2, "Survivor pension", "Survivor pension");
}


// ---- buildings and land family ----

zq::TEntry* AddBldLndEntry(zq::TEntries& Chart, std::int32_t ID, std::int32_t Row) {
  // Makes a property entry with two parts, its own income and expense roles and a mortgage, all
  // numbered from the ID passed in. Because ID and class row are arguments, the business building
  // and the corporate residence reuse it. Types that are missing are created on the way, and
  // callers such as AddBusBuildEntries depend on that.
  auto& types = Chart.lEntryTypes;
  auto type = [&](std::uint8_t id) -> zq::TEntryType* {
    for (int i = 0; i < types.Count(); ++i)
      if (types.Get(i)->ID == id || (id == 0 && types.Get(i)->StoreType == 2)) return types.Get(i);
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = id ? id : 200;
    t->Name = "Type" + std::to_string(t->ID);
    t->StoreType = 2;
    t->Multi = true;
    types.Add(std::move(t));
    return types.Get(types.Count() - 1);
  };
  auto add = [&](std::int32_t id, std::int32_t cls, zq::TEntry* parent, std::uint8_t t, const char* hint) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = cls;
    e->EntryType = type(t);
    e->FPay = zq::FP_ALL;
    e->DefPays = t == 8;  // an ownership holds a pay for every year
    e->I_T = parent ? 20 : 5;  // the role children come with the item
    e->fName = hint;
    e->fHint = hint;
    return PlaceChartEntry(Chart, parent, std::move(e));
  };
  zq::TEntry* e = add(ID, Row, nullptr, 0, "Building and land");
  // All IDs below derive from ID * 100. For ID 50 the base is 5000: the building is 5001, the land
  // 5002, the own roles 5011 to 5034 and the mortgage 5040 to 5043. The children of the two parts
  // multiply by 100 once more, so ID * 10000 must fit in 32 bits, which limits ID to about
  // 214,000.
  const std::int32_t base = ID * 100;
  static const struct {
    std::int32_t Class;
    std::uint8_t Type;
    const char* Hint;
  } kPartChildren[] = {{0, 8, "Ownership"}, {0, 9, "Buy sell"}, {0, 10, "Rate"}, {0, 0, "A"},
                       {0, 0, "D"},         {0, 0, "CCA"},     {0, 0, "S"},     {0, 0, "CG"},
                       {0, 0, "BOOK"},      {0, 0, "ACB"}};
  // Both parts get the same ten children, numbered by their place in the table: with the building
  // at 5001, its ownership is 500101 and its cost base 500110. The parts hang under e, which the
  // lambda captures, so it can run only after the property entry has been placed.
  auto part = [&](std::int32_t id, std::int32_t row, const char* hint) {
    zq::TEntry* p = add(id, row, e, 0, hint);
    std::int32_t k = 0;
    for (const auto& c : kPartChildren) add(id * 100 + ++k, c.Class, p, c.Type, c.Hint);
  };
  part(base + 1, 72, "Building");
  part(base + 2, 71, "Land");
  static const struct {
    std::int32_t Class;
    std::uint8_t Type;
    const char* Hint;
  } kChildren[] = {
      {0, 8, "Ownership"}, {0, 9, "Buy sell"}, {0, 10, "Rate"},
      {-1, 0, "Gross income"}, {-2, 0, "Net income"}, {-3, 0, "Net losses"}, {-4, 0, "Total income"},
      {-8, 0, "Net income 1"}, {-9, 0, "Min tax"}, {0, 0, "CCA"}, {0, 0, "S"}, {0, 0, "CG"}, {0, 0, "BOOK"},
      {0, 0, "ACB"}, {-7, 0, "Property taxes"}, {-6, 0, "Operating expenses"}, {-5, 0, "Other income"},
      {-22, 0, "Repairs"}, {0, 0, "Property Taxes No Rent"}, {0, 0, "Repairs / Other /Decorating No Rent"},
      {0, 0, "Operating expenses No Rent"}, {0, 0, "Deductible interest No Rent"}, {0, 0, "CCA No Rent"},
      {0, 47, "Beneficiaries"},
  };
  // Counting starts after 10, so the first own role gets base + 11. The numbers 1 and 2 belong to
  // the parts, and the 24 rows of the table end at base + 34, below the mortgage at base + 40.
  // More than five further rows would run into the mortgage's IDs.
  std::int32_t k = 10;
  for (const auto& c : kChildren) add(base + ++k, c.Class, e, c.Type, c.Hint);
  // A financing mortgage (row 5) with its balance, payments and interest.
  zq::TEntry* loan = add(base + 40, 5, e, 0, "Mortgage");
  // add gave the mortgage I_T 20 because it has a parent. It is set back to 5 here, so a new
  // property does not bring a mortgage with it, while the mortgage's own children keep 20 and come
  // along once a mortgage is made.
  loan->I_T = 5;  // made on demand
  add(base + 41, -3, loan, 0, "Balance");
  add(base + 42, 0, loan, 0, "Mortgage Payments");
  add(base + 43, 0, loan, 0, "Interest");
  return e;
}


// ---- registered plans and the employee share purchase plan ----

void AddRetPlanEntries(zq::TEntries& Chart) {
  using namespace retplans;
  // Adds three registered plans, two share purchase plans, a learning plan and a holder for the
  // estate parts. Ordinary roles share the type found here; the lambda below supplies the special
  // types by their ID and creates those that are missing.
  zq::TEntryType* pays = AccPaysType(Chart);
  auto type = [&](std::uint8_t id) {
    for (int i = 0; i < Chart.lEntryTypes.Count(); ++i)
      if (Chart.lEntryTypes.Get(i)->ID == id) return Chart.lEntryTypes.Get(i);
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = id;
    t->Name = "Type" + std::to_string(id);
    t->StoreType = 2;
    t->Multi = true;
    Chart.lEntryTypes.Add(std::move(t));
    return Chart.lEntryTypes.Get(Chart.lEntryTypes.Count() - 1);
  };
  const std::int32_t con = kRowRetPlanCon;
  struct Kid {
    Role R;
    std::int32_t Cls;
    const char* Name;
    const char* Hint;
  };
  // One table serves the plan, the RRSP and the TFSA, so each role exists under all three. The
  // role constant goes through Child() to form the ID, and the hint is a text of its own: the
  // own-dollar contributions are named "Own dollars" but carry the hint ConOwn.
  static const Kid kKids[] = {
      {kOwnership, -1, "Ownership", "Ownership"},      {kHoldings, -3, "Holdings", "Holdings"},
      {kInterest, -4, "Interest", "Interest"},         {kDividends, -5, "Dividends", "Dividends"},
      {kContrib, -11, "Contributions", "Contributions"}, {kTaxContrib, -51, "Tax contributions", "Tax contributions"},
      {kRetWD, -23, "Withdrawals", "Withdrawals"},     {kTotalValue, -24, "Total Value", "Total Value"},
      {kTaxInc, -14, "Taxable income", "Taxable income"}, {kTaxInc1, -16, "Taxable income 65", "Taxable income 65"},
      {kEmpContrib, -33, "Employer contributions", "Employer contributions"},
      {kAutoWD, 0, "Automatic withdrawals", "Autowithdrawals"},
      {kBeneficiaries, 0, "Beneficiaries", "Beneficiaries"},
      {kYourCon, con, "Own percent", "ConOwnPcnt"},    {kYourConD, con, "Own dollars", "ConOwn"},
      {kEmpCon, con, "Employer percent", "ConEmpPcnt"}, {kEmpConD, con, "Employer dollars", "ConEmp"},
      // successors
      {kLumpSumm, -26, "Lump sums", "Lump sums"},      {kTransIn, 175, "Transfers in", "Transfers in"},
  };
  const struct {
    std::int32_t ID;
    std::int32_t Row;
    const char* Name;
  } kPlans[] = {{kPlan, kRowRetPlan, "Registered plan"}, {kRRSP, kRowTRRSP, "RRSP"}, {kTFSA, kRowTFSA, "TFSA"}};
  for (const auto& p : kPlans) {
    zq::TEntry* plan = AccEntry(Chart, nullptr, p.ID, p.Row, pays, p.Name, p.Name);
    for (const Kid& k : kKids) {
      zq::TEntry* c = AccEntry(Chart, plan, Child(p.ID, k.R), k.Cls, pays, k.Name, k.Hint);
      // The beneficiaries need more than AccEntry can set: type 47 in place of the plain one,
      // panel 130, and the will mode. FShow.Include adds that mode to whatever modes the entry
      // already has.
      if (k.R == kBeneficiaries) {
        c->EntryType = type(47);
        c->Panel = 130;
        c->FShow.Include(zq::mdWill);
      }
    }
  }
  // The further items' block may hold the same employment income already.
  if (!Chart.GetEntryByID(kSalary)) AccEntry(Chart, nullptr, kSalary, 0, pays, "Employment income", "Employment income");
  struct AssetKid {
    std::int32_t N, Cls;
    std::uint8_t Type;
    const char* Hint;
  };
  // Share purchase plans number their children as -(ID * 100 + N), with N taken from the first
  // column and not from the row's place. A Type of 0 stands for the plain pays type; the other
  // values are passed to the type lambda.
  static const AssetKid kAssetKids[] = {{1, 0, 8, "Ownership"}, {2, 0, 9, "Buy sell"}, {3, 0, 10, "Rate"},
                                        {4, 0, 0, "S"},         {5, 0, 0, "CG"},       {6, 0, 0, "ACB"},
                                        {7, -21, 0, "Dividends"}, {8, -22, 0, "Taxable dividends"},
                                        {9, -23, 0, "Contributions"}};
  const struct {
    std::int32_t ID;
    std::int32_t Row;
    const char* Name;
  } kShares[] = {{kESPP, kRowESPP, "Share purchase plan"}, {kPlanESPP, kRowPlanESPP, "Plan share purchase plan"}};
  for (const auto& a : kShares) {
    zq::TEntry* e = AccEntry(Chart, nullptr, a.ID, a.Row, pays, a.Name, a.Name);
    for (const AssetKid& k : kAssetKids) {
      zq::TEntry* c = AccEntry(Chart, e, -(a.ID * 100 + k.N), k.Cls, k.Type ? type(k.Type) : pays, k.Hint, k.Hint);
      (void)c;
    }
    // The taxable benefit is found by its entry ID, which only one of the two can carry.
    if (a.ID == kESPP) AccEntry(Chart, e, -9317, 0, pays, "Taxable benefit", "Taxable benefit");
  }
  // A learning plan held in a plan: its withdrawals (class -1) and repayments (class -2).
  zq::TEntry* llp = AccEntry(Chart, nullptr, kLLP, kRowLLP, pays, "Learning plan", "Learning plan");
  AccEntry(Chart, llp, -(kLLP * 100 + 1), -1, pays, "Withdrawals", "Withdrawals");
  AccEntry(Chart, llp, -(kLLP * 100 + 2), -2, pays, "Repayments", "Repayments");
  // A holder of class 0 for roles that are tested on their own and not inside a plan. Some of its
  // classes, such as -14, -16 and -26, also occur under the plans above, so a search by class
  // needs the right parent. The children take the IDs -(kPlanParts * 100 + 1) to -(kPlanParts *
  // 100 + 7).
  zq::TEntry* parts = AccEntry(Chart, nullptr, kPlanParts, 0, pays, "Plan estate parts", "Plan estate parts");
  AccEntry(Chart, parts, -(kPlanParts * 100 + 1), 0, pays, "Estate sale", "Estate sale")->Accounts = "SLEST";
  AccEntry(Chart, parts, -(kPlanParts * 100 + 2), -26, pays, "Lump sums", "Lump sums");
  AccEntry(Chart, parts, -(kPlanParts * 100 + 3), -14, pays, "Taxable income", "Taxable income");
  AccEntry(Chart, parts, -(kPlanParts * 100 + 4), -16, pays, "Taxable income 65", "Taxable income 65");
  AccEntry(Chart, parts, -(kPlanParts * 100 + 5), -52, pays, "Taxable transfers", "Taxable transfers");
  AccEntry(Chart, parts, -(kPlanParts * 100 + 6), -25, pays, "Total income", "Total income");
  AccEntry(Chart, parts, -(kPlanParts * 100 + 7), 122, pays, "Plan ownership", "Plan ownership");
}

}  // namespace zqtest

// ---- trust items and US personal items (further items family) ----

namespace zqtest {
namespace {

// Allocations have class 165, and the kind of income is stored as a setting: 3 becomes
// IncomeType=3. A negative number means no setting at all, not a setting of -1, and the "Other"
// distribution uses that. Zero is a real kind and is written.
zq::TEntry* TrustAlloc(zq::TEntries& Chart, zq::TEntry* Parent, std::int32_t ID, int IncomeType,
                       const std::string& Name) {
  zq::TEntry* e = LoanEntry(Chart, Parent, ID, 165, 2, Name, Name);
  if (IncomeType >= 0) e->SpecProps.Add("IncomeType=" + std::to_string(IncomeType));
  return e;
}

}  // namespace

void AddTrustEntries(zq::TEntries& Chart) {
  namespace t = trusts;
  zq::TEntry* inc = LoanEntry(Chart, nullptr, t::kIncomeBenef, 161, 2, "Income beneficiary", "Income beneficiary");
  // The loop variable is both the ID offset and the income type, so allocation kIncomeAlloc + 4
  // has IncomeType=4. The bound is inclusive and gives eleven allocations, 0 to 10, which means
  // that the IDs up to kIncomeAlloc + 10 must be free.
  for (int i = 0; i <= 10; ++i) TrustAlloc(Chart, inc, t::kIncomeAlloc + i, i, "Allocation " + std::to_string(i));
  LoanEntry(Chart, inc, t::kInterestByYear, 0, 2, "Percentage interest", "Percentage interest")->I_M = -7;
  zq::TEntry* cap = LoanEntry(Chart, nullptr, t::kCapitalBenef, 162, 2, "Capital beneficiary", "Capital beneficiary");
  TrustAlloc(Chart, cap, t::kCapitalAlloc, 3, "Capital");

  // The distributions carry no allocation of type 1, and "Other" has no type. Elsewhere in this
  // function IDs and types need not run in step either: the imported beneficiary's entries list
  // their types as 0, 1, 2, 6, 4, 5, so the type must be read from the setting and not inferred
  // from the position.
  zq::TEntry* dist = LoanEntry(Chart, nullptr, t::kDistributions, 221, 2, "Trust distributions", "Distributions");
  TrustAlloc(Chart, dist, t::kDistEligDiv, 0, "Eligible dividends");
  TrustAlloc(Chart, dist, t::kDistIncome, 2, "Income");
  TrustAlloc(Chart, dist, t::kDistCapital, 3, "Capital");
  TrustAlloc(Chart, dist, t::kDistCash, 4, "Cash");
  TrustAlloc(Chart, dist, t::kDistPNCash, 5, "Promissory-note cash");
  TrustAlloc(Chart, dist, t::kDistOther, -1, "Other");

  zq::TEntry* imp = LoanEntry(Chart, nullptr, t::kImpBenef, 181, 2, "Trust beneficiary", "Trust beneficiary");
  TrustAlloc(Chart, imp, t::kImpEligDiv, 0, "Eligible dividends");
  TrustAlloc(Chart, imp, t::kImpOrdDiv, 1, "Ordinary dividends");
  TrustAlloc(Chart, imp, t::kImpIncome, 2, "Income");
  TrustAlloc(Chart, imp, t::kImpCG, 6, "Capital gains");
  TrustAlloc(Chart, imp, t::kImpCash, 4, "Cash");
  TrustAlloc(Chart, imp, t::kImpPNCash, 5, "Promissory-note cash");
  // LoanEntry has no parameter for I_M, so the value is set on the entry it returns. These
  // children have class 0, which means their class number does not distinguish one from another.
  LoanEntry(Chart, imp, t::kImpTrustValue, 0, 2, "Trust value", "Trust value")->I_M = -11;
  LoanEntry(Chart, imp, t::kImpUnprorated, 0, 2, "Unprorated", "Unprorated")->I_M = -16;
  LoanEntry(Chart, imp, t::kImpUS, 0, 2, "US", "US")->I_M = 9304;
  LoanEntry(Chart, imp, t::kImpPersonal, 0, 2, "Personal distributions", "Personal Distributions");
  LoanEntry(Chart, imp, t::kImpCGLine5, 0, 2, "Capital gains line 5", "Capital gains line 5")->I_M = -15;

  LoanEntry(Chart, nullptr, t::kSettlor, 163, 2, "Settlor", "Settlor");
  LoanEntry(Chart, nullptr, t::kCorpDebt, 139, 2, "Loan from a settlor", "Loan");
  zq::TEntry* help = LoanEntry(Chart, nullptr, t::kReceiveHelp, 201, 2, "Support received", "Support");
  LoanEntry(Chart, help, t::kReceiveChild, 0, 2, "Support paid", "Support paid");
  zq::TEntry* ae = LoanEntry(Chart, nullptr, t::kAlterEgo, 198, 2, "Alter-ego trust", "Alter-ego trust");
  // Twelve children with the classes -1 to -12 and IDs in step. Their hint is the same word for
  // all, so they can be told apart by class, ID or name but not by hint.
  for (int i = 1; i <= 12; ++i) LoanEntry(Chart, ae, t::kAlterEgo + i, -i, 2, "Kind " + std::to_string(i), "Kind");
  LoanEntry(Chart, nullptr, t::kTrAutoWD, 183, 2, "Automatic withdrawals", "Automatic withdrawals");

  zq::TEntry* med = LoanEntry(Chart, nullptr, t::kMedical, 186, 2, "Medical expenses", "Medical");
  LoanEntry(Chart, med, t::kMedicalDeduction, -2, 2, "Deduction", "Deduction");
  LoanEntry(Chart, nullptr, t::kEducation, 11, 2, "Education", "Education");
  LoanEntry(Chart, nullptr, t::kIncomeUS, 187, 2, "US income", "US income")->Accounts = "I1_OTH,TCs1";
  zq::TEntry* ad = LoanEntry(Chart, nullptr, t::kAdoption, 188, 2, "Adoption expenses", "Adoption");
  LoanEntry(Chart, ad, t::kAdoptionDeduction, -1, 2, "Deduction", "Deduction");
  LoanEntry(Chart, ad, t::kAdoptionAssistance, -2, 2, "Employer assistance", "Assistance");
  zq::TEntry* dis = LoanEntry(Chart, nullptr, t::kDisability, 184, 2, "Taxable disability", "Disability");
  LoanEntry(Chart, dis, t::kDisabilityBefore, 0, 2, "Before", "BeforeMinRetAge");
  LoanEntry(Chart, dis, t::kDisabilityAfter, 0, 2, "After", "AfterMinRetAge");
  zq::TEntry* al = LoanEntry(Chart, nullptr, t::kAlimony, 185, 2, "Alimony", "Alimony");
  LoanEntry(Chart, al, t::kAlimonyRecapture, 0, 2, "Recapture", "Recapture");
  zq::TEntry* acc = LoanEntry(Chart, nullptr, t::kEstateAccount, 69, 2, "Estate account", "Estate account");
  LoanEntry(Chart, acc, t::kEstateAccount + 1, -1, 2, "Ownership", "Ownership");
  LoanEntry(Chart, acc, t::kEstateAccount + 2, -13, 2, "Withdrawals", "Withdrawals");
  LoanEntry(Chart, acc, t::kEstateAccount + 3, -6, 2, "Paid Values", "Paid Values");
}

}  // namespace zqtest

namespace zqtest {

// ---- business building family ----

void AddBusBuildEntries(zq::TEntries& Chart) {
  auto add = [&](std::int32_t id, std::int32_t cls, zq::TEntry* parent, std::uint8_t t, const char* hint) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = cls;
    // Only searches: a type the chart does not have leaves EntryType unset. That works because
    // AddBldLndEntry runs before the first use of this lambda and creates type 8 and a type for
    // plain pays when they are missing. Calling the lambda ahead of it would lose that guarantee.
    for (int i = 0; i < Chart.lEntryTypes.Count(); ++i)
      if (zq::TEntryType* et = Chart.lEntryTypes.Get(i); et->ID == t || (t == 0 && et->StoreType == 2)) {
        e->EntryType = et;
        break;
      }
    e->FPay = zq::FP_ALL;
    e->DefPays = t == 8;
    e->I_T = parent ? 20 : 5;
    e->fName = hint;
    e->fHint = hint;
    return PlaceChartEntry(Chart, parent, std::move(e));
  };
  zq::TEntry* b = AddBldLndEntry(Chart, busbuild::kBuilding, 26);
  // The same base that AddBldLndEntry computes from the ID, so the extra roles join its numbering.
  // They start at base + 61 and end at base + 67, clear of the property's own roles, which end at
  // base + 34, and of the mortgage, which ends at base + 43.
  const std::int32_t base = busbuild::kBuilding * 100;
  static const struct {
    std::int32_t Class;
    const char* Hint;
  } kExtra[] = {{0, "CalcPropertyTaxes"}, {0, "CalcOperatingExpenses"}, {-10, "Renovations"},
                {0, "RentRenovations"},   {0, "BussRenovations"},       {0, "RentACB"},
                {0, "BussACB"}};
  std::int32_t k = 60;
  for (const auto& c : kExtra) add(base + ++k, c.Class, b, 0, c.Hint);
  // The business is a root beside the building and not above it. Its two children follow the
  // scheme of ID * 100 plus a number, and its row 8 is the one AddPersonalEntries uses for its
  // business entry.
  zq::TEntry* business = add(busbuild::kBusiness, 8, nullptr, 0, "Business");
  add(busbuild::kBusiness * 100 + 1, 0, business, 8, "Ownership");
  add(busbuild::kBusiness * 100 + 2, -1, business, 0, "Gross income");
}

}  // namespace zqtest

// ---- working life, estate and household items (loans family) ----

namespace zqtest {

// Adds one entry for each of many item classes, with children where the class has roles. The rows
// are named as constants first, since a bare number in an add call could be an ID, a class or a
// type. No entry is checked for beforehand.
void AddPersonalEntries(zq::TEntries& Chart) {
  using namespace personal;
  // Item class rows of the registry.
  constexpr std::int32_t kRowTEmployee = 15;
  constexpr std::int32_t kRowTBusiness = 8;
  constexpr std::int32_t kRowTBusinessExpenses = 209;
  constexpr std::int32_t kRowTPartnership = 36;
  constexpr std::int32_t kRowTPartnershipAddCapital = 151;
  constexpr std::int32_t kRowTPartnershipPaid = 212;
  constexpr std::int32_t kRowTEstate = 13;
  constexpr std::int32_t kRowTAddition = 9;
  constexpr std::int32_t kRowTGroup = 10;
  constexpr std::int32_t kRowTCustomDetailsItem = 41;
  constexpr std::int32_t kRowTScholarship = 44;
  constexpr std::int32_t kRowTAdoptExp = 73;
  constexpr std::int32_t kRowTIncomeExpenses = 207;
  constexpr std::int32_t kRowTInternationalTaxes = 206;
  constexpr std::int32_t kRowTQuitOnBirthday = 65;
  constexpr std::int32_t kRowTCNIL = 74;
  constexpr std::int32_t kRowTTaxShelter = 64;
  constexpr std::int32_t kRowTDonShares = 61;
  constexpr std::int32_t kRowTLSExp = 59;
  constexpr std::int32_t kRowTJointLSExp = 56;
  auto& types = Chart.lEntryTypes;
  // Here the id is taken literally. In several other blocks 0 means any type that stores pays, but
  // here it asks for the type whose ID is 0, and a chart without one gets a new "Type0". Plain
  // roles therefore name 200 explicitly, and type 200 is added even if the chart has another type
  // that stores pays.
  auto type = [&](std::uint8_t id) -> zq::TEntryType* {
    for (int i = 0; i < types.Count(); ++i)
      if (types.Get(i)->ID == id) return types.Get(i);
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = id;
    t->Name = "Type" + std::to_string(id);
    t->StoreType = 2;
    t->Multi = true;
    types.Add(std::move(t));
    return types.Get(types.Count() - 1);
  };
  auto add = [&](std::int32_t id, std::int32_t cls, zq::TEntry* parent, std::uint8_t t, const char* name) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = cls;
    e->EntryType = type(t);
    e->FPay = zq::FP_ALL;
    e->I_T = parent ? 20 : 5;
    e->fName = name;
    e->fHint = name;
    return PlaceChartEntry(Chart, parent, std::move(e));
  };

  zq::TEntry* bus = add(kBusiness, kRowTBusiness, nullptr, 200, "Business");
  bus->fFrenchName = "Entreprise";
  static const struct {
    std::int32_t Role, Class;
    std::uint8_t Type;
    const char* Name;
  } kBusChildren[] = {
      {kOwnership, 0, 8, "Ownership"}, {kGross, -5, 200, "Gross income"}, {kCredits, -9, 200, "Credits"},
      {kNet, 0, 15, "Net income"}, {kLosses, -2, 200, "Net losses"}, {kTotal, -3, 200, "Total income"},
      {kCCA, -4, 200, "CCA"}, {kCCACG, 0, 200, "CCACG"}, {kFixed, kRowTBusinessExpenses, 3, "Fixed expenses"},
      {kMeals, -14, 200, "Meals"}, {kVar, kRowTBusinessExpenses, 13, "Variable expenses"},
      {kInventory, -8, 200, "Inventory"}, {kRestricted, -12, 200, "Restricted total income"},
      {kTaxable, -15, 200, "Taxable income"},
  };
  // Business children are numbered kBusiness * 100 + role, unlike the employment and partnership
  // children below, which simply add to the parent's ID. AddCorpNeedsEntries copies this entry and
  // numbers the copy by the order of the children, so changing the order of the table changes the
  // IDs over there.
  for (const auto& c : kBusChildren) add(kBusiness * 100 + c.Role, c.Class, bus, c.Type, c.Name);

  zq::TEntry* emp = add(kEmployee, kRowTEmployee, nullptr, 200, "Employment");
  // The salary is placed under the job and not under the employment entry, although its ID is
  // counted from kEmployee like the rest. The remaining children are direct ones. The numbers
  // alone therefore do not show the depth.
  zq::TEntry* job = add(kEmployee + 1, -8, emp, 41, "Job");
  add(kEmployee + 2, -1, job, 0, "Salary");
  add(kEmployee + 3, -3, emp, 41, "Benefits")->Accounts = "I1_EMP,EMPI";
  add(kEmployee + 4, 0, emp, 0, "Bonus");
  add(kEmployee + 5, 0, emp, 13, "Pension");
  add(kEmployee + 6, -6, emp, 200, "Stock plan");
  add(kEmployee + 7, 0, emp, 200, "Other");

  zq::TEntry* part = add(kPartnership, kRowTPartnership, nullptr, 200, "Partnership interest");
  add(kPartnership + 1, -1, part, 200, "Income");
  add(kPartnership + 2, -2, part, 200, "Expense");
  zq::TEntry* cap = add(kAddCapital, kRowTPartnershipAddCapital, nullptr, 200, "Capital contribution");
  add(kAddCapital + 1, -1, cap, 200, "Income");
  add(kPartnershipPaid, kRowTPartnershipPaid, nullptr, 200, "Partnership payments");

  zq::TEntry* est = add(kEstate, kRowTEstate, nullptr, 200, "Estate");
  add(kEstate + 1, -1, est, 200, "Special amounts");
  add(kEstate + 2, -2, est, 200, "Special-amount beneficiaries");

  add(kScholarship, kRowTScholarship, nullptr, 200, "Scholarship");
  add(kAdoptExp, kRowTAdoptExp, nullptr, 200, "Adoption");
  add(kQuitOnBirthday, kRowTQuitOnBirthday, nullptr, 200, "Income to a birthday");
  add(kCNIL, kRowTCNIL, nullptr, 200, "Capital-gains deduction");
  add(kIntlTaxes, kRowTInternationalTaxes, nullptr, 200, "International taxes");
  add(kIncomeExpenses, kRowTIncomeExpenses, nullptr, 200, "Corporate income");
  add(kGroup, kRowTGroup, nullptr, 200, "Group");
  add(kCustomDetails, kRowTCustomDetailsItem, nullptr, 200, "Custom details");
  add(kAddition, kRowTAddition, nullptr, 200, "Addition");

  zq::TEntry* ts = add(kTaxShelter, kRowTTaxShelter, nullptr, 200, "Tax shelter");
  add(kTaxShelter + 1, 0, ts, 8, "Ownership");
  add(kTaxShelter + 2, 0, ts, 9, "Buy sell");
  add(kTaxShelter + 3, 0, ts, 10, "Rate");
  add(kTaxShelter + 4, 0, ts, 200, "CG")->Accounts = "TI_CG,TI_CGL";
  add(kTaxShelter + 5, 0, ts, 200, "DeemedCG");
  add(kTaxShelter + 6, -11, ts, 200, "Shelter loss");
  add(kTaxShelter + 7, -12, ts, 200, "Exploration");
  add(kTaxShelter + 8, -13, ts, 200, "Film");
  add(kTaxShelter + 9, -14, ts, 200, "Depletion");
  add(kTaxShelter + 10, -71, ts, 200, "Fees");
  add(kTaxShelter + 11, -72, ts, 200, "Fees deducted");

  zq::TEntry* don = add(kDonShares, kRowTDonShares, nullptr, 200, "Donated shares");
  add(kDonShares + 1, -1, don, 200, "Donation");
  add(kDonShares + 2, -2, don, 200, "Capital gain");
  add(kDonShares + 3, -3, don, 200, "Cost base");

  zq::TEntry* ls = add(kLSExp, kRowTLSExp, nullptr, 200, "General expenses");
  // Settings are numbered from 0, one for each named component, and the first name starts with a
  // tilde while the second does not. SetValue writes name and value separately, where other blocks
  // add a ready "name=value" string.
  ls->SpecProps.SetValue("PayPropName0", "~Food");
  ls->SpecProps.SetValue("PayPropName1", "Travel");
  // The two component IDs are literals and do not follow from kLSExp, so changing that constant
  // would leave them where they are.
  add(9671, 0, ls, 200, "Component 1");
  add(9672, 0, ls, 200, "Component 2");
  add(kJointLSExp, kRowTJointLSExp, nullptr, 200, "Joint general expenses");
}

}  // namespace zqtest

// ---- share classes and corporate holdings ----

namespace zqtest {

// Adds a share class, a corporate holding and four dividend and redemption entries, and returns
// the ones tests refer to. The type lambda creates missing types and does not take type 47 for id
// 0.
FxShareClassChart AddShareClassEntries(zq::TEntries& Chart) {
  auto& types = Chart.lEntryTypes;
  auto type = [&](std::uint8_t id) {
    for (int i = 0; i < types.Count(); ++i)
      if (types.Get(i)->ID == id || (id == 0 && types.Get(i)->StoreType == 2 && types.Get(i)->ID != 47))
        return types.Get(i);
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = id ? id : 200;
    t->Name = "Type" + std::to_string(t->ID);
    t->StoreType = 2;
    t->Multi = true;
    types.Add(std::move(t));
    return types.Get(types.Count() - 1);
  };
  auto add = [&](std::int32_t id, std::int32_t cls, zq::TEntry* parent, const char* name, const char* hint,
                 std::uint8_t typeID) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = cls;
    e->EntryType = type(typeID);
    e->I_T = parent ? 20 : 5;
    e->FPay = zq::FP_ALL;
    e->fName = name;
    e->fHint = hint;
    return PlaceChartEntry(Chart, parent, std::move(e));
  };
  FxShareClassChart r;
  r.ShareClass = add(corpshare::kShareClass, 140, nullptr, "Share class", "Share class", 0);
  add(corpshare::kShareClass + 1, -1, r.ShareClass, "Issues", "Issues", 0);
  add(corpshare::kShareClass + 2, -2, r.ShareClass, "Redemption", "Redemption", 0);
  struct Child {
    std::int32_t Class;
    std::uint8_t Type;
    const char* Name;
    const char* Hint;
  };
  // Offsets follow the order of the rows, from +1 for ownership to +13 for beneficiaries.
  // CopyEntryTree also numbers its copies by this order when AddCorpNeedsEntries duplicates the
  // holding, so a row inserted in the middle moves the IDs in both places.
  static const Child kChildren[] = {
      {0, 8, "Ownership", "Ownership"},     {0, 9, "Buy sell", "Buy sell"},
      {0, 0, "Sale", "S"},                  {0, 0, "Gain", "CG"},
      {0, 0, "Cost base", "ACB"},           {-21, 0, "Dividends", "Income"},
      {-33, 0, "Note dividends", "PromissoryPaidDivs"}, {-34, 0, "Cash dividends", "CashPaidDivs"},
      {-36, 0, "Redemptions", "Redemptions"}, {-38, 0, "Redemption notes", "RedemptionsPN"},
      {-39, 0, "Redemption dividends", "RedemptionsTax"}, {0, 0, "LQD", "Liquidate"},
      {0, 47, "Beneficiaries", "Beneficiaries"},
  };
  r.Holding = add(corpshare::kHolding, 84, nullptr, "Corporate shares", "Corporate shares", 0);
  int k = 1;
  for (const Child& c : kChildren) add(corpshare::kHolding + k++, c.Class, r.Holding, c.Name, c.Hint, c.Type);
  // Dividends, redemption cash and redemption note cash have the same class row, 104, and differ
  // only by entry ID. A lookup by class would find any of the three, so tests use the pointers
  // returned in r.
  r.Dividends = add(corpshare::kDividends, 104, nullptr, "Dividends", "Dividends", 0);
  add(corpshare::kDividends + 1, 0, r.Dividends, "Shareholder", "Shareholder", 0);
  r.RedemptionCash = add(corpshare::kRedemptionCash, 104, nullptr, "Redemption cash", "Redemption cash", 0);
  r.RedemptionNoteCash =
      add(corpshare::kRedemptionNoteCash, 104, nullptr, "Redemption note cash", "Redemption note cash", 0);
  r.Redemptions = add(corpshare::kRedemptions, 232, nullptr, "Redemptions", "Redemptions", 0);
  return r;
}

}  // namespace zqtest

// ---- personal further items ----

namespace zqtest {

void AddMoreEntries(zq::TEntries& Chart) {
  auto& types = Chart.lEntryTypes;
  auto type = [&](std::uint8_t id) {
    for (int i = 0; i < types.Count(); ++i)
      if (types.Get(i)->ID == id || (id == 0 && types.Get(i)->StoreType == 2 && types.Get(i)->ID != 47))
        return types.Get(i);
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = id ? id : 200;
    t->Name = "Type" + std::to_string(t->ID);
    t->StoreType = 2;
    t->Multi = true;
    types.Add(std::move(t));
    return types.Get(types.Count() - 1);
  };
  // The hint comes before the type here, and the type defaults to the plain pays type, so most
  // calls need four arguments. Name and hint are always the same text. I_T and FPay are set as in
  // LoanEntry.
  auto add = [&](std::int32_t id, std::int32_t cls, zq::TEntry* parent, const char* hint, std::uint8_t typeID = 0) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = cls;
    e->EntryType = type(typeID);
    e->I_T = parent ? 20 : 5;
    e->FPay = zq::FP_ALL;
    e->fName = hint;
    e->fHint = hint;
    return PlaceChartEntry(Chart, parent, std::move(e));
  };
  using namespace more;
  // The variable e is reused for each new root, and the child lines after it refer to whatever it
  // holds at that moment. A child's line must therefore stay directly behind its own root; moved
  // further down, it would be attached to a different entry without any error.
  zq::TEntry* e = add(kEducation, 68, nullptr, "Education");
  add(kEducation + 1, -1, e, "Credit");
  e = add(kChildCare, 7, nullptr, "Child care");
  add(kChildCare + 1, -1, e, "Credit");
  add(kChildCare + 2, -2, e, "Deduction");
  e = add(kNonCapLoss, 78, nullptr, "Non-capital loss");
  // The two expired-loss children have constants of their own for their IDs and class 0, so
  // neither their ID offset nor their class leads from the parent to them.
  add(kExpired, 0, e, "Expired Losses");
  add(kExpiredRest, 0, e, "Expired Restricted Losses");
  e = add(kArrears, 57, nullptr, "Arrears");
  add(kArrears + 1, -1, e, "Balance owed");
  add(kArrears + 2, -2, e, "Repayments");
  add(kInstallments, 164, nullptr, "Instalments");
  add(kABIL, 158, nullptr, "ABIL");
  e = add(kIPPImp, 180, nullptr, "Imported pension plan");
  add(kIPPImp + 1, -23, e, "Benefit");
  e = add(kRDSP, 193, nullptr, "RDSP");
  add(kRDSP + kRDSPOwnership, -1, e, "Ownership", 8);
  add(kRDSP + kContrib, -17, e, "Contributions");
  add(kRDSP + kDAP, -48, e, "Disability assistance payments");
  add(kRDSP + kESDC, -49, e, "Repayments");
  add(kRDSP + kTransIn, 175, e, "Transfers in");
  // Three kinds of share compensation get the same seven children at the same offsets, so a test
  // can run the same steps on each. Only the class row and the name vary, and the trust units get
  // one more child, the return of capital per unit.
  for (auto [id, cls] : {std::pair{kStockOption, 58}, std::pair{kREIT, 177}, std::pair{kStockUnits, 179}}) {
    e = add(id, cls, nullptr, id == kREIT ? "Trust units" : id == kStockUnits ? "Share units" : "Stock option");
    add(id + kOptOwnership, 0, e, "Ownership", 8);
    add(id + kOptBuySell, 0, e, "Buy sell", 9);
    add(id + kOptSell, 0, e, "S");
    add(id + kOptCG, 0, e, "CG");
    add(id + kOptCG50, 0, e, "CG50");
    add(id + kOptTaxBen, -24, e, "TaxBen");
    add(id + kOptRate, 0, e, "Rate", 10);
    if (id == kREIT) add(id + kRetCapPerU, -44, e, "Return of capital per unit");
  }
  add(kSARs, 178, nullptr, "Share appreciation rights");
  add(kEPSP, 133, nullptr, "Profit-sharing plan");
  // The registered plans' block may hold the same employment income already.
  if (!Chart.GetEntryByID(kIncome)) add(kIncome, 0, nullptr, "Employment income");
  e = add(kTuition, 11, nullptr, "Tuition");
  add(kTuition + 1, -2, e, "Deduction");
  add(kTuition + 2, -3, e, "Spouse's deduction");
  add(kTuition + 3, -4, e, "Parents' deduction");
  add(kTuition + 4, -61, e, "Provincial credit");
  add(kTuition + 5, -5, e, "Loan interest");
  add(kTuition + 6, -9, e, "US loan interest, student");
  add(kTuition + 7, -10, e, "US loan interest, dependant");
  // The student loan sits inside the tuition entry at +8, and its interest at +9 is a child of the
  // loan, not of the tuition. The entry kStudentLoan further down is a separate root with a class
  // row of its own.
  zq::TEntry* loan = add(kTuition + 8, 5, e, "Student loan");
  add(kTuition + 9, 0, loan, "Interest");
  e = add(kPartInt, 169, nullptr, "Partnership units");
  add(kPartInt + 1, 0, e, "Ownership", 8);
  add(kPartInt + 2, 0, e, "Buy sell", 9);
  add(kPartInt + 3, 0, e, "S");
  add(kPartInt + 4, -40, e, "Partnership income");
  add(kPartInt + 5, -41, e, "Trust's share");
  e = add(kStudentLoan, 174, nullptr, "Student loan");
  add(kStudentLoan + 1, -3, e, "Balance");
  add(kStudentLoan + 2, 0, e, "Mortgage Payments");
  add(kStudentLoan + 3, 0, e, "Interest");
  add(kStudentLoan + 4, 0, e, "Prepayments");
  add(kStudentLoan + 5, -1, e, "Proceeds");
  add(kDirectorFees, 182, nullptr, "Director fees");
  add(kRJLifeAnnuity, 190, nullptr, "Life annuity");
}

}  // namespace zqtest

// ---- full investment accounts and segregated funds ----

namespace zqtest {

void AddFullAccountEntries(zq::TEntries& Chart) {
  // Adds three accounts that share one long table of roles. The plain type and the beneficiaries'
  // type are fetched separately, because AccPaysType passes over type 47 when it searches the
  // chart.
  zq::TEntryType* pays = AccPaysType(Chart);
  zq::TEntryType* benefs = nullptr;
  for (int i = 0; i < Chart.lEntryTypes.Count(); ++i)
    if (Chart.lEntryTypes.Get(i)->ID == 47) benefs = Chart.lEntryTypes.Get(i);
  if (!benefs) {
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = 47;
    t->Name = "Type47";
    t->StoreType = 2;
    t->Multi = true;
    Chart.lEntryTypes.Add(std::move(t));
    benefs = Chart.lEntryTypes.Get(Chart.lEntryTypes.Count() - 1);
  }
  struct Child {
    fullacc::Role Role;
    std::int32_t Cls;
    const char* Name;
    const char* Hint;
    const char* Accounts;
  };
  static const Child kChildren[] = {
      {fullacc::kOwnership, -1, "Ownership", "Ownership", ""},
      {fullacc::kOwnershipNext, -2, "Ownership Next", "Ownership Next", ""},
      {fullacc::kHoldings, -3, "Holdings", "Holdings", ""},
      {fullacc::kInterest, -4, "Interest", "Interest", ""},
      {fullacc::kDividends, -5, "Dividends", "Dividends", ""},
      {fullacc::kWithdraw, -13, "Withdrawals", "Withdrawals", ""},
      {fullacc::kTransIn, 175, "Transfers In", "Transfers In", ""},
      {fullacc::kPaidValues, -6, "Paid Values", "Paid Values", ""},
      {fullacc::kTotalValue, -24, "Total Value", "Total Value", ""},
      {fullacc::kEligDivInc, -31, "Eligible Dividends", "Eligible Dividends", ""},
      {fullacc::kOtherInc, -32, "Other Income", "Other Income", ""},
      {fullacc::kOtherInterest, -33, "Foreign Interest", "Foreign Interest", ""},
      {fullacc::kCAInterest, -34, "Canadian Interest", "Canadian Interest", ""},
      {fullacc::kWithdrawAutoWD, -54, "Automatic Withdrawals", "Automatic Withdrawals", ""},
      {fullacc::kACB, -55, "Cost Base", "Cost Base", ""},
      {fullacc::kCG50, 0, "Gains before the rate change", "CG50", ""},
      {fullacc::kSellEst, 0, "Sold to the estate", "SellToEstate", ""},
      {fullacc::kEstCG, 0, "Gain at death", "EstCG", ""},
      {fullacc::kEstUS, 0, "US estate", "EstUS", ""},
      {fullacc::kJTWROS, 0, "Joint tenant", "Joint tenant", "JTWROSxS"},
      {fullacc::kJTWROS1, 0, "Surviving joint tenants", "Surviving joint tenants", "JTWROSxB"},
      {fullacc::kBeneficiaries1, 0, "Will beneficiaries", "Will beneficiaries", "WILLxB"},
      {fullacc::kBeneficiaries, 0, "Beneficiaries", "Beneficiaries", ""},
      {fullacc::kTransInCash, -45, "Cash Transfers In", "Cash Transfers In", ""},
      {fullacc::kTotalIncome, -25, "Total Income", "Total Income", ""},
      {fullacc::kGQSettlorElig, 0, "Settlor eligible dividends", "Settlor Income Eligible", ""},
      {fullacc::kGQSettlorOtherInc, 0, "Settlor other income", "Settlor Income Other Income", ""},
      {fullacc::kGQSettlorCG, 0, "Settlor gains", "Settlor Income CG", ""},
      {fullacc::kGQSettlorIncome, 0, "Settlor income", "Settlor Income", ""},
      {fullacc::kTransferFromTrust, 0, "Transfer from the trust", "Transfer from Trust", ""},
      {fullacc::kTaxIntWd, 0, "Withdrawn annuity interest", "TaxIntWd", ""},
  };
  const struct {
    std::int32_t ID, Row;
    const char* Name;
  } kAccounts[] = {{fullacc::kFullAccount, 69, "Full Account"},
                   {fullacc::kSegFund, 159, "Segregated Fund"},
                   {fullacc::kInTrust, 191, "Account in Trust"}};
  for (const auto& a : kAccounts) {
    zq::TEntry* acc = AccEntry(Chart, nullptr, a.ID, a.Row, pays, a.Name, a.Name);
    for (const Child& c : kChildren) {
      zq::TEntryType* type = c.Role == fullacc::kBeneficiaries ? benefs : pays;
      // The ID comes from fullacc::Child, given the account and the role, so the order of the
      // table has no influence on it. The type is chosen by role: only the beneficiaries get type
      // 47, while the will beneficiaries and the joint tenants use the plain one.
      zq::TEntry* e = AccEntry(Chart, acc, fullacc::Child(a.ID, c.Role), c.Cls, type, c.Name, c.Hint);
      e->Accounts = c.Accounts;
      // The segregated fund replaces the table's WILLxB by PEWILLxB for its will beneficiaries.
      // The assignment has to come after the general one above, which would otherwise overwrite
      // it.
      if (a.ID == fullacc::kSegFund && c.Role == fullacc::kBeneficiaries1) e->Accounts = "PEWILLxB";
    }
  }
}

}  // namespace zqtest

// ---- line of credit: estate roles ----

namespace zqtest {

void AddLineEstateEntries(zq::TEntries& Chart) {
  // The estate roles are added to an existing line of credit if there is one. If not,
  // AddPolicyEntries is run to create it, which also brings in the life insurance policy, and the
  // pointer is then looked up again because it was null.
  zq::TEntry* line = Chart.GetEntryByID(lines::kLine);
  if (!line) {
    AddPolicyEntries(Chart);
    line = Chart.GetEntryByID(lines::kLine);
  }
  // Makes a second call harmless: once the paid-by-estate role is there, nothing more is added.
  // The test comes after the line has been secured, so the line exists on return in either case.
  if (Chart.GetEntryByID(lines::kLine + lines::kPaidByEstate)) return;
  LoanEntry(Chart, line, lines::kLine + lines::kPaidByEstate, -6, 2, "Paid by estate", "Paid by estate");
  LoanEntry(Chart, line, lines::kLine + lines::kTransfered, -7, 2, "Transferred", "Transferred");
}

}  // namespace zqtest

// ---- life insurance policy: projection roles ----

namespace zqtest {

void AddPolicyProjectionEntries(zq::TEntries& Chart) {
  // The bank loan is taken as the sign that AddPolicyEntries has run, not the policy entry itself,
  // which a chart may hold without the loans. The policy loan is needed further down, since it
  // receives a child of its own.
  if (!Chart.GetEntryByID(policies::kBankLoan)) AddPolicyEntries(Chart);
  if (Chart.GetEntryByID(policies::kPolicy + policies::kCSVPayment)) return;
  zq::TEntry* policy = Chart.GetEntryByID(policies::kPolicy);
  LoanEntry(Chart, policy, policies::kPolicy + policies::kCSVPayment, -5, 2, "Cash value paid", "Cash value paid");
  LoanEntry(Chart, policy, policies::kPolicy + policies::kTax, -6, 2, "Taxable disposition", "Taxable disposition");
  LoanEntry(Chart, policy, policies::kPolicy + policies::kAnnuityCSV, -52, 2, "Cash value for an annuity",
            "Cash value for an annuity");
  // The cover amount belongs to the policy loan, so both its parent and the base of its ID are the
  // loan and not the policy. Its role number comes from the lines namespace, the one the loan's
  // other children were numbered from.
  zq::TEntry* loan = Chart.GetEntryByID(policies::kPolicyLoan);
  LoanEntry(Chart, loan, policies::kPolicyLoan + lines::kCoverAmount, -9, 2, "Insurance cover", "Insurance cover");
}

}  // namespace zqtest

// ---- life insurance policy: kinds ----

namespace zqtest {

void AddPolicyKindEntries(zq::TEntries& Chart) {
  // Runs first because the kinds copy the children of the life insurance policy, and this call
  // adds three of the roles to be copied. With only AddPolicyEntries behind it, the copies would
  // lack the cash value paid, the tax and the annuity value.
  AddPolicyProjectionEntries(Chart);
  if (Chart.GetEntryByID(policykinds::kGroupTerm)) return;
  const zq::TEntry* model = Chart.GetEntryByID(policies::kPolicy);
  const struct {
    std::int32_t ID, Row;
    const char* Name;
  } kinds[] = {{policykinds::kGroupTerm, policykinds::kGroupTermRow, "Group term"},
               {policykinds::kWholeLife, policykinds::kWholeLifeRow, "Whole life"},
               {policykinds::kULPlus, policykinds::kULPlusRow, "Universal life plus"}};
  for (const auto& k : kinds) {
    zq::TEntry* e = LoanEntry(Chart, nullptr, k.ID, k.Row, 2, k.Name, k.Name);
    for (const auto& c : model->Children) {
      // The role number is recovered as the distance between the child's ID and the policy's. Only
      // distances 1 to 13 are copied. The policy's loans have ID constants of their own and are
      // not treated as roles; whole life and universal life plus each get a separate loan below,
      // and group term gets none.
      const std::int32_t role = c->EntryID - policies::kPolicy;
      if (role < 1 || role > 13) continue;
      zq::TEntry* ce = LoanEntry(Chart, e, k.ID + role, c->ItemClassNo, 2, c->fName, c->fHint);
      // LoanEntry has assigned the plain pays type, which would be wrong for ownership and
      // beneficiaries, so the model's type replaces it. Accounts and DefPays are not carried over
      // here.
      ce->EntryType = c->EntryType;
    }
  }
  LoanEntry(Chart, Chart.GetEntryByID(policykinds::kGroupTerm), policykinds::kGroupTerm + policykinds::kEmployerExpense, 0,
            2, "Employer-paid premiums", "Employer-paid premiums");
  zq::TEntry* wl = Chart.GetEntryByID(policykinds::kWholeLife);
  LoanEntry(Chart, wl, policykinds::kWholeLife + policykinds::kDeduction, -51, 2, "Premium deduction", "Premium deduction");
  AddLineRoles(Chart, LoanEntry(Chart, wl, policykinds::kWholeLifeLoan, lines::kInsPLoanRow, 2, "Policy loan", "Policy loan"));
  zq::TEntry* ulp = Chart.GetEntryByID(policykinds::kULPlus);
  LoanEntry(Chart, ulp, policykinds::kULPlus + policykinds::kFund, -7, 2, "Fund value", "Fund value");
  LoanEntry(Chart, ulp, policykinds::kULPlus + policykinds::kBenefitCalc, -8, 2, "Benefit with the fund",
            "Benefit with the fund");
  AddLineRoles(Chart, LoanEntry(Chart, ulp, policykinds::kULPlusLoan, lines::kInsBLoanRow, 2, "Bank loan", "Bank loan"));
}

}  // namespace zqtest

// ---- health policies ----

namespace zqtest {

void AddHealthPolicyEntries(zq::TEntries& Chart) {
  // Any later call returns at once if the critical illness entry is in the chart. Other blocks
  // test for the disability or the critical illness entry before calling, so the six policies are
  // treated as one set that is either wholly there or not.
  if (Chart.GetEntryByID(health::kCI)) return;
  const struct {
    std::int32_t ID, Row, OwnRow;
    const char* Name;
  } policies[] = {{health::kCI, health::kCIRow, health::kCIOwnershipRow, "Critical illness"},
                  {health::kJQCI, health::kJQCIRow, health::kCIOwnershipRow, "Critical illness through the corporation"},
                  {health::kDI, health::kDIRow, 0, "Disability"},
                  {health::kBOD, health::kBODRow, 0, "Business overhead"},
                  {health::kJQDI, health::kJQDIRow, 0, "Disability through the corporation"},
                  {health::kLTC, health::kLTCRow, 0, "Long-term care"}};
  for (const auto& p : policies) {
    zq::TEntry* e = LoanEntry(Chart, nullptr, p.ID, p.Row, 2, p.Name, p.Name);
    // OwnRow is the class of the ownership child: the two critical illness policies have a special
    // row and the other four use 0. The type is 8 for all six, set in the next line because
    // LoanEntry would leave the plain one.
    zq::TEntry* own = LoanEntry(Chart, e, p.ID + health::kOwnership, p.OwnRow, 2, "Ownership", "Ownership");
    own->EntryType = PolicyEntryType(Chart, 8);
    LoanEntry(Chart, e, p.ID + health::kPremiums, -2, 2, "Premiums", "Premiums");
    LoanEntry(Chart, e, p.ID + health::kBenefits, -1, 2, "Benefit", "Benefit");
    zq::TEntry* benefit = LoanEntry(Chart, e, p.ID + health::kBenefVal, -3, 2, "Benefit value", "Benefit value");
    // The benefit value is the only health role with an account code and with DefPays set. Copies
    // of these policies must carry both over, as AddCorpMoreEntries and AddNeedsEntries do, or the
    // copied benefit would lose them.
    benefit->Accounts = "INC_D";
    benefit->DefPays = true;
    LoanEntry(Chart, e, p.ID + health::kEstate, -4, 2, "Premiums to the estate", "Premiums to the estate");
    LoanEntry(Chart, e, p.ID + health::kBeneficiaries, 0, 2, "Beneficiaries", "Beneficiaries")->EntryType =
        PolicyEntryType(Chart, 47);
  }
}

}  // namespace zqtest

namespace zqtest {

void AddCorpPoolEntries(zq::TEntries& Chart) {
  if (Chart.GetEntryByID(corppools::kCorpValue)) return;
  // The Children column is a count, not an ID: it says how many numbered roles the loop below
  // makes. Refundable dividend tax, with 6, gets the IDs +1 to +6, the classes -1 to -6, the hints
  // R1 to R6 and names such as "Refundable dividend tax 1". A count of 0 leaves the entry without
  // children. The IDs behind an entry must be free up to its count.
  const struct {
    std::int32_t ID, Row, Children;
    const char* Name;
  } items[] = {{corppools::kCorpValue, 85, 1, "Corporate value"},
               {corppools::kSBD, 87, 2, "Small business deduction"},
               {corppools::kRDTOH, 88, 6, "Refundable dividend tax"},
               {corppools::kDonProps, 89, 0, "Donated properties"},
               {corppools::kFilm, 90, 0, "Film credit"},
               {corppools::kITC, 106, 0, "Investment tax credits"},
               {corppools::kSheet, 150, 8, "Opening balance sheet"},
               {corppools::kSalary, 111, 0, "Salary"},
               {corppools::kEmplLoss, 143, 2, "Loss of a key employee"},
               {corppools::kDBContrib, 118, 1, "Defined-benefit contribution"},
               {corppools::kGroupPayroll, 152, 0, "Group payroll"},
               {corppools::kPension, 112, 0, "Pension plan contributions"},
               {corppools::kInsurance, 113, 0, "Employment insurance"},
               {corppools::kCompensation, 114, 0, "Workers' compensation"},
               {corppools::kPensionEstimate, 154, 0, "Pension plan estimate"},
               {corppools::kInsuranceEstimate, 153, 0, "Employment insurance estimate"}};
  for (const auto& it : items) {
    zq::TEntry* e = LoanEntry(Chart, nullptr, it.ID, it.Row, 2, it.Name, it.Name);
    for (std::int32_t k = 1; k <= it.Children; ++k)
      LoanEntry(Chart, e, it.ID + k, -k, 2, std::string(it.Name) + " " + std::to_string(k), "R" + std::to_string(k));
  }
}

}  // namespace zqtest

// ---- corporate residences and joint-venture shares ----

namespace zqtest {

void AddCorpMoreEntries(zq::TEntries& Chart) {
  namespace c = corpmore;
  // The British Columbia entry marks the whole block as done. The residence is built before it, so
  // the marker is not yet set while AddBldLndEntry is running.
  if (Chart.GetEntryByID(c::kResBC)) return;
  AddBldLndEntry(Chart, c::kResidence, c::kResidenceRow);
  LoanEntry(Chart, nullptr, c::kResBC, 92, 2, "British Columbia", "British Columbia");
  LoanEntry(Chart, nullptr, c::kResON, 97, 2, "Ontario", "Ontario");
  LoanEntry(Chart, nullptr, c::kResQC, 99, 2, "Quebec", "Quebec");
  LoanEntry(Chart, nullptr, c::kResNT, 101, 2, "Northwest Territories", "Northwest Territories");
  for (const auto& [id, row, name] : {std::tuple{c::kJVAsset, 155, "Joint-venture asset"},
                                      std::tuple{c::kJVRentProp, 156, "Joint-venture rental property"}}) {
    zq::TEntry* e = LoanEntry(Chart, nullptr, id, row, 2, name, name);
    LoanEntry(Chart, e, id + 1, 0, 2, "Ownership", "Ownership")->EntryType = PolicyEntryType(Chart, 8);
  }
  if (!Chart.GetEntryByID(loans::kMortgage + loans::kDeductInterest)) AddLoanEntries(Chart);
  const zq::TEntry* model = Chart.GetEntryByID(loans::kMortgage);
  // The two loans between corporations take their roles from the mortgage at equal offsets,
  // together with each role's type. Accounts is not copied, so the copies have an empty code. The
  // model's presence was ensured just above by the check for the DeductInterest child.
  for (const auto& [id, row, name] : {std::tuple{c::kInterCorpLoan, 195, "Loan from a corporation"},
                                      std::tuple{c::kInterCorpReceivable, 194, "Loan to a corporation"}}) {
    zq::TEntry* e = LoanEntry(Chart, nullptr, id, row, 2, name, name);
    for (const auto& ch : model->Children)
      LoanEntry(Chart, e, id + (ch->EntryID - loans::kMortgage), ch->ItemClassNo, 2, ch->fName, ch->fHint)->EntryType =
          ch->EntryType;
  }
  if (!Chart.GetEntryByID(health::kDI)) AddHealthPolicyEntries(Chart);
  for (const auto& [id, row, from, name] :
       {std::tuple{c::kCorpDI, 141, health::kDI, "Disability of a key person"},
        std::tuple{c::kCorpCI, 142, health::kCI, "Critical illness of a key person"}}) {
    zq::TEntry* e = LoanEntry(Chart, nullptr, id, row, 2, name, name);
    // The health policies' children are copied with type, Accounts and DefPays, because the
    // benefit value has settings in all three. The source differs for each pass: disability for
    // the first entry, critical illness for the second, and the offsets are counted from that
    // source's own ID.
    for (const auto& ch : Chart.GetEntryByID(from)->Children) {
      zq::TEntry* ce = LoanEntry(Chart, e, id + (ch->EntryID - from), ch->ItemClassNo, 2, ch->fName, ch->fHint);
      ce->EntryType = ch->EntryType;
      ce->Accounts = ch->Accounts;
      ce->DefPays = ch->DefPays;
    }
  }
}

}  // namespace zqtest

// ---- tax-free, first-home, learning and profit-sharing savings plans ----

namespace zqtest {

void AddSavingsPlanEntries(zq::TEntries& Chart) {
  using namespace savings;
  if (!Chart.GetEntryByID(retplans::kPlan)) AddRetPlanEntries(Chart);
  zq::TEntryType* pays = AccPaysType(Chart);
  const std::int32_t con = retplans::kRowRetPlanCon;
  // The TFSA is looked up and not created here, which is why the registered plans are added first
  // when they are missing. AccEntry treats a null parent as a request for a root, so without the
  // TFSA these seven children would end up as separate top-level entries.
  zq::TEntry* tfsa = Chart.GetEntryByID(kTFSA);
  AccEntry(Chart, tfsa, kTFSAContrib, -36, pays, "Contributions made", "Contributions made");
  AccEntry(Chart, tfsa, Child(kTFSA, kLimit), -35, pays, "Limit", "Limit");
  AccEntry(Chart, tfsa, Child(kTFSA, kTax), -37, pays, "Tax", "Tax");
  AccEntry(Chart, tfsa, Child(kTFSA, kDed), -42, pays, "Deduction", "Deduction");
  AccEntry(Chart, tfsa, Child(kTFSA, kDCPWD), -30, pays, "Plan withdrawals", "Plan withdrawals");
  AccEntry(Chart, tfsa, Child(kTFSA, kOverWD), 0, pays, "Over withdrawals", "RRIFOverWDContrib");
  AccEntry(Chart, tfsa, kTFSAUnused, con, pays, "Unused room", "ConUnused");
  struct Kid {
    std::int32_t N, Cls;
    const char* Hint;
  };
  static const Kid kBase[] = {{kOwnership, -1, "Ownership"}, {kHoldings, -3, "Holdings"},
                              {kInterest, -4, "Interest"},   {kDividends, -5, "Dividends"},
                              {kContrib, -11, "Contributions"}, {kTaxContrib, -51, "Tax contributions"},
                              {kRetWD, -23, "Withdrawals"},  {kTransIn, 175, "Transfers in"},
                              {kYourConD, con, "ConOwn"},    {kPlanWD, -30, "Plan withdrawals"}};
  static const Kid kFHSAKids[] = {{kTransOut, -22, "Transfer out"}, {kFHSATax, -37, "Taxable withdrawal"}};
  static const Kid kEPSPKids[] = {{kEmpContrib, -33, "Employer contributions"}, {kEmpConD, con, "ConEmp"},
                                  {kTaxDiv, -74, "Taxable dividends"},        {kTaxInt, -75, "Taxable interest"},
                                  {kTaxCG, -76, "Taxable capital gains"},     {kACB, -55, "Cost base"},
                                  {kTurnover, 0, "Turnover rate"}};
  // Makes a plan from the common roles plus those passed in Extra. Both loops number through
  // Child() with the role's N, so an extra role must not repeat a number from kBase. The
  // first-home plan is built twice with equal settings, which gives tests two plans of the same
  // class.
  auto plan = [&](std::int32_t ID, std::int32_t Row, const char* Name, std::initializer_list<Kid> Extra) {
    zq::TEntry* e = AccEntry(Chart, nullptr, ID, Row, pays, Name, Name);
    for (const Kid& k : kBase) AccEntry(Chart, e, Child(ID, k.N), k.Cls, pays, k.Hint, k.Hint);
    for (const Kid& k : Extra) AccEntry(Chart, e, Child(ID, k.N), k.Cls, pays, k.Hint, k.Hint);
  };
  plan(kFHSA, kRowFHSA, "FHSA", {kFHSAKids[0], kFHSAKids[1]});
  plan(kFHSA2, kRowFHSA, "FHSA 2", {kFHSAKids[0], kFHSAKids[1]});
  plan(kEPSPPlan, kRowEPSPPlan, "Profit-sharing plan",
       {kEPSPKids[0], kEPSPKids[1], kEPSPKids[2], kEPSPKids[3], kEPSPKids[4], kEPSPKids[5], kEPSPKids[6]});
  AccEntry(Chart, nullptr, kFHSADed, kRowFHSADed, pays, "FHSA deduction", "FHSA deduction");
  for (const auto& [id, row, name] : {std::tuple{kLLP, kRowLLP, "Lifelong learning plan"},
                                      std::tuple{kHBP, kRowHBP, "Home buyers plan"}}) {
    // Learning plan and home buyers plan have the same two children, with IDs -(id * 100 + 1) and
    // -(id * 100 + 2) and the classes -1 and -2. This is the numbering AddRetPlanEntries uses for
    // its own learning plan.
    zq::TEntry* e = AccEntry(Chart, nullptr, id, row, pays, name, name);
    AccEntry(Chart, e, -(id * 100 + 1), -1, pays, "Withdrawals", "Withdrawals");
    AccEntry(Chart, e, -(id * 100 + 2), -2, pays, "Repayments", "Repayments");
  }
  AccEntry(Chart, nullptr, kTaxInfo, kRowTaxInfo, pays, "RRSP tax data", "RRSP tax data");
}

}  // namespace zqtest

// ---- needs models ----

namespace zqtest {

// Adds the entries of the needs searches and the trial policies they work with. The trial policies
// are copies of the life and health policies, so those two blocks are run first where the chart
// lacks them. The medical expenses entry serves as the sign that all of this has been done.
void AddNeedsEntries(zq::TEntries& Chart) {
  if (Chart.GetEntryByID(needs::kMedExp)) return;
  for (const auto& [id, name] : {std::pair{needs::kMedExp, "Medical expenses"}, std::pair{needs::kEnding, "Income"},
                                 std::pair{needs::kEndOnly, "Expense"}})
    LoanEntry(Chart, nullptr, id, 0, 2, name, name)->DefPays = true;
  LoanEntry(Chart, nullptr, needs::kLiving, 0, 2, "Living costs", "Living costs")->Accounts = "E1_LS_EN";
  if (!Chart.GetEntryByID(health::kDI)) AddHealthPolicyEntries(Chart);
  if (!Chart.GetEntryByID(policies::kBankLoan)) AddPolicyEntries(Chart);
  // The trial policy: the life insurance policy's roles under the needs searches' own entry.
  zq::TEntry* trial = LoanEntry(Chart, nullptr, needs::kTrialPolicy, policies::kPolicyRow, 2, "Life insurance",
                                "Life insurance");
  // Copies whatever children the life policy has at this moment. If AddPolicyProjectionEntries has
  // already run, its three policy roles come along; if it runs later, the trial policy stays
  // without them. A child's ID is kTrialPolicy * 100 plus the role's distance from the policy.
  for (const auto& ch : Chart.GetEntryByID(policies::kPolicy)->Children) {
    // The policy's three loans are recognised by their class rows and left out, so the trial
    // policy consists of roles only. A new kind of policy loan would need its row in this
    // condition.
    if (ch->ItemClassNo == lines::kInsBLoanRow || ch->ItemClassNo == lines::kInsPLoanRow ||
        ch->ItemClassNo == lines::kInsSBLoanRow)
      continue;
    zq::TEntry* e = LoanEntry(Chart, trial, needs::kTrialPolicy * 100 + (ch->EntryID - policies::kPolicy),
                              ch->ItemClassNo, 2, ch->fName, ch->fHint);
    e->EntryType = ch->EntryType;
    e->DefPays = ch->DefPays;
  }
  // The living needs' trial policies: the health policies' roles under their own entries.
  for (const auto& [id, from] : {std::pair{needs::kTrialDI, health::kDI}, std::pair{needs::kTrialCI, health::kCI},
                                 std::pair{needs::kTrialLTC, health::kLTC}}) {
    const zq::TEntry* model = Chart.GetEntryByID(from);
    zq::TEntry* root = LoanEntry(Chart, nullptr, id, model->ItemClassNo, 2, model->fName, model->fHint);
    for (const auto& ch : model->Children) {
      // The trial entry multiplies its ID by 100 before adding the role's distance from the model,
      // while the model itself adds the role directly to its ID. Type, Accounts and DefPays are
      // taken from the model because LoanEntry sets only the general defaults.
      zq::TEntry* e = LoanEntry(Chart, root, id * 100 + (ch->EntryID - from), ch->ItemClassNo, 2, ch->fName, ch->fHint);
      e->EntryType = ch->EntryType;
      e->Accounts = ch->Accounts;
      e->DefPays = ch->DefPays;
    }
  }
}

}  // namespace zqtest

// ---- partnership and trust interests, family loans and the linked corporation's life policy ----

namespace zqtest {

void AddCorpInterestEntries(zq::TEntries& Chart) {
  namespace c = corpint;
  // The first entry made by the copy loop serves as the marker for the whole block. The two calls
  // that follow provide the models to copy, the shares and the mortgage, and do nothing when these
  // are already present.
  if (Chart.GetEntryByID(c::kRJPartInt)) return;
  if (!Chart.GetEntryByID(corporate::kShares)) AddCorporateEntries(Chart);
  if (!Chart.GetEntryByID(loans::kMortgage + loans::kDeductInterest)) AddLoanEntries(Chart);
  PolicyEntryType(Chart, 8);
  PolicyEntryType(Chart, 47);
  // A copy of a model entry's children at the same offsets from the new entry.
  auto copyChildren = [&](zq::TEntry* e, std::int32_t modelID) {
    // Keeps each child's distance from its parent, so a role found at shares + 7 is also at the
    // new entry + 7. Class, texts, type and Accounts are carried over. The model must exist, since
    // the result of GetEntryByID is used without a test; the calls at the top of the function see
    // to that.
    for (const auto& ch : Chart.GetEntryByID(modelID)->Children) {
      zq::TEntry* ce = LoanEntry(Chart, e, e->EntryID + (ch->EntryID - modelID), ch->ItemClassNo, 2, ch->fName, ch->fHint);
      ce->EntryType = ch->EntryType;
      ce->Accounts = ch->Accounts;
    }
  };
  for (const auto& [id, row, hint] : {std::tuple{c::kRJPartInt, 108, "Partnership Interest"},
                                      std::tuple{c::kGQTrustInt, 167, "Trust Interest"},
                                      std::tuple{c::kJQPartInt, 132, "Partnership Interest"}})
    copyChildren(LoanEntry(Chart, nullptr, id, row, 2, hint, hint), corporate::kShares);
  zq::TEntry* jq = Chart.GetEntryByID(c::kJQPartInt);
  // The copied share table fills the offsets 1 to 22, so the three additional roles continue at
  // 23. If kShareChildren grows, these numbers have to move along with it.
  LoanEntry(Chart, jq, c::kJQPartInt + 23, -41, 2, "Liability", "Liability");
  LoanEntry(Chart, jq, c::kJQPartInt + 24, -42, 2, "Expense", "Expense");
  LoanEntry(Chart, jq, c::kJQPartInt + 25, -43, 2, "Taxable income", "Taxable income");
  // The inner call creates the added-capital entry as a root, and the outer one puts the income
  // child beneath it, using the returned pointer as the parent.
  LoanEntry(Chart, LoanEntry(Chart, nullptr, c::kAddCapital, 151, 2, "Added capital", "Added capital"),
            c::kAddCapital + 1, -1, 2, "Income", "Income");

  for (const auto& [id, row, name] : {std::tuple{c::kSpousal, 170, "Spousal loan"},
                                      std::tuple{c::kStudent, 171, "Student loan"},
                                      std::tuple{c::kLoanToBenef, 200, "Loan to a beneficiary"}}) {
    zq::TEntry* e = LoanEntry(Chart, nullptr, id, row, 2, name, name);
    for (const auto& ch : Chart.GetEntryByID(loans::kMortgage)->Children)
      LoanEntry(Chart, e, id + (ch->EntryID - loans::kMortgage), ch->ItemClassNo, 2, ch->fName, ch->fHint)->EntryType =
          ch->EntryType;
  }
  zq::TEntry* spousal = Chart.GetEntryByID(c::kSpousal);
  // Each k yields the ID kSpousal + 20 + k and the class -20 - k, so "Issuer payments", with k =
  // 2, is +22 with class -22. The mortgage roles copied just before occupy the lower offsets and
  // must stay below 20.
  for (const auto& [k, name] : {std::pair{0, "Issuer interest"}, std::pair{1, "Issuer income"},
                                std::pair{2, "Issuer payments"}, std::pair{3, "Issuer obligation"},
                                std::pair{4, "Issuer prepayments"}})
    LoanEntry(Chart, spousal, c::kSpousal + 20 + k, -20 - k, 2, name, name);
  LoanEntry(Chart, Chart.GetEntryByID(c::kStudent), c::kStudent + 20, -30, 2, "Deductible interest", "Deductible interest");

  zq::TEntry* policy = LoanEntry(Chart, nullptr, c::kJQLIPolicy, 157, 2, "Corporate life insurance", "Corporate life insurance");
  const struct {
    std::int32_t Offset, Class;
    const char* Name;
  } roles[] = {{1, 0, "Ownership"}, {2, policies::kInsBenefitsRow, "Insured"}, {3, -3, "Death benefit"},
               {4, -4, "Liabilities"}, {5, -5, "Premiums"}, {6, -6, "Taxable income"}, {7, 0, "Beneficiaries"}};
  // Ownership and beneficiaries are recognised by their offsets 1 and 7 and get the types 8 and
  // 47. Renumbering the table therefore also means changing the two conditions in this loop.
  for (const auto& r : roles) {
    zq::TEntry* e = LoanEntry(Chart, policy, c::kJQLIPolicy + r.Offset, r.Class, 2, r.Name, r.Name);
    if (r.Offset == 1) e->EntryType = PolicyEntryType(Chart, 8);
    if (r.Offset == 7) e->EntryType = PolicyEntryType(Chart, 47);
  }
  LoanEntry(Chart, nullptr, c::kInventory, 197, 2, "Inventory", "Inventory");
  LoanEntry(Chart, nullptr, c::kCorpValue, 85, 2, "Valuation", "Valuation");
  LoanEntry(Chart, nullptr, c::kCard, 21, 2, "Credit card", "Credit card");
}

}  // namespace zqtest

// ---- income funds and the defined-contribution plan ----

namespace zqtest {

void AddIncomeFundEntries(zq::TEntries& Chart) {
  using namespace incomefunds;
  namespace rp = retplans;
  zq::TEntryType* pays = AccPaysType(Chart);
  // R is a plain integer because the table mixes role numbers from two namespaces, the registered
  // plans' and the income funds' own. Child() forms the ID from the number alone, so a role of one
  // namespace must not have the same value as a role of the other.
  struct Kid {
    std::int32_t R, Cls;
    const char* Name;
    const char* Hint;
  };
  static const Kid kKids[] = {
      {rp::kOwnership, -1, "Ownership", "Ownership"},     {rp::kHoldings, -3, "Holdings", "Holdings"},
      {rp::kInterest, -4, "Interest", "Interest"},        {rp::kDividends, -5, "Dividends", "Dividends"},
      {rp::kContrib, -11, "Contributions", "Contributions"},
      {rp::kRetWD, -23, "Withdrawals", "Withdrawals"},    {rp::kTotalValue, -24, "Total Value", "Total Value"},
      {rp::kTaxInc, -14, "Taxable income", "Taxable income"},
      {rp::kTaxInc1, -16, "Taxable income 65", "Taxable income 65"},
      {rp::kYourCon, rp::kRowRetPlanCon, "Own percent", "ConOwnPcnt"},
      {rp::kYourConD, rp::kRowRetPlanCon, "Own dollars", "ConOwn"},
      {rp::kEmpCon, rp::kRowRetPlanCon, "Employer percent", "ConEmpPcnt"},
      {rp::kEmpConD, rp::kRowRetPlanCon, "Employer dollars", "ConEmp"},
      {rp::kLumpSumm, -26, "Lump sums", "Lump sums"},     {rp::kTransIn, 175, "Transfers in", "Transfers in"},
      {kOwnershipNext, -2, "Next ownership", "Next ownership"},
      {kTransOut, -22, "Transfers out", "Transfers out"},
      {kDCPWD, -30, "Withdrawals before conversion", "Withdrawals before conversion"},
      {kPA, -40, "Pension adjustment", "Pension adjustment"},
      {kAutoOverWD, 0, "Over-withdrawals", "AutoOverWithdrawals"},
      {kLearningPlan, 52, "Learning plan", "Learning plan"},
  };
  const struct {
    std::int32_t ID, Row;
    const char* Name;
  } kFunds[] = {{kRRIF, kRowRRIF, "RRIF"}, {kLRIF, kRowLRIF, "LRIF"}, {kDCP, kRowDCP, "DCP"}};
  // Each of the three funds gets the complete table, so the employer contributions and the
  // learning plan are also present under the two income funds. The funds are roots; their roles
  // all use the plain pays type.
  for (const auto& f : kFunds) {
    zq::TEntry* plan = AccEntry(Chart, nullptr, f.ID, f.Row, pays, f.Name, f.Name);
    for (const Kid& k : kKids) AccEntry(Chart, plan, Child(f.ID, k.R), k.Cls, pays, k.Name, k.Hint);
  }
}

}  // namespace zqtest

// ---- retirement savings plans: the room, the deductions and the spousal attribution ----

namespace zqtest {

void AddRRSPEntries(zq::TEntries& Chart) {
  if (!Chart.GetEntryByID(retplans::kPlan)) AddRetPlanEntries(Chart);
  zq::TEntryType* pays = AccPaysType(Chart);
  // The RRSP comes from AddRetPlanEntries, which the line above runs if its plans are missing. The
  // new roles are added to that existing entry, beside those it already has, and no second plan is
  // made.
  zq::TEntry* plan = Chart.GetEntryByID(retplans::kRRSP);
  const struct {
    rrsp::Role R;
    const char* Name;
  } kids[] = {{rrsp::kLimit, "Contribution room"}, {rrsp::kTotals, "Total contributions"},
              {rrsp::kTax, "Taxable withdrawals"}, {rrsp::kDedPanel, "Deductions"},
              {rrsp::kPreConversionWD, "Withdrawals before conversion"}};
  // The role number does double duty: Child() turns it into the ID, and its negative is the class
  // number. A role added to this list must therefore have the number of the class it needs, and
  // changing a constant changes both.
  for (const auto& k : kids) AccEntry(Chart, plan, rrsp::Child(k.R), -k.R, pays, k.Name, k.Name);
  AccEntry(Chart, plan, rrsp::kUnusedLimit, retplans::kRowRetPlanCon, pays, "Unused room contributions",
           "Unused room contributions");
  AccEntry(Chart, plan, rrsp::kImportedHidden, 0, pays, "Corporate plan details", "Corporate plan details");
  AccEntry(Chart, nullptr, rrsp::kDeduction, rrsp::kRowDeduction, pays, "RRSP deductions", "RRSP deductions");
  zq::TEntry* dpsp = AccEntry(Chart, nullptr, rrsp::kDPSP, 0, pays, "Profit sharing plan", "Profit sharing plan");
  AccEntry(Chart, dpsp, rrsp::kDPSPEmployer, 0, pays, "Employer contributions", "Employer contributions");
  AccEntry(Chart, nullptr, rrsp::kPersonItems, 0, pays, "RRSP settings", "RRSP settings");
  AccEntry(Chart, nullptr, rrsp::kFundEmployeeIncome, rrsp::kRowFundEmployeeIncome, pays, "Employee income",
           "Employee income");
  AccEntry(Chart, nullptr, rrsp::kGQIPP, rrsp::kRowGQIPP, pays, "IPP contributions", "IPP contributions");
}

}  // namespace zqtest

// ---- corporate pension plans ----

namespace zqtest {

void AddCorpPensionEntries(zq::TEntries& Chart) {
  namespace c = corppension;
  if (Chart.GetEntryByID(c::kDCP)) return;
  // Called without a check of its own, because AddCorpPoolEntries returns immediately when its
  // first entry is in the chart.
  AddCorpPoolEntries(Chart);
  for (const auto& [id, row, name] :
       {std::tuple{c::kDCP, 115, "Defined contribution plan"}, std::tuple{c::kDBP, 117, "Defined benefit plan"},
        std::tuple{c::kDPSP, 121, "Deferred profit sharing plan"}, std::tuple{c::kGroupRRSP, 126, "Group RRSP"},
        std::tuple{c::kEPSP, 131, "Employee profit sharing plan"}, std::tuple{c::kSERP, 127, "SERP contributions"}}) {
    zq::TEntry* plan = LoanEntry(Chart, nullptr, id, row, 2, name, name);
    LoanEntry(Chart, plan, id + c::kReceived, -1, 2, "Received", "Received");
    LoanEntry(Chart, plan, id + c::kGroupContrib, 0, 2, "Other employees", "Other employees");
    // The key employee and the defined benefit entries are children of the plan that have one
    // child each, so the tree is three levels deep. All offsets are still counted from the plan's
    // ID, not from the direct parent, and have to be distinct across the levels. Each of the six
    // plans gets the same shape, whichever kind of plan it is.
    zq::TEntry* key = LoanEntry(Chart, plan, id + c::kKeyEmployee, 116, 2, "Key employee", "Key employee");
    LoanEntry(Chart, key, id + c::kKeyContrib, 0, 2, "Key employee contribution", "Key employee contribution");
    zq::TEntry* db = LoanEntry(Chart, plan, id + c::kDBContrib, 118, 2, "Defined benefit", "Defined benefit");
    LoanEntry(Chart, db, id + c::kDBContribPays, -1, 2, "Contributions", "Contributions");
  }
  LoanEntry(Chart, nullptr, c::kKeyRRSP, 235, 2, "Key employee RRSP", "Key employee RRSP");
  zq::TEntry* hdr = LoanEntry(Chart, nullptr, c::kSERPHdr, 129, 2, "SERP", "SERP");
  // The SERP benefits entry sits at kSERPHdr + 1 below the header and has pension-plan roles.
  // Their IDs are formed by the pension namespace's Child() from the benefits entry's ID, not from
  // the header's.
  zq::TEntry* benefits = LoanEntry(Chart, hdr, c::kSERPHdr + 1, 128, 2, "SERP benefits", "SERP benefits");
  // The benefits' own pension-plan children.
  {
    namespace pp = pensions;
    for (const auto& [role, cls, name] :
         {std::tuple{pp::kOwnership, -1, "Ownership"}, std::tuple{pp::kRetWD, -23, "Withdrawals"},
          std::tuple{pp::kTotalValue, -24, "Total Value"}, std::tuple{pp::kTaxInc, -14, "Taxable income"},
          std::tuple{pp::kTaxInc1, -16, "Taxable income 65"}, std::tuple{pp::kTotalIncome, -25, "Total income"}})
      LoanEntry(Chart, benefits, pp::Child(c::kSERPHdr + 1, role), cls, 2, name, name);
  }

  // One role table for two plans: the individual pension plan takes every row, the retirement
  // compensation arrangement leaves two out. The offsets are written in the table, so a row that
  // is left out does not shift the others.
  const struct {
    std::int32_t Offset, Class;
    const char* Name;
  } accountRoles[] = {{1, -1, "Ownership"},       {2, -2, "Ownership next"}, {3, -3, "Holdings"},
                      {4, -4, "Interest"},        {5, -5, "Dividends"},      {6, -24, "Total value"},
                      {7, -25, "Total income"},   {8, -43, "Transfers in"},  {9, -44, "Additional contributions"},
                      {10, -46, "Fees"},          {11, -71, "Non-registered contributions"}};
  zq::TEntry* ipp = LoanEntry(Chart, nullptr, c::kIPP, 119, 2, "Individual pension plan", "IPP");
  for (const auto& r : accountRoles) LoanEntry(Chart, ipp, c::kIPP + r.Offset, r.Class, 2, r.Name, r.Name);
  LoanEntry(Chart, ipp, c::kIPPContrib, 219, 2, "Employer contributions", "Employer contributions");
  LoanEntry(Chart, ipp, c::kIPPBenefit, -45, 2, "Benefit", "Benefit");
  // The annuity the plan buys, with the children of the annuity 5600 at their offsets from 10800.
  if (!Chart.GetEntryByID(annuities::kAnnuity)) AddAnnuityEntries(Chart);
  const zq::TEntry* annuity = Chart.GetEntryByID(annuities::kAnnuity);
  zq::TEntry* bought = LoanEntry(Chart, ipp, c::kIPPAnnuity, annuity->ItemClassNo, 2, "Annuity bought", "Annuity bought");
  for (const auto& ch : annuity->Children) {
    // The annuity's children have a base of their own, kIPPAnnuityChildren, and are not counted
    // from the ID of the annuity that holds them. A role at distance 3 from the model becomes
    // kIPPAnnuityChildren + 3. Type and Accounts are copied because the model's beneficiaries have
    // special values in both.
    zq::TEntry* e = LoanEntry(Chart, bought, c::kIPPAnnuityChildren + (ch->EntryID - annuities::kAnnuity), ch->ItemClassNo, 2,
                              ch->fName, ch->fHint);
    e->EntryType = ch->EntryType;
    e->Accounts = ch->Accounts;
  }

  zq::TEntry* rca = LoanEntry(Chart, nullptr, c::kRCA, 120, 2, "Retirement compensation arrangement", "RCA");
  // The transfers in (-43) and the fees (-46) are left out for this plan. Class -46 is used below
  // for the plan's tax refunds, so including the fees row would give it two children of the same
  // class. The offsets 8 and 10 stay empty.
  for (const auto& r : accountRoles)
    if (r.Class != -43 && r.Class != -46) LoanEntry(Chart, rca, c::kRCA + r.Offset, r.Class, 2, r.Name, r.Name);
  LoanEntry(Chart, rca, c::kEmployeeContrib, 0, 2, "Employee contributions", "Employee contributions")->I_M = 1944;
  LoanEntry(Chart, rca, c::kRCAContrib, 219, 2, "Employer contributions", "Employer contributions");
  LoanEntry(Chart, rca, c::kRCAWithdrawals, -48, 2, "Withdrawals", "Withdrawals");
  LoanEntry(Chart, rca, c::kRCATaxAccount, -47, 2, "Refundable tax", "Refundable tax");
  LoanEntry(Chart, rca, c::kRCARefunds, -46, 2, "Tax refunds", "Tax refunds");
  LoanEntry(Chart, rca, c::kRCABenefit, -45, 2, "Benefit", "Benefit");
}

}  // namespace zqtest

// ---- the linked corporation's shares, corporate debts, shareholder loans, joint ventures ----

namespace zqtest {

void AddCorpLinkEntries(zq::TEntries& Chart) {
  namespace c = corplink;
  // Makes sure that type 9 is there before any entry is added. In a chart without a type that
  // stores pays, this also gives LoanEntry one to find, as it creates none itself.
  PolicyEntryType(Chart, 9);
  // Wraps LoanEntry for the many short lines below. A type of 0 keeps the plain pays type that
  // LoanEntry chose, and any other value is looked up or created by PolicyEntryType. Accounts is
  // always assigned, with an empty string when the argument is omitted.
  auto add = [&](zq::TEntry* parent, std::int32_t id, std::int32_t cls, const char* name, const char* hint,
                 std::uint8_t type = 0, const char* accounts = "") {
    zq::TEntry* e = LoanEntry(Chart, parent, id, cls, 2, name, hint);
    if (type) e->EntryType = PolicyEntryType(Chart, type);
    e->Accounts = accounts;
    return e;
  };
  zq::TEntry* debt = add(nullptr, c::kCorpDebt, 139, "Corporate debt", "Corporate debt");
  add(debt, c::kCorpDebt + 1, -1, "Liability", "Liability");
  add(debt, c::kCorpDebt + 2, -2, "Received", "Received");
  add(debt, c::kCorpDebt + 3, -3, "Interest", "Interest");
  add(debt, c::kCorpDebt + 4, -4, "Principal", "Principal");
  add(debt, c::kCorpDebt + 5, -5, "Redemptions", "Redemptions");

  zq::TEntry* held = add(nullptr, c::kCCDebt, 137, "Debt held", "Debt held");
  add(held, c::kCCDebt + 1, 0, "Ownership", "Ownership", 8);
  add(held, c::kCCDebt + 2, 0, "Buy sell", "Buy sell", 9);
  add(held, c::kCCDebt + 3, 0, "Sale", "S");
  add(held, c::kCCDebt + 4, 0, "Gain", "CG");
  add(held, c::kCCDebt + 5, -21, "Interest", "Income");
  add(held, c::kCCDebt + 6, -32, "Principal", "CDA");
  add(held, c::kCCDebt + 7, -40, "Redemptions", "RedeemDebt");

  zq::TEntry* jqd = add(nullptr, c::kJQDebt, 138, "Debt of the linked corporation", "Linked debt");
  add(jqd, c::kJQDebt + 1, 0, "Ownership", "Ownership", 8);
  add(jqd, c::kJQDebt + 2, 0, "Buy sell", "Buy sell", 9);
  add(jqd, c::kJQDebt + 3, 0, "Sale", "S");
  add(jqd, c::kJQDebt + 4, -21, "Interest", "Income");
  add(jqd, c::kJQDebt + 5, 0, "Redeemed", "Redeem");

  zq::TEntry* jqs = add(nullptr, c::kJQShares, 125, "Shares of the linked corporation", "Linked shares");
  add(jqs, c::kJQShares + 1, 0, "Ownership", "Ownership", 8);
  add(jqs, c::kJQShares + 2, 0, "Buy sell", "Buy sell", 9);
  add(jqs, c::kJQShares + 3, 0, "Sale", "S");
  add(jqs, c::kJQShares + 4, 0, "Gain", "CG", 0, "TI_CG,TI_CGL,QSB_P");
  add(jqs, c::kJQShares + 5, 0, "Gain 50", "CG50", 0, "TI_CG50,QSB_P,QSB_P50");
  add(jqs, c::kJQShares + 6, 0, "Deduction gain", "CGDD");
  add(jqs, c::kJQShares + 7, 0, "Cost base", "ACB");
  add(jqs, c::kJQShares + 8, -21, "Dividends", "Income");
  add(jqs, c::kJQShares + 9, -23, "Losses", "Loss");
  add(jqs, c::kJQShares + 10, -31, "Low-rate dividends", "LRIP");
  add(jqs, c::kJQShares + 11, -32, "Capital dividends", "CDA");
  add(jqs, c::kJQShares + 12, -38, "Redemption notes", "RedemptionsPN");
  add(jqs, c::kJQShares + 13, 0, "Unprorated", "Unprorated Dividends");
  add(jqs, c::kJQShares + 14, 0, "Automatic withdrawals", "Auto Withdrawals Dividends");
  add(jqs, c::kJQShares + 15, 0, "Beneficiaries", "Beneficiaries", 47);
  // These four children have ID constants of their own in place of offsets from the shares entry,
  // so they do not follow when kJQShares changes. The children above them occupy the offsets 1 to
  // 15.
  add(jqs, c::kNotePaid, -33, "Note-paid dividends", "PromissoryPaidDivs");
  add(jqs, c::kCashPaid, -34, "Cash-paid dividends", "CashPaidDivs");
  add(jqs, c::kPromNotes, 0, "Promissory notes", "Promissory notes");
  add(jqs, c::kPromNotesInt, 0, "Promissory note interest", "Promissory note interest");

  PolicyEntryType(Chart, 44);
  AddLineRoles(Chart, add(nullptr, c::kLoanToCorp, 205, "Loan to the corporation", "Loan to the corporation"));
  zq::TEntry* from = add(nullptr, c::kLoanFromShareholder, 204, "Loan from a shareholder", "Loan from a shareholder");
  AddLineRoles(Chart, from);
  // The two shareholder roles come after the line-of-credit roles at +11 and +12, so no role
  // number in the lines namespace that AddLineRoles uses may reach these offsets.
  // AddProjectionQueryEntries builds its loan for capital dividends in the same shape.
  add(from, c::kLoanFromShareholder + 11, 0, "Shareholder asset", "Sharesholder Asset");
  add(from, c::kLoanFromShareholder + 12, 0, "Shareholder income", "Sharesholder Income");

  zq::TEntry* jvo = add(nullptr, c::kJVOwnership, 86, "Joint venture", "Joint venture");
  add(jvo, c::kJVOwnership + 1, -1, "Partners", "Partners");
  add(jvo, c::kJVOwnership + 2, -2, "Liabilities", "Liabilities");
  add(jvo, c::kJVOwnership + 3, -3, "Income", "Income");
  add(jvo, c::kJVOwnership + 4, -4, "Losses", "Losses");
  add(jvo, c::kJVOwnership + 5, -5, "Taxable income", "Taxable income");
  add(jvo, c::kJVOwnership + 6, 212, "Paid to partners", "Paid to partners");

  zq::TEntry* jva = add(nullptr, c::kJVAsset, 109, "Venture asset", "Venture asset");
  add(jva, c::kJVAsset + 1, 0, "Ownership", "Ownership", 8);
  add(jva, c::kJVAsset + 2, 0, "Venture income", "Venture income", 0, "I,I1_JVA");

  zq::TEntry* jvi = add(nullptr, c::kJQJVInt, 134, "Interest in a venture", "Interest in a venture");
  add(jvi, c::kJQJVInt + 1, 0, "Ownership", "Ownership", 8);
  add(jvi, c::kJQJVInt + 2, -1, "Values", "Values");
  add(jvi, c::kJQJVInt + 3, -2, "Venture income", "Venture income");
  // Has the same class, -2, as the entry before it, so the class does not distinguish the two
  // income roles. They differ by ID, name and hint.
  add(jvi, c::kJQJVInt + 4, -2, "Venture income 2", "Venture income 2");
  add(jvi, c::kJQJVInt + 5, 0, "Beneficiaries", "Beneficiaries", 47);

  zq::TEntry* part = add(nullptr, c::kPartInt, 108, "Partnership interest", "Partnership interest");
  add(part, c::kPartInt + 1, 0, "Ownership", "Ownership", 8);
}

}  // namespace zqtest

// ---- pension plans and the education savings plan ----

namespace zqtest {

void AddPensionPlanEntries(zq::TEntries& Chart) {
  using namespace pensions;
  // The second education plan is the last of the plans to be made, and its presence stands for the
  // whole block. The employment income at the end is checked separately, since other blocks may
  // have added it.
  if (Chart.GetEntryByID(kRESP2)) return;
  zq::TEntryType* pays = AccPaysType(Chart);
  zq::TEntryType* benefType = nullptr;
  for (int i = 0; i < Chart.lEntryTypes.Count(); ++i)
    if (Chart.lEntryTypes.Get(i)->ID == 47) benefType = Chart.lEntryTypes.Get(i);
  if (!benefType) {
    auto t = std::make_unique<zq::TEntryType>();
    t->ID = 47;
    t->Name = "Type47";
    t->StoreType = 2;
    t->Multi = true;
    Chart.lEntryTypes.Add(std::move(t));
    benefType = Chart.lEntryTypes.Get(Chart.lEntryTypes.Count() - 1);
  }
  struct Kid {
    Role R;
    std::int32_t Cls;
    const char* Hint;
  };
  const std::int32_t con = retplans::kRowRetPlanCon;
  // These roles are common to the defined benefit, profit sharing and individual plans. What only
  // one of them has is added in the branches of the loop below, so a role put in this table
  // appears under all three.
  static const Kid kPlanKids[] = {
      {kOwnership, -1, "Ownership"}, {kHoldings, -3, "Holdings"}, {kInterest, -4, "Interest"},
      {kDividends, -5, "Dividends"}, {kContrib, -11, "Contributions"}, {kRetWD, -23, "Withdrawals"},
      {kTotalValue, -24, "Total Value"}, {kTaxInc, -14, "Taxable income"}, {kTaxInc1, -16, "Taxable income 65"},
      {kEmpContrib, -33, "Employer contributions"}, {kTotalIncome, -25, "Total income"},
      {kTotalExpense, -27, "Total expense"}, {kTotalExpense1, -47, "Total expense 1"}, {kLumpSumm, -26, "Lump sums"},
      {kYourCon, con, "ConOwnPcnt"}, {kYourConD, con, "ConOwn"}, {kEmpCon, con, "ConEmpPcnt"},
      {kEmpConD, con, "ConEmp"}, {kRRSPPA, -40, "Pension adjustment"},
  };
  const struct {
    std::int32_t ID;
    std::int32_t Row;
    const char* Name;
  } kPlans[] = {{kDBP, kRowDBP, "Defined benefit plan"},
                {kDPSP, kRowDPSP, "Profit sharing plan"},
                {kIPP, kRowIPP, "Individual pension plan"}};
  for (const auto& p : kPlans) {
    zq::TEntry* plan = AccEntry(Chart, nullptr, p.ID, p.Row, pays, p.Name, p.Name);
    for (const Kid& k : kPlanKids) AccEntry(Chart, plan, Child(p.ID, k.R), k.Cls, pays, k.Hint, k.Hint);
    if (p.ID == kDBP) {
      AccEntry(Chart, plan, Child(p.ID, kInsurance), -42, pays, "Insurance", "Insurance")->Accounts = "I1_INS_L";
      AccEntry(Chart, plan, Child(p.ID, kPastInc), -43, pays, "Past income", "Past income");
      AccEntry(Chart, plan, Child(p.ID, kGovPension), -67, pays, "Government pension", "Government pension");
      AccEntry(Chart, plan, Child(p.ID, kAddContrib), -49, pays, "Additional contributions", "Additional contributions");
      zq::TEntry* benefs = AccEntry(Chart, plan, Child(p.ID, kBenefs), 0, benefType, "Beneficiaries", "Beneficiaries");
      benefs->Accounts = "PEWILLxSxExl";
      AccEntry(Chart, plan, Child(p.ID, kWillBenefs), 0, pays, "Will beneficiaries", "Will beneficiaries")->Accounts =
          "PEWILLxB";
    } else if (p.ID == kDPSP) {
      AccEntry(Chart, plan, Child(p.ID, kDPSPVal), -34, pays, "DPSP value", "DPSP value");
      AccEntry(Chart, plan, Child(p.ID, kDPSPWD), -35, pays, "DPSP distributions", "DPSP distributions");
      // The terms entry holds no pays, so a type with store type 0 is searched for. None is
      // created when the chart lacks one; bare is then null, and the entry is made without a type.
      zq::TEntryType* bare = nullptr;
      for (int i = 0; i < Chart.lEntryTypes.Count() && !bare; ++i)
        if (Chart.lEntryTypes.Get(i)->StoreType == 0) bare = Chart.lEntryTypes.Get(i);
      AccEntry(Chart, plan, Child(p.ID, kDPSPTerms), 0, bare, "DPSP terms", "DPSP terms");
    } else {
      AccEntry(Chart, plan, kIPPAddContrib, 0, pays, "Additional contribution", "Additional contribution");
    }
  }
  AccEntry(Chart, nullptr, kCommute, kRowCommute, pays, "Commuted transfer", "Commuted transfer");
  static const Kid kRESPKids[] = {
      {kOwnership, -1, "Ownership"}, {kNext, -2, "Ownership Next"}, {kHoldings, -3, "Holdings"},
      {kInterest, -4, "Interest"}, {kContrib, -11, "Contributions"}, {kWithdraw, -13, "Withdrawals"},
      {kTaxInc, -14, "Taxable withdrawals"}, {kCurrHold, -15, "Current holdings"}, {kTaxInc1, -16, "Additional tax"},
      {kContribPnl, -17, "Planned contributions"}, {kTotalValue, -24, "Total Value"},
      {kTaxTransfer, -52, "Accumulated income paid"}, {kTransOut, 0, "Residue"}, {kBenefs, 0, "Beneficiaries"},
      {kPastValues, 0, "Past values"},
  };
  // Two education plans with identical roles and class row let a test move money from one to the
  // other or compare two. The beneficiaries get type 47 and the past values panel 27, both set
  // after the fact because AccEntry takes neither the role nor a panel.
  for (std::int32_t id : {kRESP, kRESP2}) {
    zq::TEntry* plan = AccEntry(Chart, nullptr, id, kRowRESP, pays, "RESP", "RESP");
    for (const Kid& k : kRESPKids) {
      zq::TEntry* c = AccEntry(Chart, plan, Child(id, k.R), k.Cls, pays, k.Hint, k.Hint);
      if (k.R == kBenefs) c->EntryType = benefType;
      if (k.R == kPastValues) c->Panel = 27;
    }
  }
  if (!Chart.GetEntryByID(601)) AccEntry(Chart, nullptr, 601, 0, pays, "Employment income", "Employment income");
}

}  // namespace zqtest

// ---- corporate needs ----

namespace zqtest {

namespace {

// A copy of the entry SrcID as ID, its n-th child as ID x 100 + n.
void CopyEntryTree(zq::TEntries& Chart, std::int32_t SrcID, std::int32_t ID) {
  // Does nothing if the source is missing or the target ID is taken, and gives no sign of either.
  // Only the entry and its direct children are copied, so grandchildren are left behind. Children
  // are numbered by their order, ID * 100 + 1 onwards, and the source's own offsets are lost: a
  // third child becomes ID * 100 + 3 whatever its number was.
  const zq::TEntry* src = Chart.GetEntryByID(SrcID);
  if (!src || Chart.GetEntryByID(ID)) return;
  // Copies only the fields listed here. Settings, groups, DefPays and the show modes are not among
  // them, so a source that depends on one of these needs another line in this lambda. The type
  // pointer is shared with the source, which is sound because both entries belong to the same
  // chart.
  auto copy = [](const zq::TEntry& from, std::int32_t id) {
    auto e = std::make_unique<zq::TEntry>();
    e->EntryID = id;
    e->ItemClassNo = from.ItemClassNo;
    e->EntryType = from.EntryType;
    e->I_T = from.I_T;
    e->FPay = from.FPay;
    e->fName = from.fName;
    e->fHint = from.fHint;
    e->Accounts = from.Accounts;
    return e;
  };
  zq::TEntry* top = PlaceChartEntry(Chart, nullptr, copy(*src, ID));
  int n = 0;
  for (const auto& c : src->Children) PlaceChartEntry(Chart, top, copy(*c, ID * 100 + ++n));
}

}  // namespace

// The share class and personal blocks have to run first, because the holding and the business are
// copied from them. If one of them is missing, CopyEntryTree returns silently and the
// corresponding copy does not exist; the failure then shows only when a test looks the entry up.
void AddCorpNeedsEntries(zq::TEntries& Chart) {
  CopyEntryTree(Chart, corpshare::kHolding, corpneeds::kBuyBackHolding);
  CopyEntryTree(Chart, personal::kBusiness, corpneeds::kCorpBusiness);
}

}  // namespace zqtest

// ---- the Canadian personal engine ----

namespace zqtest {

void AddKXEngineEntries(zq::TEntries& Chart) {
  zq::TEntryType* pays = AccPaysType(Chart);
  // Each of the four entries is tested for separately, so a chart that already has some of them
  // gets only the rest. Existing ones keep their own accounts. The dividends need a block of their
  // own because FPay is changed from AccEntry's FP_ALL to FP_DIV.
  if (!Chart.GetEntryByID(kxengine::kDividends)) {
    zq::TEntry* div = AccEntry(Chart, nullptr, kxengine::kDividends, 0, pays, "Dividend income", "Dividend income");
    div->FPay = zq::FP_DIV;
    div->Accounts = "TI_XX";
  }
  if (!Chart.GetEntryByID(kxengine::kInterest))
    AccEntry(Chart, nullptr, kxengine::kInterest, 0, pays, "Interest income", "Interest income")->Accounts = "TI_XX";
  if (!Chart.GetEntryByID(kxengine::kEmployment))
    AccEntry(Chart, nullptr, kxengine::kEmployment, 0, pays, "Employment income", "Employment income");
  if (!Chart.GetEntryByID(kxengine::kAdditionalFees))
    AccEntry(Chart, nullptr, kxengine::kAdditionalFees, 0, pays, "Additional fees", "Additional fees");
}

}  // namespace zqtest

// ---- the US edition's personal engine ----

namespace zqtest {

void AddUSEngineEntries(zq::TEntries& Chart) {
  zq::TEntryType* pays = AccPaysType(Chart);
  const struct {
    std::int32_t ID;
    const char* Name;
    const char* Accounts;
  } entries[] = {
      {usengine::kPersons, "Persons of the year", "2136"}, {usengine::kWages, "Wages", "TW2s1,I"},
      {usengine::kBusiness, "Business receipts", "TCs1,I"}, {usengine::kAssets, "Other assets", "A"},
      {usengine::kGifts50, "Gifts not deducted (50 %)", ""},  {usengine::kGifts30, "Gifts not deducted (30 %)", ""},
      {usengine::kGiftsQCC, "Conservation gifts not deducted", ""}, {usengine::kWinnings, "Winnings", "B1s8"},
  };
  for (const auto& e : entries) {
    // An entry that stores pays is kept (another block added it); a header of the default chart
    // (which keeps the owners, its child the pays) gives way to the plain entry the tests use.
    if (const zq::TEntry* old = Chart.GetEntryByID(e.ID); old && old->EntryType && old->EntryType->StoreType == 2)
      continue;
    // Reached for an ID that is absent or held by an entry that does not store pays. The new entry
    // is a root of class 0 with the table's account code, while an entry kept by the test above
    // retains whatever code it had.
    zq::TEntry* entry = AccEntry(Chart, nullptr, e.ID, 0, pays, e.Name, e.Name);
    entry->Accounts = e.Accounts;
  }
}

}  // namespace zqtest

// ---- corporate projection driver ----

namespace zqtest {

void AddCorpDriverEntries(zq::TEntries& Chart) {
  // Both entries are added only where missing, each under its own test. Saskatchewan has a class
  // row of its own, whereas the adjusted income is a plain entry of class 0.
  if (!Chart.GetEntryByID(corpdriver::kSaskatchewan))
    LoanEntry(Chart, nullptr, corpdriver::kSaskatchewan, corpdriver::kSaskatchewanRow, 2, "Saskatchewan",
              "Saskatchewan");
  if (!Chart.GetEntryByID(corpdriver::kAdjAggIncome))
    LoanEntry(Chart, nullptr, corpdriver::kAdjAggIncome, 0, 2, "Adjusted aggregate investment income",
              "Adjusted aggregate investment income");
}

}  // namespace zqtest

namespace zqtest {

// ---- queries of the corporate and trust projections ----
void AddProjectionQueryEntries(zq::TEntries& Chart) {
  namespace q = projq;
  zq::TEntry* dist = LoanEntry(Chart, nullptr, q::kTrustDistributions, 221, 2, "Trust distributions", "Distributions");
  // The income types 1 and 6 to 10 are left out at this point. AddTrustPlanEntries adds 1, 6, 7, 8
  // and 10 to the same distributions entry later. The ID comes from DistAlloc with the type, so
  // the two lists must not overlap.
  for (int t : {0, 2, 3, 4, 5}) TrustAlloc(Chart, dist, q::DistAlloc(t), t, "Allocation " + std::to_string(t));
  LoanEntry(Chart, nullptr, q::kAutoWDDividends, 104, 2, "Automatic withdrawal dividends", "Automatic dividends");
  LoanEntry(Chart, nullptr, q::kCDADeclared, 104, 2, "Capital dividends declared", "Capital dividends declared");
  LoanEntry(Chart, nullptr, q::kCashDividends, 104, 2, "Cash dividends", "Cash dividends");
  LoanEntry(Chart, nullptr, q::kPNCashDividends, 104, 2, "Note cash dividends", "Note cash dividends");
  zq::TEntry* loan = LoanEntry(Chart, nullptr, q::kCDALoan, 204, 2, "Loan for capital dividends", "Loan");
  // The loan gets the line-of-credit roles first and then the two shareholder roles at +11 and
  // +12, the same layout AddCorpLinkEntries gives its loan from a shareholder. Both have class row
  // 204.
  AddLineRoles(Chart, loan);
  LoanEntry(Chart, loan, q::kCDALoan + 11, 0, 2, "Shareholder asset", "Sharesholder Asset");
  LoanEntry(Chart, loan, q::kCDALoan + 12, 0, 2, "Shareholder income", "Sharesholder Income");
  AddLineRoles(Chart, LoanEntry(Chart, nullptr, q::kSourceLine, lines::kLineRow, 2, "Credit line", "Credit line"));
}

}  // namespace zqtest

namespace zqtest {

// ---- trust projection: settlor portfolios and expenses that distribute personally ----
void AddTrustProjectionEntries(zq::TEntries& Chart) {
  namespace t = trustproj;
  zq::TEntryType* pays = AccPaysType(Chart);
  zq::TEntry* pf = AccEntry(Chart, nullptr, t::kSettlorPortfolio, 4, pays, "Settlor portfolio", "Settlor portfolio");
  AccEntry(Chart, pf, -(t::kSettlorPortfolio * 100 + 1), -1, pays, "Ownership", "Ownership");
  LoanEntry(Chart, nullptr, t::kPersonalExpense, 0, 2, "Personal expense", "Personal expense");
  // The setting makes this expense half personal by value, 50 percent, while the entry before it
  // has no such setting. Together they give one expense with an explicit percentage and one
  // without.
  LoanEntry(Chart, nullptr, t::kOtherExpense, 0, 2, "Other expense", "Other expense")->SpecProps.Add("PersDistrPercent=50");
  LoanEntry(Chart, nullptr, t::kResMB, 93, 2, "Manitoba", "Manitoba");
  LoanEntry(Chart, nullptr, t::kResNS, 96, 2, "Nova Scotia", "Nova Scotia");
  LoanEntry(Chart, nullptr, t::kResYT, 103, 2, "Yukon", "Yukon");
}

}  // namespace zqtest

// ---- corporate engine, declared dividends and notes ----

namespace zqtest {

void AddCorpDeclaredDividendEntries(zq::TEntries& Chart) {
  if (Chart.GetEntryByID(corpdecl::kCDA)) return;
  const std::pair<std::int32_t, const char*> entries[] = {
      {corpdecl::kCDA, "Capital dividends declared"},   {corpdecl::kGRIP, "Eligible dividends declared"},
      {corpdecl::kLRIP, "Other dividends declared"},    {corpdecl::kNotesReduce, "Declared dividends paid"},
      {corpdecl::kNotesPaid, "Promissory notes paid"},
  };
  // Store type 0 is requested here, where nearly all other calls ask for 2. LoanEntry creates no
  // types, so a chart without a type of store type 0 yields entries with a null EntryType. The
  // five entries share one class row and are told apart by ID.
  for (const auto& [id, name] : entries) LoanEntry(Chart, nullptr, id, corpdecl::kRow, 0, name, name);
}

}  // namespace zqtest

// ---- corporate engine, provincial tax ----

namespace zqtest {

void AddCorpProvinceEntries(zq::TEntries& Chart) {
  namespace p = corpprov;
  // Each one only when the chart lacks it (the corporate default chart holds the provinces).
  const struct {
    std::int32_t ID, Row;
    const char* Name;
  } res[] = {{p::kResAB, 91, "Alberta"}, {p::kResNB, 94, "New Brunswick"},
             {p::kResNL, 95, "Newfoundland and Labrador"}, {p::kResPE, 98, "Prince Edward Island"},
             {p::kResNU, 102, "Nunavut"}};
  // Each province is tested by itself and not through one marker for the block, so a chart holding
  // some of them is completed without a second entry for those it has.
  for (const auto& r : res)
    if (!Chart.GetEntryByID(r.ID)) LoanEntry(Chart, nullptr, r.ID, r.Row, 2, r.Name, r.Name);
}

}  // namespace zqtest

// ---- trust plans end to end ----

namespace zqtest {

// Adds the entries of a complete trust plan and extends the trust distributions.
// AddProjectionQueryEntries should come first: the distributions entry is only looked up here, and
// without it the five further allocations are skipped without notice. The header asks for store
// type 1 where the others ask for 2.
void AddTrustPlanEntries(zq::TEntries& Chart) {
  namespace t = trustplan;
  LoanEntry(Chart, nullptr, t::kTrustsOfYears, 0, 2, "Trusts of the years", "Trusts")->Accounts = "PF";
  LoanEntry(Chart, nullptr, t::kInterest, 0, 2, "Trust interest", "Interest")->Accounts = "I,T8s7pr";
  LoanEntry(Chart, nullptr, t::kExpense, 0, 2, "Trust expense", "Expense")->Accounts = "E";
  LoanEntry(Chart, nullptr, t::kHeader, 0, 1, "Trust items", "Trust items");
  if (!Chart.GetEntryByID(t::kResON)) LoanEntry(Chart, nullptr, t::kResON, 97, 2, "Ontario", "Ontario");
  if (zq::TEntry* dist = Chart.GetEntryByID(projq::kTrustDistributions))
    for (int type : {1, 6, 7, 8, 10})
      TrustAlloc(Chart, dist, projq::DistAlloc(type), type, "Allocation " + std::to_string(type));
}

}  // namespace zqtest

// ---- corporate plans end to end ----

namespace zqtest {

void AddCorpPlanEntries(zq::TEntries& Chart) {
  namespace c = corpplan;
  LoanEntry(Chart, nullptr, c::kCorporationsOfYears, 0, 2, "Corporations of the years", "Corporations")->Accounts =
      "PF";
  LoanEntry(Chart, nullptr, c::kSales, 0, 2, "Corporate sales", "Sales")->Accounts = "I,T125s8000";
  // Ontario may already be there from AddCorpMoreEntries or from the chart itself, so it is added
  // only when missing. The two entries above are made without such a test.
  if (!Chart.GetEntryByID(c::kResON)) LoanEntry(Chart, nullptr, c::kResON, 97, 2, "Ontario", "Ontario");
}

}  // namespace zqtest

// ---- Canadian personal plans end to end ----

namespace zqtest {

void AddKXPlanEntries(zq::TEntries& Chart) {
  zq::TEntryType* pays = AccPaysType(Chart);
  const struct {
    std::int32_t ID;
    const char* Name;
    const char* Accounts;
  } entries[] = {
      {kxplan::kPersons, "Persons of the year", "2136"},
      {kxplan::kEmployment, "Employment earnings", "I,TI1_GE,TI_EMP,TD_CPP1,EMPI,601"},
      {kxplan::kPension, "Eligible pension", "I,TI_XX,TI_PEN1"},
      {kxplan::kOAS, "Old age security received", "I,TI_XX,OAS"},
      {kxplan::kExpenses, "Living expenses", "E"},
      {kxplan::kOtherIncome, "Other taxable income", "I,TI_XX"},
  };
  for (const auto& e : entries) {
    // An entry that is already present is kept as it is, with its own type and accounts, so the
    // codes in the table apply only to entries made here. AddUSEngineEntries is stricter and keeps
    // an entry only if it stores pays.
    if (Chart.GetEntryByID(e.ID)) continue;
    zq::TEntry* entry = AccEntry(Chart, nullptr, e.ID, 0, pays, e.Name, e.Name);
    entry->Accounts = e.Accounts;
  }
}

}  // namespace zqtest
