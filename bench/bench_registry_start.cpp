// A program whose whole run is a first read of the registry store, to be timed from outside as a
// whole process (start-up included); docs/BENCH_registry.md gives the method.
//
//   bench_registry_start make DIR KEYS   writes a store of KEYS keys to DIR/Quorvel Systems Corp/registry.reg
//   bench_registry_start make-short DIR KEYS   the same keys, each with five short values
//   bench_registry_start read DIR KEYS   opens the store's last key there and reads a value of it
//   bench_registry_start write DIR KEYS  as read, then changes that value (the whole store is written)
//   bench_registry_start bytes DIR       the plain baseline: reads the same file's bytes and counts its lines
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/RegistryStoreText.h"
#include "platform/ZQException.h"
#include "platform/ZQFiles.h"
#include "platform/ZQRegistry.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s make|make-short|read|write|bytes DIR [KEYS]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  const int keys = argc > 3 ? std::atoi(argv[3]) : 20000;
  const std::string file = dir + "/Quorvel Systems Corp/registry.reg";
  try {
    if (mode == "make" || mode == "make-short") {
      zq::ForceDirectories(dir + "/Quorvel Systems Corp");
      zq::WriteFileAtomic(file, mode == "make" ? zqbench::MakeRegistryStore(keys)
                                               : zqbench::MakeShortValueRegistryStore(keys));
      return 0;
    }
    if (mode == "read" || mode == "write") {
      setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
      zq::TRegistry reg;
      if (!reg.OpenKey(zqbench::LastRegistryKey(keys), false)) return 1;
      const int count = reg.ReadInteger("Count");
      if (mode == "write") reg.WriteInteger("Count", count);
      std::printf("%d\n", count);
      return 0;
    }
    if (mode == "bytes") {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return 1;
      static char buf[1 << 16];
      long lines = 0;
      for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
      ::close(fd);
      std::printf("%ld\n", lines);
      return 0;
    }
  } catch (const zq::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 2;
}
