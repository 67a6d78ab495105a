#pragma once
// The store text of the registry benchmarks: Keys keys (product keys of 100 subkeys each), every key
// with a text, two dwords, an expand string in hex form and an 8-byte binary value, as regedit
// writes them. 20,000 keys make 4.9 MB, 800,000 keys 197 MB.
#include <cstdio>
#include <string>

namespace zqbench {

inline std::string MakeRegistryStore(int Keys) {
  std::string t = "Windows Registry Editor Version 5.00\n\n";
  t.reserve(std::size_t(Keys) * 250 + 64);
  char buf[160];
  for (int i = 0; i < Keys; ++i) {
    std::snprintf(buf, sizeof buf, "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvel Systems Corp.\\Product %03d\\Set %05d]\n",
                  i / 100, i);
    t += buf;
    std::snprintf(buf, sizeof buf, "\"DataDir\"=\"C:\\\\Data\\\\Plans\\\\%05d\"\n", i);
    t += buf;
    std::snprintf(buf, sizeof buf, "\"Count\"=dword:%08x\n\"Flags\"=dword:00000001\n", i);
    t += buf;
    t += "\"Path\"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00\n";
    t += "\"Blob\"=hex:01,02,03,04,05,06,07,08\n\n";
  }
  return t;
}

// A store of the same keys, each with five short values (texts and dwords of a few characters,
// held inside the value objects rather than in allocations of their own): 20,000 keys make 3.1 MB,
// 1,300,000 keys 205 MB.
inline std::string MakeShortValueRegistryStore(int Keys) {
  std::string t = "Windows Registry Editor Version 5.00\n\n";
  t.reserve(std::size_t(Keys) * 150 + 64);
  char buf[160];
  for (int i = 0; i < Keys; ++i) {
    std::snprintf(buf, sizeof buf, "[HKEY_CURRENT_USER\\SOFTWARE\\Quorvel Systems Corp.\\Product %03d\\Set %05d]\n",
                  i / 100, i);
    t += buf;
    std::snprintf(buf, sizeof buf, "\"Name\"=\"S%05d\"\n\"Count\"=dword:%08x\n", i, i);
    t += buf;
    t += "\"On\"=dword:00000001\n\"Kind\"=\"A\"\n\"Tag\"=\"x\"\n\n";
  }
  return t;
}

// The last key of such a store, where a first read looks.
inline std::string LastRegistryKey(int Keys) {
  char buf[120];
  std::snprintf(buf, sizeof buf, "SOFTWARE\\Quorvel Systems Corp.\\Product %03d\\Set %05d", (Keys - 1) / 100, Keys - 1);
  return buf;
}

}  // namespace zqbench
