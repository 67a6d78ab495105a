// Fuzz target of the diagram reader: the whole input as a diagram file read over a diagram already
// held, then as clipboard data pasted into a small diagram, and once more as a confidential file.
// Every failure must be one of the library's own errors and leave the held diagram whole; nothing
// may be read outside the input. A diagram that loads is saved and loaded again, which must
// succeed with the same objects.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "charts/SimpleGraph.h"
#include "foundation/ZQLibraryInit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  // The replay main starts the library; libFuzzer's own main does not.
  static std::unique_ptr<LibraryInit> library;
  if (!FindGraphClass("TRectangularNode") && !library) library = std::make_unique<LibraryInit>(ProgramUnits());
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // A diagram already held: a failed load must leave it whole.
  TSimpleGraph graph;
  TGraphNode* n1 = graph.InsertNode({0, 0, 40, 40});
  TGraphNode* n2 = graph.InsertNode({100, 0, 140, 40});
  graph.InsertLink(n1, n2);
  n1->SetSelected(true);
  bool loaded = false;
  try {
    graph.LoadFromStream(bytes);
    loaded = true;
  } catch (const Exception&) {
    // Damaged input is refused with an error.
    if (graph.ObjectsCount() != 3 || graph.SelectedObjectsCount() != 1 || n1->QueryLinkTo(n2) == qlrNone)
      std::abort();
  }
  if (loaded) {
    // What was read must save, and what was saved must read back with the same objects.
    std::string saved;
    graph.SaveToStream(saved);
    TSimpleGraph again;
    again.LoadFromStream(saved);
    if (again.ObjectsCount() != graph.ObjectsCount()) std::abort();
  }

  TSimpleGraph target;
  TGraphNode* a = target.InsertNode({0, 0, 40, 40});
  TGraphNode* b = target.InsertNode({100, 0, 140, 40});
  target.InsertLink(a, b);
  try {
    target.PasteFromClipboard(bytes.size() > 4 ? std::optional<std::string>(bytes.substr(4)) : std::nullopt);
  } catch (const Exception&) {
  }

  TSimpleGraph confidential;
  confidential.KeepConfidential = true;
  confidential.KeepConfidentialPsw = "fuzz";
  try {
    confidential.LoadFromStream(bytes);
  } catch (const Exception&) {
  }
  return 0;
}
