#include "platform/ZQZip.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <system_error>

#include "platform/ZQException.h"

namespace zq {

namespace fs = std::filesystem;

namespace {

bool IsZipName(const fs::path& p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // The plan databases' own archives are ZIP files under the products' extensions.
  return ext == ".zip" || ext == ".kxb" || ext == ".rjb" || ext == ".gqb";
}

bool Readable(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return bool(in);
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

}  // namespace

TZipResult ZipFolder(const fs::path& archive, const fs::path& root, const TZipOptions& options) {
  TZipResult result;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) throw EFileError("Folder not found: " + root.string());

  const fs::path self = Normal(archive);
  std::vector<fs::path> excluded;
  for (const auto& e : options.Exclude) excluded.push_back(Normal(e));

  // Collect the files first, in a stable order, so the archive is the same on every run.
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    fs::path abs = Normal(it->path());
    if (abs == self || std::find(excluded.begin(), excluded.end(), abs) != excluded.end()) continue;
    files.push_back(it->path());
  }
  if (ec) throw EFileError("Cannot list folder " + root.string() + ": " + ec.message());
  std::sort(files.begin(), files.end());

  // libzip writes to a temporary file beside the archive and renames it into place on close,
  // so a failed run leaves any earlier archive as it was.
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!za) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, err);
    std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw EFileError("Cannot create archive " + archive.string() + ": " + msg);
  }

  for (const auto& f : files) {
    std::string name = fs::relative(f, root, ec).generic_string();
    if (ec || name.empty()) {
      result.Failed.push_back(f.generic_string());
      continue;
    }
    if (!Readable(f)) {
      result.Failed.push_back(name);
      continue;
    }
    zip_source_t* src = zip_source_file(za.get(), f.c_str(), 0, -1);
    if (!src) {
      result.Failed.push_back(name);
      continue;
    }
    zip_int64_t idx = zip_file_add(za.get(), name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (idx < 0) {
      zip_source_free(src);
      result.Failed.push_back(name);
      continue;
    }
    bool store = options.StoreZipEntries && IsZipName(f);
    if (zip_set_file_compression(za.get(), zip_uint64_t(idx), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : zip_uint32_t(std::clamp(options.CompressionLevel, 1, 9))) < 0)
      throw EFileError("Cannot set compression for " + name + ": " + ZipError(za.get()));
    if (!options.Password.empty() &&
        zip_file_set_encryption(za.get(), zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, options.Password.c_str()) < 0)
      throw EFileError("Cannot encrypt " + name + ": " + ZipError(za.get()));
    ++result.Added;
  }

  if (result.Added == 0) {
    // libzip writes no file for an empty archive; write the empty archive's end record ourselves.
    za.reset();
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    static const char kEmpty[22] = {'P', 'K', 5, 6};
    out.write(kEmpty, sizeof kEmpty);
    if (!out) throw EFileError("Cannot write archive " + archive.string());
    return result;
  }
  zip_t* raw = za.release();
  if (zip_close(raw) < 0) {
    std::string msg = ZipError(raw);
    zip_discard(raw);
    throw EFileError("Cannot write archive " + archive.string() + ": " + msg);
  }
  return result;
}

std::vector<std::string> ListZipEntries(const fs::path& archive) {
  int err = 0;
  std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_RDONLY, &err));
  if (!za) throw EFileError("Cannot open archive " + archive.string());
  std::vector<std::string> names;
  zip_int64_t n = zip_get_num_entries(za.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* s = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW);
    names.push_back(s ? s : "");
  }
  return names;
}

}  // namespace zq
