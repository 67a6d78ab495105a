#include "platform/ZQZip.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <set>
#include <system_error>

#include "platform/ZQFiles.h"
#include "platform/ZQText.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

bool Stored(const std::string& name, const std::vector<std::string>& exts) {
  const std::string low = Lower(name);
  for (const auto& e : exts) {
    const std::string le = Lower(e);
    if (!le.empty() && low.size() > le.size() && low.compare(low.size() - le.size(), le.size(), le) == 0) return true;
  }
  return false;
}

// A name that stays inside the folder it is extracted to.
bool SafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

fs::path Normal(const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
  return ec ? fs::absolute(p) : r;
}

std::string ZipError(zip_t* za) {
  const char* s = za ? zip_strerror(za) : nullptr;
  return s ? s : "unknown error";
}

struct ZipCloser {
  void operator()(zip_t* za) const {
    if (za) zip_discard(za);
  }
};

struct TProgressState {
  const TZipOptions* Options;
  std::uint64_t Total;
  bool Cancelled = false;
};

void OnProgress(zip_t*, double fraction, void* ud) {
  auto* st = static_cast<TProgressState*>(ud);
  if (st->Cancelled || !st->Options->Progress) return;
  if (!st->Options->Progress(std::uint64_t(fraction * double(st->Total)), st->Total)) st->Cancelled = true;
}

int OnCancel(zip_t*, void* ud) { return static_cast<TProgressState*>(ud)->Cancelled ? 1 : 0; }

}  // namespace

TZipResult ZipFiles(const fs::path& archive, const std::vector<TZipEntry>& entries, const TZipOptions& options) {
  TZipResult result;
  const fs::path self = Normal(archive);

  // libzip writes to a temporary file beside the archive and renames it into place on close,
  // so a failed or cancelled run leaves any earlier archive as it was.
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw EFileError("Cannot create the archive \"" + archive.generic_string() + "\": " + msg);
  }

  std::set<std::string> names;
  std::uint64_t total = 0;
  for (const auto& e : entries) {
    if (!SafeEntryName(e.Name)) {
      result.Failed.push_back({e.Name, "the name would lead outside the archive's folder"});
      continue;
    }
    if (!names.insert(e.Name).second) {
      result.Failed.push_back({e.Name, "another entry has that name already"});
      continue;
    }
    if (Normal(e.Source) == self) continue;  // never the archive itself
    std::error_code ec;
    const auto size = fs::file_size(e.Source, ec);
    if (ec) {
      result.Failed.push_back({e.Name, ec.message()});
      continue;
    }
    {
      std::ifstream in(e.Source, std::ios::binary);
      if (!in) {
        std::error_code rec(errno, std::generic_category());
        result.Failed.push_back({e.Name, rec.message()});
        continue;
      }
    }
    zip_source_t* src = zip_source_file(za.get(), e.Source.c_str(), 0, -1);
    if (!src) {
      result.Failed.push_back({e.Name, ZipError(za.get())});
      continue;
    }
    // No ZIP_FL_OVERWRITE: an entry never replaces another.
    const zip_int64_t idx = zip_file_add(za.get(), e.Name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      result.Failed.push_back({e.Name, ZipError(za.get())});
      continue;
    }
    const bool store = Stored(e.Name, options.StoreExtensions);
    if (zip_set_file_compression(za.get(), zip_uint64_t(idx), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : zip_uint32_t(std::clamp(options.CompressionLevel, 1, 9))) < 0)
      throw EFileError("Cannot set the compression of " + e.Name + ": " + ZipError(za.get()));
    if (!options.Password.empty() &&
        zip_file_set_encryption(za.get(), zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, options.Password.c_str()) < 0)
      throw EFileError("Cannot encrypt " + e.Name + ": " + ZipError(za.get()));
    total += size;
    ++result.Added;
  }

  if (result.Added == 0) {
    if (options.Progress && !options.Progress(0, 0)) throw EZipCancelled("The archive was cancelled.");
    // libzip writes no file for an empty archive; write the empty archive's end record ourselves.
    za.reset();
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    static const char kEmpty[22] = {'P', 'K', 5, 6};
    out.write(kEmpty, sizeof kEmpty);
    if (!out) throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\"");
    return result;
  }
  TProgressState progress{&options, total};
  if (options.Progress) {
    zip_register_progress_callback_with_state(za.get(), 0.01, OnProgress, nullptr, &progress);
    zip_register_cancel_callback_with_state(za.get(), OnCancel, nullptr, &progress);
  }
  zip_t* raw = za.release();
  if (zip_close(raw) < 0) {
    std::string msg = ZipError(raw);
    zip_discard(raw);
    if (progress.Cancelled) throw EZipCancelled("The archive was cancelled.");
    throw EFileError("Cannot write the archive \"" + archive.generic_string() + "\": " + msg);
  }
  if (progress.Cancelled) {
    // Cancelled during the last step: the archive is complete but was not wanted.
    std::error_code ec;
    fs::remove(archive, ec);
    throw EZipCancelled("The archive was cancelled.");
  }
  return result;
}

TZipResult ZipFolder(const fs::path& archive, const fs::path& root, const TZipOptions& options) {
  const TFolderWalk walk = WalkFolder(FromOsPath(root));
  std::vector<fs::path> excluded;
  for (const auto& e : options.Exclude) excluded.push_back(Normal(e));
  std::vector<TZipEntry> entries;
  for (const auto& f : walk.Files) {
    if (!excluded.empty() && std::find(excluded.begin(), excluded.end(), Normal(f.Source)) != excluded.end()) continue;
    entries.push_back({Cp1252ToUtf8(f.Name), f.Source});
  }
  TZipResult r = ZipFiles(archive, entries, options);
  for (const auto& s : walk.Skipped) r.Failed.push_back({Cp1252ToUtf8(s.Name), s.Reason});
  return r;
}

std::vector<std::string> ListZipEntries(const fs::path& archive) {
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_RDONLY, &err));
  if (!za) throw EFileError("Cannot open the archive \"" + archive.generic_string() + "\"");
  std::vector<std::string> names;
  zip_int64_t n = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* s = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
    names.push_back(s ? s : "");
  }
  return names;
}

}  // namespace zq
