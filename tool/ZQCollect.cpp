#include "tool/ZQCollect.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "foundation/QvUtils.h"
#include "foundation/ZQFnBufFile.h"
#include "foundation/ZQFnDecl_Config.h"
#include "platform/ZQClock.h"
#include "platform/ZQFiles.h"
#include "platform/ZQFormat.h"
#include "platform/ZQRegistry.h"
#include "platform/ZQShellFolders.h"
#include "platform/ZQText.h"
#include "platform/ZQZip.h"
#include "model/ZQProjHdr.h"
#include "model/ZQSectionTemplate.h"
#include "model/ZQYJTools.h"

namespace zq {

namespace fs = std::filesystem;

namespace {
// The staging folder and every file in it are the owner's alone, whatever the umask.
constexpr mode_t kStagingFolderMode = 0700;
constexpr int kStagedFileMode = 0600;
// Deflate level of the plan databases' ZIPs: a fast level (ISA-L's deflate in the ZIP layer), as
// the plans are most of a collection; bench/bench_collect.cpp compares time and size with zip -4.
constexpr int kPlanZipLevel = 4;
}  // namespace

const std::array<TCollectProduct, 3> CollectProducts = {{
    {PROD_KX, "kx_"},
    {PROD_RJ, "rj_"},
    {PROD_GQ, "gq_"},
}};

const TCollectProduct* CollectProductNamed(const std::string& ProdName) {
  for (const auto& p : CollectProducts)
    if (!ProdName.empty() && p.ProdName() == ProdName) return &p;
  return nullptr;
}

const std::string& KestovaKey() { return ProdConsts[PROD_KX].REGROOT; }

const std::array<TPortfolioCopy, 5> PortfolioCopies = {{
    {"cbPABasic", "Basic Portfolio Allocations", "BasicPortfolioAllocations.xjb"},
    {"cbPASMA", "SMA Portfolio Allocations", "SMAPortfolioAllocations.xjsm"},
    {"cbPALib", "Library Portfolio Allocations", "LibraryPortfolioAllocations.xja"},
    {"cbPALibRA", "Library Return Assumptions", "LibraryReturnAssumptions.xjsr"},
    {"cbPADtl", "Detailed Portfolio Allocations", "DetailedReturnAssumptions.xjd"},
}};

// ---- TDB ----

std::string TDB::GetExt() const {
  const TCollectProduct* p = CollectProductNamed(ProdName);
  return p ? "." + ProdConsts[p->Product].EXT_BCKUP : std::string();
}

std::string TDB::GetTmplExt() const {
  if (!isTextTemplate) return {};
  const TCollectProduct* p = CollectProductNamed(ProdName);
  return p ? "." + ProdConsts[p->Product].EXT_REPTEXTTEMPL : std::string();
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
  RootDir = GetProductDataDir(Product.RegKey());
  if (RootDir.empty()) return;
  RootDir = AddPathDelimiter(RootDir);
  std::vector<TFileEntry> entries;
  FindEntries(RootDir, std::string(Product.DirPref) + "db*", entries);
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    const std::string& name = e->Name;
    if (name.find("_db") == std::string::npos || e->Hidden) continue;
    const bool link = e->Kind == TEntryKind::Link;
    if (!link && e->Kind != TEntryKind::Folder) continue;
    auto db = std::make_unique<TDB>();
    db->ProdName = Product.ProdName();
    db->Dir = RootDir + name;
    // A plan folder that is a link is listed at the place it leads to, so that the user sees what
    // would be collected; the collection reads that folder (links inside it are not followed).
    // A link that leads to no folder is listed as not available, with the reason.
    if (link) {
      db->LinkName = db->Dir;
      const std::string target = e->Target == TEntryKind::Folder ? LinkTarget(db->Dir) : std::string();
      if (target.empty()) {
        db->Unavailable = LinkToNoFolder(db->Dir);
        db->UserName = kNotAvailableName;
        List.push_back(std::move(db));
        continue;
      }
      db->Dir = target;
    }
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
  const std::string folder = GetProductDataDir(Product.RegKey());
  if (folder.empty()) return;
  TStringList names;
  // Only files: a folder of that name is no template and could not be copied.
  ListFiles(folder + "RptTxt*.dat", faAnyFile & ~faDirectory, names);
  for (int i = 0; i < names.Count(); ++i) {
    const std::string name = TextTemplateName(names[i]);
    if (name == "Def") continue;
    auto db = std::make_unique<TDB>();
    db->ProdName = Product.ProdName();
    db->Dir = folder + names[i];
    db->UserName = name;
    db->isTextTemplate = true;
    List.push_back(std::move(db));
  }
}

void AddSectionTemplates(TDBList& List, const TCollectProduct& Product) {
  std::string folder = GetProductDirValue(Product.RegKey(), "RptDir");
  if (folder.empty()) return;
  folder = AddPathDelimiter(folder);
  TStringList names;
  ListFiles(folder + "*." + Product.SecTmplExt(), faAnyFile & ~faDirectory, names);
  for (int i = 0; i < names.Count(); ++i) {
    auto db = std::make_unique<TDB>();
    db->ProdName = Product.ProdName();
    db->Dir = folder + names[i];
    db->UserName = names[i];
    List.push_back(std::move(db));
  }
}

std::string SectionTemplateProduct(const std::string& FileName) {
  const std::string ext = ExtractFileExt(FileName);
  for (const TProduct p : {PROD_KX, PROD_RJ})
    if (ext == "." + ProdConsts[p].EXT_REPTMPL) return ProdConsts[p].NAME;
  return ProdConsts[PROD_GQ].NAME;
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

std::string StagingFolderOf(const std::string& KestovaDataDir) { return KestovaDataDir + kStagingName + "\\"; }

std::string FallbackStagingParent() { return IncludeTrailingPathDelimiter(XdgCacheHome()) + "Parcelwick/"; }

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

// A path or name between quotes, as messages show it ("/" delimiters, a NUL made visible).
// A false -Wstringop-overflow of GCC 12 at -O3: it takes the short string copy below for one past the largest object size.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
std::string Quoted(const std::string& s) { return "\"" + PathForMessage(s) + "\""; }
#pragma GCC diagnostic pop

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

bool AnythingChosen(const TCollectRequest& Request) {
  const auto any = [](const auto& flags) { return std::find(flags.begin(), flags.end(), true) != flags.end(); };
  return !Request.Databases.empty() || !Request.TextTemplates.empty() || !Request.SectionTemplates.empty() ||
         any(Request.SectionSettings) || any(Request.Portfolios) || Request.ReportSettings || Request.TagsList;
}

namespace {

constexpr const char* kNothingChosen = "Nothing was chosen: tick the items to collect in Step 1, then save again.";

// The Kestova data folder, or why it cannot hold the staging folder; empty Dir when it is not set.
struct TStagingPlace {
  std::string Parent;  // the folder the staging folder is made in
  bool Fallback = false;
  std::string Problem;
};

TStagingPlace StagingPlace() {
  TStagingPlace place;
  const std::string dir = GetProductDataDir(KestovaKey());
  if (dir.empty()) {
    place.Parent = FallbackStagingParent();
    place.Fallback = true;
    return place;
  }
  // The staging folder goes inside the data folder, also when the stored value lacks its delimiter.
  place.Parent = AddPathDelimiter(dir);
  if (PathHasNul(dir))
    place.Problem = "The Kestova data folder stored in the registry store (value \"DataDir\" or \"CoreDir\" of " +
                    KestovaKey() + ") holds a NUL character: " + Quoted(dir) +
                    ". It names another folder at the system, so nothing was staged. Correct the stored folder.";
  else if (!DirectoryExists(dir))
    place.Problem = "The Kestova data folder " + Quoted(dir) + " does not exist, so there is no place for the collected data.";
  return place;
}

// The files one run has put into the staging folder; unless the run is kept, they go again.
class TStagedFiles {
public:
  explicit TStagedFiles(std::string staging) : fStaging(std::move(staging)) {}
  ~TStagedFiles() {
    if (fKeep) return;
    for (const auto& n : fNames) DeleteFile(fStaging + n);
    if (!fArchive.empty()) DeleteFile(fArchive);
    RemoveDir(fStaging);  // only when the run left it empty
  }
  TStagedFiles(const TStagedFiles&) = delete;
  TStagedFiles& operator=(const TStagedFiles&) = delete;
  void Add(const std::string& name) { fNames.push_back(name); }
  // A staged file the run has written: it is the owner's alone, whatever mode it was made with.
  void Written(const std::string& name) { ::chmod(ToOsPath(fStaging + name).c_str(), kStagedFileMode); }
  void SetArchive(const std::string& archive) { fArchive = archive; }
  void Keep() { fKeep = true; }

private:
  std::string fStaging, fArchive;
  std::vector<std::string> fNames;
  bool fKeep = false;
};

// Several plan databases are zipped at once, each in its own ZIP file; the calling thread meanwhile
// reports progress and passes on a cancel.
struct TPlanJob {
  const TDB* Db = nullptr;
  std::string Name;  // in the staging folder
  std::atomic<std::uint64_t> Done{0}, Total{0};
  bool Written = false;
  TZipResult Result;
  std::string Error;
};

void ZipPlans(std::vector<std::unique_ptr<TPlanJob>>& jobs, const std::string& staging,
              const std::vector<std::string>& storeExts, const TCollectRequest& req) {
  if (jobs.empty()) return;
  const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t threads = std::min<std::size_t>(jobs.size(), std::min(hw, 8u));
  // The cores are shared out: each plan's ZIP deflates its files on its share of them.
  const int deflateThreads = int(std::max<std::size_t>(1, hw / threads));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> cancel{false};
  std::atomic<std::size_t> finished{0};
  std::mutex m;
  std::condition_variable cv;
  auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      TPlanJob& job = *jobs[i];
      if (!cancel) {
        try {
          TZipOptions options;
          options.CompressionLevel = kPlanZipLevel;
          options.StoreExtensions = storeExts;
          options.Threads = deflateThreads;
          options.Durable = false;  // a step on the way to the archive, which is flushed itself
          options.Progress = [&](std::uint64_t done, std::uint64_t total) {
            job.Done = done;
            job.Total = total;
            return !cancel.load();
          };
          job.Result = ZipFolder(ToOsPath(staging + job.Name), ToOsPath(job.Db->Dir), options);
          job.Written = true;
        } catch (const EZipCancelled&) {
          cancel = true;
        } catch (const std::exception& e) {
          job.Error = e.what();
        }
      }
      {
        std::lock_guard<std::mutex> lock(m);
        ++finished;
      }
      cv.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
  {
    std::unique_lock<std::mutex> lock(m);
    while (finished < jobs.size()) {
      cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished >= jobs.size(); });
      if (req.Progress && !cancel) {
        TCollectProgress p;
        for (const auto& j : jobs) {
          p.Done += j->Done;
          p.Total += j->Total;
          if (p.Item.empty() && j->Done < j->Total) p.Item = "Plan " + Quoted(j->Db->UserName);
        }
        if (p.Item.empty()) p.Item = "Plan databases";
        lock.unlock();
        if (!req.Progress(p)) cancel = true;
        lock.lock();
      }
    }
  }
  for (auto& t : pool) t.join();
  if (cancel) throw ECollectCancelled("The collection was cancelled; no archive was written.");
}

}  // namespace

namespace {

// The run's own error (ECollectError speaks UTF-8) from library text.
ECollectError CollectError(const std::string& text) { return ECollectError(Cp1252ToUtf8(text)); }

// True when a write failed for want of room: the disk is full or the user's quota is used up.
bool IsFullDisk(const std::string& why) {
  return why.find(std::strerror(ENOSPC)) != std::string::npos || why.find(std::strerror(EDQUOT)) != std::string::npos;
}

// The end of a run whose staging folder filled up (UTF-8): a full disk fails every item after it
// too, so the run stops there, says which write failed and why, and keeps nothing.
ECollectError FullDisk(const std::string& staging, const std::string& whatUtf8, const std::string& whyUtf8) {
  return ECollectError(whatUtf8 + " could not be written into the staging folder " + Cp1252ToUtf8(Quoted(staging)) +
                       ": " + whyUtf8 +
                       ". No archive was written and nothing the run staged is kept; make room on that disk and save "
                       "again.");
}

// Chosen report section settings of a product that has none (its "\\Rpt" key is missing).
std::string SectionSettingsMissing(TProduct p) {
  static const char* const box[] = {"KX", "RJ", "GQ"};
  const char* b = p == PROD_KX ? box[0] : p == PROD_RJ ? box[1] : box[2];
  return "The " + ProdConsts[p].NAME + " report section settings were chosen (\"" + b +
         "\" in Step 1), but " + ProdConsts[p].NAME +
         " has no report section settings saved on this computer, so there are none to collect.";
}

// The run's message when it staged nothing (UTF-8): none of the chosen items exists, or (Absent
// false) some exist but could not be collected; the failures (UTF-8) follow, counted.
std::string NoneExists(const std::vector<std::string>& Failed, bool Absent = true) {
  std::string s = Absent ? "None of the chosen items exists, so no archive was written."
                         : "None of the chosen items could be collected, so no archive was written.";
  if (Failed.size() == 1)
    s += " 1 item was not collected:";
  else if (!Failed.empty())
    s += " " + IntToStr(int(Failed.size())) + " items were not collected:";
  for (const auto& f : Failed) s += "\n- " + f;
  return s;
}

// The chosen items that are not there at all, each as the run would report it; Chosen counts every
// chosen item. Only absence is looked at here: an item that is there but cannot be read is the
// run's to report.
std::vector<std::string> AbsentChosenItems(const TCollectRequest& Request, std::size_t& Chosen) {
  std::vector<std::string> absent;
  Chosen = 0;
  for (const TDB* db : Request.Databases) {
    ++Chosen;
    if (!DirectoryExists(db->Dir))
      absent.push_back("Plan " + Quoted(db->UserName) + " (" + PathForMessage(db->Dir) +
                       "): the folder does not exist.");
  }
  for (const auto& [list, what] : {std::pair{&Request.TextTemplates, "The text template "},
                                   std::pair{&Request.SectionTemplates, "The section template "}})
    for (const TDB* db : *list) {
      ++Chosen;
      if (!FileExists(db->Dir)) absent.push_back(what + Quoted(db->Dir) + " does not exist.");
    }
  const TProduct sectionProducts[] = {PROD_KX, PROD_RJ, PROD_GQ};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!Request.SectionSettings[i]) continue;
    ++Chosen;
    TRegistry reg;
    if (!reg.KeyExists(ProdConsts[sectionProducts[i]].REGROOT + "\\Rpt"))
      absent.push_back(SectionSettingsMissing(sectionProducts[i]));
  }
  std::array<std::string, 5> sources;
  GetPortfolioFileNames("", sources[0], sources[1], sources[2], sources[3], sources[4]);
  for (std::size_t i = 0; i < PortfolioCopies.size(); ++i) {
    if (!Request.Portfolios[i]) continue;
    ++Chosen;
    if (!FileExists(sources[i]))
      absent.push_back(std::string(PortfolioCopies[i].Caption) + " were chosen, but the file " + Quoted(sources[i]) +
                       " does not exist.");
  }
  if (Request.ReportSettings) ++Chosen;  // made by the run itself
  if (Request.TagsList) {
    ++Chosen;
    if (!FileExists(GetTagsListFileName()))
      absent.push_back("The PowerPoint / Word tags list was chosen, but the file " + Quoted(GetTagsListFileName()) +
                       " does not exist.");
  }
  return absent;
}

}  // namespace

std::string CollectPrecondition(const TCollectRequest& Request) {
  if (!AnythingChosen(Request)) return std::string("No archive was written. ") + kNothingChosen;
  if (const std::string problem = StagingPlace().Problem; !problem.empty())
    return Cp1252ToUtf8("No archive was written. " + problem);
  std::size_t chosen = 0;
  const std::vector<std::string> absent = AbsentChosenItems(Request, chosen);
  if (absent.size() == chosen) {
    std::vector<std::string> lines;
    for (const auto& a : absent) lines.push_back(Cp1252ToUtf8(a));
    return NoneExists(lines);
  }
  return {};
}

TCollectResult CollectAndZip(const TCollectRequest& Request) {
  if (!AnythingChosen(Request)) throw ECollectError(kNothingChosen);
  const TStagingPlace place = StagingPlace();
  if (!place.Problem.empty()) throw CollectError(place.Problem);
  if (Request.Password.empty())
    throw ECollectError("No password was given: the archive is written only with a password.");

  auto progress = [&](const std::string& item) {
    if (Request.Progress && !Request.Progress(TCollectProgress{item, 0, 0}))
      throw ECollectCancelled("The collection was cancelled; no archive was written.");
  };

  TCollectResult res;
  res.Fallback = place.Fallback;
  res.RootDir = place.Parent;
  if (res.Fallback && !ForceDirectories(res.RootDir))
    throw CollectError("The folder " + Quoted(res.RootDir) + " for the collected data could not be created.");
  res.Staging = StagingFolderOf(res.RootDir);
  res.Archive = ArchiveNameOf(res.Staging, ArchiveStamp(Request.Now, Request.DecimalSeparator));
  const std::string staging = res.Staging;

  // The staging folder keeps its sub-folders; the files an earlier run left go, and only what this
  // run stages reaches the archive.
  std::string why;
  if (!ClearFilesOfSubFolder(res.RootDir, kStagingName, why))
    throw CollectError("The staging folder " + Quoted(staging) + " could not be cleared: " + why);
  const fs::path stagingOs = ToOsPath(ExcludeTrailingPathDelimiter(staging));
  if (!DirectoryExists(staging) && ::mkdir(stagingOs.c_str(), kStagingFolderMode) != 0)
    throw CollectError("The staging folder " + Quoted(staging) + " could not be created: " + std::strerror(errno));
  TStagedFiles staged(staging);
  // The staged data is the owner's alone: no other user of the machine may enter the folder.
  if (::chmod(stagingOs.c_str(), kStagingFolderMode) != 0)
    throw CollectError("The staging folder " + Quoted(staging) + " could not be made private to you: " +
                       std::strerror(errno) + ". Nothing was staged.");

  TStagingNames names;
  for (const auto& left : FindFiles(staging, "*", TFindKind::Both)) names.Reserve(left);  // the user's sub-folders
  names.Reserve(ExtractFileName(res.Archive));
  for (const TProduct p : {PROD_KX, PROD_RJ, PROD_GQ}) names.Reserve(SectionTemplateFileName(p));
  for (const auto& pc : PortfolioCopies) names.Reserve(pc.StagingName);
  names.Reserve(kReportSettingsName);
  names.Reserve(kTagsListCopyName);

  auto staged1 = [&](const std::string& name) {
    res.Entries.push_back(name);
    staged.Add(name);
    staged.Written(name);
  };
  // A failure line from library text (the lines are UTF-8).
  auto failed = [&](const std::string& line) { res.Failed.push_back(Cp1252ToUtf8(line)); };
  auto copyInto = [&](const std::string& src, const std::string& name, const std::string& what) {
    progress(what + " " + Quoted(src));
    std::string error;
    if (CopyFile(src, staging + name, false, &error, kStagedFileMode)) {
      staged1(name);
    } else if (IsFullDisk(error)) {
      throw FullDisk(staging, Cp1252ToUtf8("The copy of " + Quoted(src)), Cp1252ToUtf8(error));
    } else {
      failed(what + " " + Quoted(src) + " could not be copied: " + error + ".");
    }
  };
  // A staged file written by a writer of the library: on any failure the file goes again, and a
  // full disk ends the run with that reason.
  auto writeStaged = [&](const std::string& name, const std::string& what, const std::function<bool()>& write) {
    staged.Add(name);  // removed again, should the writer fail
    bool wrote = false;
    try {
      wrote = write();
    } catch (const std::exception& e) {
      DeleteFile(staging + name);
      if (IsFullDisk(e.what())) throw FullDisk(staging, Cp1252ToUtf8(what), Cp1252ToUtf8(e.what()));
      throw;
    }
    if (wrote) {
      res.Entries.push_back(name);
      staged.Written(name);
    }
    return wrote;
  };

  // Plan databases: a ZIP of each folder's contents with paths relative to the folder.
  std::vector<std::string> storeExts{".zip"};
  for (const auto& p : CollectProducts) storeExts.push_back("." + ProdConsts[p.Product].EXT_BCKUP);
  std::vector<std::unique_ptr<TPlanJob>> jobs;
  for (const TDB* db : Request.Databases) {
    if (!db->Unavailable.empty()) {
      failed("The plan folder " + Quoted(db->LinkName.empty() ? db->Dir : db->LinkName) + " is not available: " +
             db->Unavailable + ".");
      continue;
    }
    auto job = std::make_unique<TPlanJob>();
    job->Db = db;
    job->Name = names.Take(SafeFileName(db->UserName) + db->GetExt());
    jobs.push_back(std::move(job));
  }
  try {
    ZipPlans(jobs, staging, storeExts, Request);
  } catch (...) {
    for (const auto& j : jobs)
      if (j->Written) staged.Add(j->Name);
    throw;
  }
  // A plan's ZIP that failed left nothing (the ZIP layer removes what it wrote); its name is taken
  // from this run alone, so nothing else of that name is removed here.
  for (const auto& j : jobs)
    if (!j->Written) DeleteFile(staging + j->Name);
  for (const auto& j : jobs)
    if (j->Written) staged.Add(j->Name);
  // A file of a plan that the ZIP layer could not take for want of room is a full disk as well.
  for (const auto& j : jobs) {
    const std::string what = Cp1252ToUtf8("The ZIP file of plan " + Quoted(j->Db->UserName));
    if (!j->Written && IsFullDisk(j->Error)) throw FullDisk(staging, what, j->Error);
    for (const auto& f : j->Result.Failed)
      if (IsFullDisk(f.Reason)) throw FullDisk(staging, what, "\"" + PathForMessage(f.Name) + "\": " + f.Reason);
  }
  for (const auto& j : jobs) {
    // The ZIP layer's names and reasons are UTF-8, as the lines are.
    const std::string what = Cp1252ToUtf8("Plan " + Quoted(j->Db->UserName) + " (" + PathForMessage(j->Db->Dir) + ")");
    if (!j->Written) {
      res.Failed.push_back(what + " could not be zipped: " + j->Error);
      continue;
    }
    res.Entries.push_back(j->Name);
    staged.Written(j->Name);
    for (const auto& f : j->Result.Failed)
      res.Failed.push_back(what + ": \"" + PathForMessage(f.Name) + "\" was not collected: " + f.Reason + ".");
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
    const TProduct p = sectionProducts[i];
    const std::string what = "The " + ProdConsts[p].NAME + " report section settings";
    progress(what);
    if (!writeStaged(SectionTemplateFileName(p), what, [&] { return WriteSectionTemplateSettings(p, staging); }))
      failed(SectionSettingsMissing(p));
  }

  // Portfolio files under their fixed names.
  std::array<std::string, 5> sources;
  GetPortfolioFileNames("", sources[0], sources[1], sources[2], sources[3], sources[4]);
  for (std::size_t i = 0; i < PortfolioCopies.size(); ++i) {
    if (!Request.Portfolios[i]) continue;
    if (FileExists(sources[i]))
      copyInto(sources[i], PortfolioCopies[i].StagingName, PortfolioCopies[i].Caption);
    else
      failed(std::string(PortfolioCopies[i].Caption) + " were chosen, but the file " + Quoted(sources[i]) +
             " does not exist.");
  }

  // Presentation report settings.
  if (Request.ReportSettings) {
    progress("Report Settings");
    const std::string text = BuildPresentationReportSettings(Request.LogoToBase64);
    writeStaged(kReportSettingsName, "The Report Settings", [&] {
      WriteWholeBufFile(staging + kReportSettingsName, [&](TBufWriteFile& f) { f.WriteStr(text); });
      return true;
    });
  }

  // Tag list.
  if (Request.TagsList) {
    if (FileExists(GetTagsListFileName()))
      copyInto(GetTagsListFileName(), kTagsListCopyName, "The tag list");
    else
      failed("The PowerPoint / Word tags list was chosen, but the file " + Quoted(GetTagsListFileName()) +
             " does not exist.");
  }

  if (res.Entries.empty()) {
    std::size_t chosen = 0;
    throw ECollectError(NoneExists(res.Failed, AbsentChosenItems(Request, chosen).size() == chosen));
  }

  // The archive: exactly the files this run staged, every entry encrypted.
  DeleteFile(res.Archive);
  TZipOptions options;
  options.Password = Request.Password;
  options.StoreExtensions = storeExts;
  if (Request.Progress)
    options.Progress = [&](std::uint64_t done, std::uint64_t total) {
      return Request.Progress(TCollectProgress{"Writing the archive with its password", done, total});
    };
  std::vector<TZipEntry> entries;
  for (const auto& n : res.Entries) entries.push_back({Cp1252ToUtf8(n), ToOsPath(staging + n)});
  staged.SetArchive(res.Archive);
  TZipResult zr;
  try {
    zr = ZipFiles(ToOsPath(res.Archive), entries, options);
  } catch (const EZipCancelled&) {
    throw ECollectCancelled("The collection was cancelled; no archive was written.");
  } catch (const std::exception& e) {
    throw ECollectError(std::string("The archive could not be written: ") + e.what());
  }
  staged.Written(ExtractFileName(res.Archive));
  for (const auto& f : zr.Failed)
    if (IsFullDisk(f.Reason))
      throw FullDisk(staging, "The archive", "\"" + PathForMessage(f.Name) + "\" could not be added: " + f.Reason);
  for (const auto& f : zr.Failed)
    res.Failed.push_back("The collected file \"" + PathForMessage(f.Name) + "\" could not be added to the archive: " +
                         f.Reason + ".");
  staged.Keep();
  return res;
}

bool SaveArchiveCopy(const std::string& Archive, const std::string& Target, std::string& Error) {
  if (!FileExists(Archive)) {
    Error = "The archive " + Quoted(Archive) + " does not exist.";
    return false;
  }
  std::string why;
  if (!CopyFileChecked(Archive, Target, why)) {
    Error = "The archive could not be copied to " + Quoted(Target) + ": " + why + ".";
    return false;
  }
  if (!SameFile(Archive, Target)) DeleteFile(Archive);
  return true;
}

}  // namespace zq
