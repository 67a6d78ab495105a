#include "tool/ZQSample.h"

#include <algorithm>
#include <array>
#include <memory>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl_Config.h"
#include "foundation/ZQFnEntries.h"
#include "foundation/ZQFnEntries_Default.h"
#include "foundation/ZQFnParty.h"
#include "items/core/ZQFnBalance.h"
#include "items/core/ZQFnFIUtils.h"
#include "model/ZQFnCurrent.h"
#include "model/ZQFnModelData.h"
#include "model/ZQFnModelFile.h"
#include "model/ZQFnModels.h"
#include "model/ZQProjHdr.h"
#include "model/ZQSectionTemplate.h"
#include "model/ZQYJTools.h"
#include "platform/ZQDateTime.h"
#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQStrings.h"
#include "portfolio/ZQPTTools_Alloc.h"
#include "portfolio/ZQPTTools_Classes.h"
#include "portfolio/ZQPTTools_Files.h"

namespace zq {

namespace {

// The products of the sample, each with the folder of its data below the installation's
// "Documents" folder and the people of the plan made for it.
struct TSampleProduct {
  TProduct Product;
  const char* Folder;
  const char* PlanName;
  const char* First1;
  const char* First2;
  const char* LastName;
  const char* Body;  // the corporation or trust of the plan; null for a household
};

constexpr std::array<TSampleProduct, 4> kSampleProducts = {{
    {PROD_KX, "Kestova", "Tremblay household", "Morgan", "Alex", "Tremblay", nullptr},
    {PROD_KXUS, "Kestova US", "Miller household", "Jordan", "Casey", "Miller", nullptr},
    {PROD_RJ, "Renholt", "Okafor Holdings", "Ada", "Chidi", "Okafor", "Okafor Holdings Inc."},
    {PROD_GQ, "Gavrell", "Lindqvist family trust", "Ingrid", "Lars", "Lindqvist", "Lindqvist Family Trust"},
}};

const TSampleProduct& SampleProductOf(TProduct p) {
  for (const auto& s : kSampleProducts)
    if (s.Product == p) return s;
  return kSampleProducts[0];
}

// Folder + "/" + Name.
std::string Sub(const std::string& Folder, const std::string& Name) { return Folder + "/" + Name; }

std::string DataDirOf(const std::string& root, const TSampleProduct& s) {
  return Sub(Sub(root, "Documents"), s.Folder) + "/";
}

void MakeFolder(const std::string& Folder) {
  if (!ForceDirectories(Folder)) throw ESampleError("The folder \"" + Folder + "\" could not be created");
}

// ---- registry ----

// One manual report section: number, title and four fields of its text.
constexpr const char* kManualSections = "900|Our approach|1|2|3|4";

void WriteValues(const std::string& key, std::initializer_list<std::pair<const char*, std::string>> values) {
  TRegistry reg;
  if (!reg.OpenKey(key, true)) throw ESampleError("The registry key \"" + key + "\" could not be created");
  for (const auto& [name, value] : values) reg.WriteString(name, value);
}

// "SETTINGS": the report's section flags, a decimal digit per position. The first dozen sections
// of the product are chosen.
std::string SectionFlags(TProduct p) {
  if (p == PROD_KX || p == PROD_KXUS) {
    std::string s(1500, '0');
    for (std::size_t i = 0; i < 12; ++i) s[std::size_t(KXRptSectionNumbers[i] + 1)] = '1';
    return s;
  }
  const std::size_t n = p == PROD_RJ ? RJRptSectionKeys.size() : std::size_t(GQRptSectionKeys.size());
  std::string s(n + 2, '0');
  for (std::size_t i = 0; i < 12 && i < n; ++i) s[i + 2] = '1';
  return s;
}

void WriteProductKeys(const std::string& root, const TSampleProduct& s) {
  const std::string key = ProdConsts[s.Product].REGROOT;
  const std::string data = DataDirOf(root, s);
  // Archives are saved outside the folders a renewal makes anew.
  WriteValues(key, {{"DataDir", data}, {"RptDir", data + "Reports/"},
                    {"BackupDir", Sub(root, kSampleSavedArchives) + "/"}});
  std::string names, order;
  if (s.Product == PROD_RJ || s.Product == PROD_GQ) {
    const std::string_view k0 = s.Product == PROD_RJ ? RJRptSectionKeys[0] : GQRptSectionKeys[0];
    const std::string_view k4 = s.Product == PROD_RJ ? RJRptSectionKeys[4] : GQRptSectionKeys[4];
    names = std::string(k0) + "=Cover page\r\n" + std::string(k4) + "=The corporations\r\n";
    order = std::string(k0) + "=1|" + std::string(k4) + "=2";
  } else {
    names = std::to_string(KXRptSectionNumbers[0]) + "^Cover page|" + std::to_string(KXRptSectionNumbers[1]) +
            "^Net worth";
    order = std::to_string(KXRptSectionNumbers[0]) + "=1|" + std::to_string(KXRptSectionNumbers[1]) + "=2~";
  }
  // The values a plan-database header writes are written again by each plan's header below.
  WriteValues(key + "\\Rpt", {{"SETTINGS", SectionFlags(s.Product)},
                              {"RPTORD", order},
                              {"RPTNAMES", names},
                              {"MANSEC", kManualSections},
                              {"PLANTTL", "Financial Plan"},
                              {"PLANTTLRA", "Retirement Plan"},
                              {"PLANTTLREA", "Retirement and Estate Plan"}});
}

// ---- plans ----

TRptSettingsRec SampleReportSettings(TProduct p) {
  TRptSettingsRec r;
  r.SETTINGS = SectionFlags(p);
  r.MANSEC = kManualSections;
  r.TEXTTMPL = "Client";
  r.USER = "Sam Planner";
  r.COMPANY = "Sample Planning Ltd.";
  r.ADDR1 = "100 Main Street";
  r.CITY = "Ottawa";
  r.PROV = "ON";
  r.PCODE = "K1A 0A1";
  r.PHONE = "613-555-0100";
  r.EMAIL = "sam.planner@example.com";
  r.WEBSITE = "www.example.com";
  return r;
}

// The next free plan database folder name of the product's data folder: "kx_db1", "kx_db2", ...
std::string NextDbFolder(const std::string& data, TProduct p) {
  const std::string pref = p == PROD_RJ ? "rj_db" : p == PROD_GQ ? "gq_db" : "kx_db";
  for (int n = 1;; ++n) {
    const std::string name = pref + std::to_string(n);
    if (!DirectoryExists(data + name) && !FileExists(data + name)) return name;
  }
}

// A plan database of one main model "Main" in the product's data folder; Fill writes its model
// file. Returns the database folder.
template <class F>
std::string WritePlanDatabase(const std::string& root, TProduct p, const std::string& userName, F&& fill) {
  const TSampleProduct& s = SampleProductOf(p);
  const std::string rootDir = DataDirOf(root, s);
  const std::string folder = NextDbFolder(rootDir, p);
  TModels mainModels(rootDir, folder, "Main"), needsModels(rootDir, folder, "Needs");
  const int i = mainModels.Add("Base plan", -1, NEEDS_NONE, 0);
  TModelInfoRec* rec = mainModels.Get(i);
  rec->Uid = std::uint32_t(NewUniqueID(userName + " base plan"));
  rec->IMPORTUID = std::uint32_t(NewUniqueID(userName + " import"));
  rec->LastEdit = Now();
  mainModels.DefIndex = 0;
  mainModels.Index = 0;
  const std::string modelDir = mainModels.Path(i);
  MakeFolder(modelDir);
  fill(mainModels, *rec, modelDir + kModelFileName);

  TEnValAr enVal;  // every text empty
  TStringList rptTxt;
  rptTxt.Add("This plan belongs to a sample installation.");
  TProjHdr hdr(p, rootDir, folder, "Models.dat");
  hdr.UserFileName = userName;
  hdr.Uid = std::uint32_t(NewUniqueID(userName));
  hdr.Comment = "Sample plan";
  hdr.Save(mainModels, needsModels, enVal, rptTxt, SampleReportSettings(p), true);
  return rootDir + folder;
}

template <class T>
T* AddPerson(TModelData& md, std::int32_t id, std::uint8_t status, std::uint8_t rel, const std::string& first,
             const std::string& last, TGender g, int born, int dies) {
  auto p = std::make_unique<T>();
  p->ID = id;
  p->UID = std::uint32_t(NewUniqueID(first + " " + last + std::to_string(id)));
  p->fStatus = status;
  p->fRelStatus = rel;
  p->fFirstName = first;
  p->fLastName = last;
  p->Gender = g;
  p->fBirthday = EncodeDate(born, 3, 15);
  p->LifeExp = EncodeDate(dies, 3, 15);
  T* raw = p.get();
  md.Participants.Add(std::unique_ptr<TParticipant>(std::move(p)));
  return raw;
}

// A new model of the product over its default chart, with its household (and the corporation or
// trust of a corporate or trust plan), saved to FileName.
void SaveNewModel(const TSampleProduct& s, TModels& models, TModelInfoRec& rec, const std::string& fileName) {
  TEntries chart(s.Product, "");
  LoadDefaultChart(chart);
  TCurrentModelGuard current(nullptr);
  TCurEntriesGuard entries(&chart);
  TModelData md(s.Product, &rec, &models, &models, nullptr, fileName, &chart);
  CurrentModel = &md;
  AddPerson<TParticipant>(md, 1, 10, 0, "Non party", "", UNISEX, 1900, 2200);
  AddPerson<TParticipant>(md, 2, 1, 1, s.First1, s.LastName, FEMALE, 1968, 2058);
  AddPerson<TParticipant>(md, 3, 1, 2, s.First2, s.LastName, MALE, 1966, 2054);
  if (s.Body) {
    if (s.Product == PROD_RJ)
      AddPerson<TCorporation>(md, 300, 1, 150, s.Body, "", UNISEX, 2005, 2100);
    else
      AddPerson<TTrust>(md, 300, 1, 170, s.Body, "", UNISEX, 2010, 2100);
  }
  for (int y = 2000; y <= 2100; ++y) md.InflRate().SetValueByYear(y, 0.02);
  // A model made in memory holds its settings at 0 until they are set: the new plan starts with
  // the capital-gains inclusion rate a plan read without one holds.
  md.SetCGRATE(CurYear, kDefaultCGRate);
  const auto r = md.Save();
  if (r != TModelData::TSaveResult::Saved)
    throw ESampleError("The model file \"" + fileName + "\" could not be written");
}

// ---- templates and settings ----

void WriteLines(const std::string& fileName, const std::vector<std::string>& lines) {
  TBufWriteFile w(fileName);
  w.WriteInt(std::int32_t(lines.size()));
  for (const std::string& l : lines) w.WriteStr(l);
  w.Close();
}

void WriteTemplates(const std::string& root, const TSampleProduct& s) {
  const std::string data = DataDirOf(root, s);
  const std::string name = ProdConsts[s.Product].NAME;
  WriteLines(data + "RptTxt.dat", {"Dear client,", "this report presents your " + name + " plan."});
  WriteLines(data + "RptTxtClient.dat", {"Prepared for our client by Sample Planning Ltd."});
  WriteLines(data + "RptTxtDef.dat", {"The product's own default texts."});
  if (s.Product == PROD_KXUS) return;  // its section settings have no template of their own
  std::string text;
  if (!BuildSectionTemplateSettings(s.Product, text))
    throw ESampleError("The report section settings of " + name + " could not be read back");
  const std::string ext = ProdConsts[s.Product].EXT_REPTMPL;
  for (const char* tmpl : {"Standard report.", "Retirement review."}) {
    TBufWriteFile w(data + "Reports/" + tmpl + ext);
    w.WriteStr(text);
    w.Close();
  }
}

void WriteAllocList(TBufWriteFile& w, const TPortAllocList& list) {
  w.WriteInt(list.Count());
  for (int i = 0; i < list.Count(); ++i) w.WriteStr(list.Get(i)->GetAsString());
}

// The five portfolio files of the local application-data folder, holding the built-in library,
// each read back as the products read it.
void WritePortfolioFiles() {
  std::string basic, sma, library, returns, detailed;
  GetPortfolioFileNames("", basic, sma, library, returns, detailed);
  MakeFolder(ExtractFilePath(basic));
  for (const std::string& f : {basic, sma, library, returns, detailed}) DeleteFile(f);
  LoadPortfolioFiles("", true);  // no file: the built-in lists
  constexpr std::int32_t kVersion = 45292;  // 1 January 2024: newer than every patch
  const auto head = [&](TBufWriteFile& w) {
    w.WriteStr("Sample portfolio library");
    w.WriteInt(kVersion);
  };
  {
    TBufWriteFile w(basic);
    head(w);
    w.WriteInt(0);
    w.WriteStr("");
    WriteAllocList(w, *BasicAllocList);
    w.Close();
  }
  {
    TBufWriteFile w(sma);
    head(w);
    WriteAllocList(w, *SMAManagerList);
    WriteAllocList(w, *SMAPortfolioList);
    w.WriteInt(std::int32_t(SMAClassRows.size()));
    for (std::string_view r : SMAClassRows) w.WriteStr(r);
    w.Close();
  }
  {
    TBufWriteFile w(library);
    head(w);
    WriteAllocList(w, *LibAllocList);
    w.Close();
  }
  {
    TBufWriteFile w(returns);
    head(w);
    w.WriteInt(0);
    w.Close();
  }
  {
    TBufWriteFile w(detailed);
    head(w);
    std::string names;
    for (std::size_t i = 0; i < DtlClassNames.size(); ++i) {
      if (i) names += '|';
      names += std::to_string(i);
      names += ':';
      names += DtlClassNames[i];
    }
    w.WriteStr(names);
    w.WriteStr("");
    WriteAllocList(w, *DtlAllocList);
    w.WriteInt(std::int32_t(DtlSubClassRows.size()));
    for (std::string_view r : DtlSubClassRows) w.WriteStr(r);
    w.Close();
  }
  const int counts[] = {BasicAllocList->Count(), SMAPortfolioList->Count(), LibAllocList->Count(),
                        DtlAllocList->Count()};
  try {
    LoadPortfolioFiles("", false);
  } catch (const std::exception& e) {
    throw ESampleError(std::string("A sample portfolio file does not read back: ") + e.what());
  }
  const int again[] = {BasicAllocList->Count(), SMAPortfolioList->Count(), LibAllocList->Count(),
                       DtlAllocList->Count()};
  if (!std::equal(std::begin(counts), std::end(counts), std::begin(again)))
    throw ESampleError("The sample portfolio files do not read back as written");
}

// A small picture file (a 24-bit Windows bitmap) of one colour.
void WriteBitmap(const std::string& fileName, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  constexpr int kW = 16, kH = 8, kRow = kW * 3;  // kRow is a multiple of 4: no padding
  TBufWriteFile w(fileName);
  w.WriteData("BM", 2);
  w.WriteLongWord(14 + 40 + kRow * kH);
  w.WriteLongWord(0);
  w.WriteLongWord(14 + 40);
  w.WriteLongWord(40);
  w.WriteInt(kW);
  w.WriteInt(kH);
  w.WriteWord(1);
  w.WriteWord(24);
  w.WriteLongWord(0);
  w.WriteLongWord(kRow * kH);
  w.WriteInt(2835);
  w.WriteInt(2835);
  w.WriteLongWord(0);
  w.WriteLongWord(0);
  for (int i = 0; i < kW * kH; ++i) {
    w.WriteByte(b);
    w.WriteByte(g);
    w.WriteByte(r);
  }
  w.Close();
}

void WritePresentationFiles() {
  const std::string dir = GetPresentationDataDir();
  MakeFolder(dir);
  for (const std::string& f : LogoFileNames()) DeleteFile(f);
  WriteBitmap(dir + "LogoTop.bmp", 0x1F, 0x4E, 0x79);
  WriteBitmap(dir + "Logo1.bmp", 0xC0, 0x50, 0x20);
  TTagsList tags;
  const std::pair<const char*, TProduct> rows[] = {
      {"Net worth", PROD_KX}, {"Cash flow", PROD_KX}, {"Corporate net worth", PROD_RJ}, {"Trust income", PROD_GQ}};
  for (const auto& [name, product] : rows) {
    auto t = std::make_unique<TTag>();
    t->SetDefaults(product);
    t->Name = name;
    t->Order = tags.GetNewOrder();
    tags.Add(std::move(t));
  }
  TBufWriteFile w(GetTagsListFileName());
  w.WriteInt(tags.Count());
  for (int i = 0; i < tags.Count(); ++i) w.WriteStr(tags.Get(i)->GetAsString());
  w.Close();
  WriteValues(PRESENTATION_RPT_KEY, {{"PROPS", DefaultPresentationProps()}});
}

void WriteMarker(const std::string& root) {
  const std::string text =
      "A sample installation of the Kestova, Kestova US, Renholt and Gavrell planning products,\n"
      "made by ./run.sh --sample for the Parcelwick collection tool. Everything in this folder\n"
      "but the folder \"Saved archives\" is renewed by the next sample run; the archives you save\n"
      "there (and any ZIP file you saved elsewhere in \"Documents\") are kept in that folder.\n";
  TBufWriteFile w(Sub(root, kSampleMarkerName));
  w.WriteData(text.data(), text.size());
  w.Close();
}

// Moves the ZIP files a user saved into the products' folders (not the staging folders' own
// archives) into the folder of saved archives before a renewal removes those folders; a name
// taken there gets " (2)", " (3)", ... before its extension. The files moved, as they are now named.
std::vector<std::string> KeepSavedArchives(const std::string& docs, const std::string& saved) {
  std::vector<std::string> kept;
  if (!DirectoryExists(docs)) return kept;
  for (const TWalkFile& f : WalkFolder(docs).Files) {
    if (CompareText(ExtractFileExt(f.Name), ".zip") != 0) continue;
    if (("/" + f.Name).find("/XJCollectedData/") != std::string::npos) continue;  // a run's own, unsaved
    MakeFolder(saved);
    const std::string name = ExtractFileName(f.Name);
    std::string to = Sub(saved, name);
    for (int n = 2; FileExists(to) || DirectoryExists(to); ++n)
      to = Sub(saved, ExtractFileNameNoExt(name) + " (" + std::to_string(n) + ")" + ExtractFileExt(name));
    if (!MoveFile(Sub(docs, f.Name), to))
      throw ESampleError("The saved archive \"" + Sub(docs, f.Name) + "\" could not be moved to \"" + saved +
                         "\"; the sample was not renewed");
    kept.push_back(to);
  }
  return kept;
}

// Makes the folder ready for a new sample: created when missing; renewed (its products' folders
// removed, the archives saved in them kept) when it is a sample; refused when it holds anything
// else.
void PrepareFolder(const std::string& root, TSampleResult& res) {
  if (FileExists(root)) throw ESampleError("\"" + root + "\" is a file, not a folder");
  if (DirectoryExists(root) && !FileExists(Sub(root, kSampleMarkerName))) {
    // A folder with only the empty folders the caller prepared (the store's, the data folder) is new.
    const TFolderWalk walk = WalkFolder(root);
    if (!walk.Files.empty() || !walk.Skipped.empty())
      throw ESampleError("The folder \"" + root + "\" holds files and is no sample installation; choose another folder");
  }
  MakeFolder(root);
  WriteMarker(root);
  const std::string docs = Sub(root, "Documents");
  res.Kept = KeepSavedArchives(docs, res.SavedArchives);
  if (DirectoryExists(docs) && !RemoveDirTree(docs)) throw ESampleError("The folder \"" + docs + "\" could not be renewed");
}

}  // namespace

TProduct ModelFileProduct(const std::string& FileName) {
  std::int32_t sig = 0;
  try {
    TBufReadFile f(FileName);
    sig = f.ReadInt();
  } catch (const std::exception&) {
    return PROD_UNKNOWN;
  }
  for (TProduct p : {PROD_KX, PROD_RJ, PROD_GQ, PROD_KXUS})
    if (MdFileSignature(p) == sig) return p;
  return PROD_UNKNOWN;
}

TSampleResult MakeSampleInstallation(const std::string& Folder, const std::string& PlansDir) {
  const std::string root = ExcludeTrailingPathDelimiter(Folder);
  TSampleResult res;
  res.Folder = root;
  res.SavedArchives = Sub(root, kSampleSavedArchives);
  PrepareFolder(root, res);
  MakeFolder(res.SavedArchives);
  {
    TRegistry reg;
    reg.DeleteKey("SOFTWARE\\Quorvel Systems Corp.");
  }
  WriteValues(kSampleKey, {{kSampleValue, res.Folder}});
  for (const auto& s : kSampleProducts) {
    const std::string data = DataDirOf(root, s);
    MakeFolder(data + "Reports");
    WriteProductKeys(root, s);
  }

  // The plans folder: one folder per plan with its model file, in name order.
  std::vector<std::string> sources;
  if (!PlansDir.empty())
    for (const std::string& name : FindFiles(PlansDir, "*", TFindKind::Folders))
      if (FileExists(Sub(Sub(PlansDir, name), kModelFileName))) sources.push_back(name);
  for (const std::string& name : sources) {
    const std::string file = Sub(Sub(PlansDir, name), kModelFileName);
    const TProduct p = ModelFileProduct(file);
    if (p == PROD_UNKNOWN) {
      res.Skipped.push_back(file + ": no model file of a planning product");
      continue;
    }
    const std::string dir = WritePlanDatabase(root, p, name, [&](TModels&, TModelInfoRec&, const std::string& to) {
      std::string error;
      if (!CopyFileChecked(file, to, error)) throw ESampleError("\"" + file + "\" could not be copied: " + error);
    });
    res.Plans.push_back({p, name, dir, file});
  }
  for (const auto& s : kSampleProducts) {
    if (std::any_of(res.Plans.begin(), res.Plans.end(), [&](const TSamplePlan& p) { return p.Product == s.Product; }))
      continue;
    const std::string dir = WritePlanDatabase(root, s.Product, s.PlanName,
                                              [&](TModels& models, TModelInfoRec& rec, const std::string& to) {
                                                SaveNewModel(s, models, rec, to);
                                              });
    res.Plans.push_back({s.Product, s.PlanName, dir, ""});
  }

  for (const auto& s : kSampleProducts) WriteTemplates(root, s);
  WritePortfolioFiles();
  WritePresentationFiles();
  return res;
}

std::string SampleInstallationFolder() {
  try {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(kSampleKey)) return {};
    return reg.ReadString(kSampleValue);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zq
