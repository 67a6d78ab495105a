#include "tool/ZQCollect.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl_Config.h"
#include "platform/ZQClock.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQZip.h"
#include "model/ZQProjHdr.h"
#include "model/ZQSectionTemplate.h"
#include "model/ZQYJTools.h"

namespace zq {

namespace fs = std::filesystem;

namespace {
// Deflate level of the plan databases' ZIPs. On model files level 4 writes about 4 % more than
// level 6 in a third of the time (bench/bench_collect.cpp), and the plans are most of a collection.
constexpr int kPlanZipLevel = 4;
}  // namespace

const std::array<TCollectProduct, 3> CollectProducts = {{
    {"Kestova", PROD_KX, "SOFTWARE\\Quorvel Systems Corp.\\Kestova\\1.0", "kx_", "kxr"},
    {"Renholt", PROD_RJ, "SOFTWARE\\Quorvel Systems Corp.\\Renholt\\1.0", "rj_", "rjr"},
    {"Gavrell", PROD_GQ, "SOFTWARE\\Quorvel Systems Corp.\\Gavrell\\1.0", "gq_", "gqr"},
}};

const std::array<TPortfolioCopy, 5> PortfolioCopies = {{
    {"cbPABasic", "Basic Portfolio Allocations", "BasicPortfolioAllocations.xjb"},
    {"cbPASMA", "SMA Portfolio Allocations", "SMAPortfolioAllocations.xjsm"},
    {"cbPALib", "Library Portfolio Allocations", "LibraryPortfolioAllocations.xja"},
    {"cbPALibRA", "Library Return Assumptions", "LibraryReturnAssumptions.xjsr"},
    {"cbPADtl", "Detailed Portfolio Allocations", "DetailedReturnAssumptions.xjd"},
}};

// ---- TDB ----

std::string TDB::GetExt() const {
  if (ProdName == "Kestova") return ".kxb";
  if (ProdName == "Renholt") return ".rjb";
  if (ProdName == "Gavrell") return ".gqb";
  return {};
}

std::string TDB::GetTmplExt() const {
  if (!isTextTemplate) return {};
  if (ProdName == "Kestova") return ".kxt";
  if (ProdName == "Renholt") return ".rjt";
  if (ProdName == "Gavrell") return ".gqt";
  return {};
}

// ---- product folders ----

std::string GetProductDataDir(const std::string& Key) {
  TRegistry reg;
  if (!reg.OpenKeyReadOnly(Key)) return {};
  std::string dir = reg.ReadString("DataDir");
  if (dir.empty()) dir = reg.ReadString("CoreDir");
  return ExpandFolderMacro(dir);
}

std::string GetProductDirValue(const std::string& Key, const std::string& ValueName) {
  std::string value;
  {
    TRegistry reg;
    if (reg.OpenKeyReadOnly(Key) && reg.ValueExists(ValueName)) value = reg.ReadString(ValueName);
  }
  if (!value.empty()) return ExpandFolderMacro(value);
  return GetProductDataDir(Key);
}

// ---- listings ----

void AddProductDatabases(TDBList& List, const TCollectProduct& Product, std::string& RootDir) {
  RootDir = GetProductDataDir(Product.RegKey);
  if (RootDir.empty()) return;
  RootDir = AddPathDelimiter(RootDir);
  TStringList names;
  ListFiles(RootDir + Product.DirPref + "db*", faDirectory, names);
  for (int i = names.Count() - 1; i >= 0; --i) {
    const std::string& name = names[i];
    if (name.find("_db") == std::string::npos || !DirectoryExists(RootDir + name)) continue;
    auto db = std::make_unique<TDB>();
    db->ProdName = Product.ProdName;
    db->Dir = RootDir + name;
    try {
      TProjHdr hdr(Product.Product, RootDir, name + "\\", "Models.dat");
      hdr.LoadHeader();
      db->UserName = hdr.UserFileName;
      db->LastDate = hdr.LastUpdateDate();
    } catch (const std::exception&) {
      // A missing, unreadable or damaged header still lists its folder.
      db->UserName = kErrorOnReadFileName;
    }
    List.push_back(std::move(db));
  }
}

std::string TextTemplateName(const std::string& FileName) {
  // The listing's mask makes the name begin with "RptTxt" in some capitals.
  std::string rest = FileName.size() >= 6 ? FileName.substr(6) : std::string();
  rest = rest.substr(0, rest.find("RptTxt"));
  rest = rest.substr(0, rest.find('.'));
  return rest.empty() ? "Default" : rest;
}

void AddTextTemplates(TDBList& List, const TCollectProduct& Product) {
  const std::string folder = GetProductDataDir(Product.RegKey);
  if (folder.empty()) return;
  TStringList names;
  // Only files: a folder of that name is no template and could not be copied.
  ListFiles(folder + "RptTxt*.dat", faAnyFile & ~faDirectory, names);
  for (int i = 0; i < names.Count(); ++i) {
    const std::string name = TextTemplateName(names[i]);
    if (name == "Def") continue;
    auto db = std::make_unique<TDB>();
    db->ProdName = Product.ProdName;
    db->Dir = folder + names[i];
    db->UserName = name;
    db->isTextTemplate = true;
    List.push_back(std::move(db));
  }
}

void AddSectionTemplates(TDBList& List, const TCollectProduct& Product) {
  std::string folder = GetProductDirValue(Product.RegKey, "RptDir");
  if (folder.empty()) return;
  folder = AddPathDelimiter(folder);
  TStringList names;
  ListFiles(folder + "*." + Product.SecTmplExt, faAnyFile & ~faDirectory, names);
  for (int i = 0; i < names.Count(); ++i) {
    auto db = std::make_unique<TDB>();
    db->ProdName = Product.ProdName;
    db->Dir = folder + names[i];
    db->UserName = names[i];
    List.push_back(std::move(db));
  }
}

std::string SectionTemplateProduct(const std::string& FileName) {
  const std::string ext = ExtractFileExt(FileName);
  if (ext == ".kxr") return "Kestova";
  if (ext == ".rjr") return "Renholt";
  return "Gavrell";
}

std::unique_ptr<TDB> NewSectionTemplate(const std::string& FileName) {
  auto db = std::make_unique<TDB>();
  db->ProdName = SectionTemplateProduct(FileName);
  db->Dir = FileName;
  db->UserName = ExtractFileName(FileName);
  return db;
}

// ---- names ----

std::string ArchiveStamp(TDateTime Now, char DecimalSeparator) {
  TFormatSettings settings = TFormatSettings::UserDefault();
  settings.DecimalSeparator = DecimalSeparator;
  std::string stamp = FloatToStr(Now, settings);
  const auto comma = stamp.find(',');
  if (comma != std::string::npos) stamp.erase(comma, 1);
  return stamp;
}

char UserDecimalSeparator() {
  char sep = '.';
  locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (loc != static_cast<locale_t>(nullptr)) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    if (radix && radix[0] && !radix[1]) sep = radix[0];
    freelocale(loc);
  }
  return sep;
}

std::string StagingFolderOf(const std::string& KestovaDataDir) { return KestovaDataDir + "XJCollectedData\\"; }

std::string ArchiveNameOf(const std::string& Staging, const std::string& Stamp) {
  return Staging + "XJCollectedData" + Stamp + ".zip";
}

std::string SaveArchiveName(const std::string& Chosen) {
  if (Chosen.find(".zip") == std::string::npos) return Chosen + ".zip";
  return Chosen;
}

namespace {

// Case folding of Windows-1252 letters, as the platform the archive is opened on compares names.
unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
  if (c == 0x9F) return 0xFF;
  return c;
}

std::string Folded(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
  return r;
}

bool IsDeviceName(const std::string& name) {
  std::string stem = Folded(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* const kFixed[] = {"con", "prn", "aux", "nul"};
  for (const char* d : kFixed)
    if (stem == d) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
         stem[3] >= '1' && stem[3] <= '9';
}

// The names written into one staging folder, unique without regard to case.
class TStagingNames {
public:
  void Reserve(const std::string& name) { fUsed.insert(Folded(name)); }
  // Name itself when it is free, else the name with " (2)", " (3)", ... before its extension.
  std::string Take(const std::string& name) {
    std::string candidate = name;
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int k = 2; fUsed.count(Folded(candidate)) != 0; ++k) candidate = stem + " (" + IntToStr(k) + ")" + ext;
    fUsed.insert(Folded(candidate));
    return candidate;
  }

private:
  std::set<std::string> fUsed;
};

bool SameFileContent(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  const auto sa = fs::file_size(a, ec);
  if (ec) return false;
  const auto sb = fs::file_size(b, ec);
  if (ec || sa != sb) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  while (fa && fb) {
    fa.read(ba.data(), std::streamsize(ba.size()));
    fb.read(bb.data(), std::streamsize(bb.size()));
    if (fa.gcount() != fb.gcount()) return false;
    if (!std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
  return fa.eof() && fb.eof();
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string SafeFileName(const std::string& Name) {
  std::string r;
  r.reserve(Name.size() + 1);
  for (char ch : Name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool bad = c < 0x20 || c == 0x7F || std::string_view("\\/:*?\"<>|").find(ch) != std::string_view::npos;
    r.push_back(bad ? '_' : ch);
  }
  if (r.size() > 200) r.resize(200);
  while (!r.empty() && (r.back() == '.' || r.back() == ' ')) r.pop_back();
  if (r.empty()) return "_";
  if (IsDeviceName(r)) r.insert(0, "_");
  return r;
}

// ---- the collection run ----

TCollectResult CollectAndZip(const TCollectRequest& Request) {
  if (Request.Password.empty())
    throw ECollectError("No password was given: the archive is written only with a password.");

  TCollectResult res;
  res.RootDir = GetProductDataDir(kKestovaKey);
  if (res.RootDir.empty())
    throw ECollectError("The Kestova data folder is not set (registry values \"DataDir\" and \"CoreDir\" of " +
                        std::string(kKestovaKey) + "), so there is no place for the collected data.");
  if (!DirectoryExists(res.RootDir))
    throw ECollectError("The Kestova data folder " + Quoted(res.RootDir) + " does not exist.");

  res.Staging = StagingFolderOf(res.RootDir);
  res.Archive = ArchiveNameOf(res.Staging, ArchiveStamp(Request.Now, Request.DecimalSeparator));
  const std::string staging = res.Staging;

  // The staging folder starts empty: what an earlier run left there must not reach this archive.
  if (DirectoryExists(staging) || FileExists(ExcludeTrailingPathDelimiter(staging))) {
    RemoveDirTree(staging);
    if (DirectoryExists(staging) || FileExists(ExcludeTrailingPathDelimiter(staging)))
      throw ECollectError("The staging folder " + Quoted(staging) + " could not be cleared.");
  }
  if (!ForceDirectories(staging))
    throw ECollectError("The staging folder " + Quoted(staging) + " could not be created.");

  TStagingNames names;
  names.Reserve(ExtractFileName(res.Archive));
  for (const TProduct p : {PROD_KX, PROD_RJ, PROD_GQ}) names.Reserve(SectionTemplateFileName(p));
  for (const auto& pc : PortfolioCopies) names.Reserve(pc.StagingName);
  names.Reserve(kReportSettingsName);
  names.Reserve(kTagsListCopyName);

  auto copyInto = [&](const std::string& src, const std::string& name, const std::string& what) {
    if (CopyFile(src, staging + name, false))
      res.Entries.push_back(name);
    else
      res.Failed.push_back(what + " " + Quoted(src) + " could not be copied.");
  };

  // Plan databases: a ZIP of each folder's contents with paths relative to the folder.
  for (const TDB* db : Request.Databases) {
    const std::string name = names.Take(SafeFileName(db->UserName) + db->GetExt());
    const std::string what = "Plan " + Quoted(db->UserName) + " (" + db->Dir + ")";
    try {
      TZipOptions planOptions;
      planOptions.CompressionLevel = kPlanZipLevel;
      TZipResult zr = ZipFolder(ToOsPath(staging + name), ToOsPath(db->Dir), planOptions);
      res.Entries.push_back(name);
      for (const auto& f : zr.Failed) res.Failed.push_back(what + ": the file " + Quoted(f) + " could not be read.");
    } catch (const std::exception& e) {
      res.Failed.push_back(what + " could not be zipped: " + e.what());
    }
  }

  // Templates: copies under their names and the product's template extension.
  for (const TDB* db : Request.TextTemplates)
    copyInto(db->Dir, names.Take(SafeFileName(db->UserName) + db->GetTmplExt()), "The text template");
  for (const TDB* db : Request.SectionTemplates)
    copyInto(db->Dir, names.Take(SafeFileName(db->UserName) + db->GetTmplExt()), "The section template");

  // The products' current report section settings.
  const TProduct sectionProducts[] = {PROD_KX, PROD_RJ, PROD_GQ};
  for (int i = 0; i < 3; ++i) {
    if (!Request.SectionSettings[static_cast<std::size_t>(i)]) continue;
    if (WriteSectionTemplateSettings(sectionProducts[i], staging))
      res.Entries.push_back(SectionTemplateFileName(sectionProducts[i]));
  }

  // Portfolio files under their fixed names.
  std::array<std::string, 5> sources;
  GetPortfolioFileNames("", sources[0], sources[1], sources[2], sources[3], sources[4]);
  for (std::size_t i = 0; i < PortfolioCopies.size(); ++i)
    if (Request.Portfolios[i] && FileExists(sources[i]))
      copyInto(sources[i], PortfolioCopies[i].StagingName, PortfolioCopies[i].Caption);

  // Presentation report settings.
  if (Request.ReportSettings) {
    const std::string text = BuildPresentationReportSettings(Request.LogoToBase64);
    TBufWriteFile f(staging + kReportSettingsName);
    f.WriteStr(text);
    f.Close();
    res.Entries.push_back(kReportSettingsName);
  }

  // Tag list.
  if (Request.TagsList && FileExists(GetTagsListFileName()))
    copyInto(GetTagsListFileName(), kTagsListCopyName, "The tag list");

  if (res.Entries.empty())
    throw ECollectError("Nothing was collected: none of the chosen items exists, so no archive was written.");

  // The archive: the staging folder's files with their relative paths, every entry encrypted.
  DeleteFile(res.Archive);
  TZipOptions options;
  options.Password = Request.Password;
  TZipResult zr;
  try {
    zr = ZipFolder(ToOsPath(res.Archive), ToOsPath(staging), options);
  } catch (const std::exception& e) {
    throw ECollectError(std::string("The archive could not be written: ") + e.what());
  }
  for (const auto& f : zr.Failed) res.Failed.push_back("The collected file " + Quoted(f) + " could not be added to the archive.");
  return res;
}

bool SaveArchiveCopy(const std::string& Archive, const std::string& Target, std::string& Error) {
  const fs::path from = ToOsPath(Archive), to = ToOsPath(Target);
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) {
    Error = "The archive " + Quoted(Archive) + " does not exist.";
    return false;
  }
  if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return true;  // saved where it already is
  if (fs::is_directory(to, ec)) {
    Error = Quoted(Target) + " is a folder.";
    return false;
  }

  // A temporary copy beside the target, so that a failed copy never leaves a half-written file under
  // the chosen name nor touches a file that stood there.
  fs::path tmp;
  for (int k = 0; k < 1000; ++k) {
    tmp = to;
    tmp += ".~" + std::to_string(Random(1000000)) + ".tmp";
    if (!fs::exists(tmp, ec)) break;
  }
  const std::string tmpLib = FromOsPath(tmp);
  if (!CopyFile(Archive, tmpLib, true)) {
    DeleteFile(tmpLib);
    Error = "The archive could not be copied to " + Quoted(ExtractFilePath(Target)) + ".";
    return false;
  }
  if (!SameFileContent(from, tmp)) {
    DeleteFile(tmpLib);
    Error = "The copy of the archive in " + Quoted(ExtractFilePath(Target)) + " differs from the archive.";
    return false;
  }
  if (!RenameFile(tmpLib, Target)) {
    DeleteFile(tmpLib);
    Error = "The copy of the archive could not be put in place as " + Quoted(Target) + ".";
    return false;
  }
  DeleteFile(Archive);
  return true;
}

}  // namespace zq
