#pragma once
// A fixture for diagram tests: a fresh graph for each test (the test runner has registered the
// diagram classes).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "charts/SimpleGraph.h"

namespace zqtest {

class GraphTest : public ::testing::Test {
protected:
  void SetUp() override { g = std::make_unique<zq::TSimpleGraph>(); }
  void TearDown() override { g.reset(); }

public:
  zq::TGraphNode* Node(int l, int t, int w, int h, const std::string& text = "",
                       const zq::TGraphObjectClass* cls = nullptr) {
    zq::TGraphNode* n = g->InsertNode({l, t, l + w, t + h}, cls);
    if (!text.empty()) n->SetText(text);
    return n;
  }
  zq::TGraphLink* Link(zq::TGraphNode* a, zq::TGraphNode* b) { return g->InsertLink(a, b); }

  std::unique_ptr<zq::TSimpleGraph> g;
};

}  // namespace zqtest
