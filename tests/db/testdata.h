// Shared set-up of the framework tests: a people table and helpers that read it back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/db/memdataset.h"

// NAME string(10), AGE integer, CITY string(8); rows "P1".."Pn", ages 20.., cities
// alternating "Tehran"/"Shiraz".
inline std::unique_ptr<TMemDataSet> MakePeople(int rows, std::string name = "People") {
  auto ds = std::make_unique<TMemDataSet>(
      std::vector<TMemColumn>{{"NAME", ftString, 10}, {"AGE", ftInteger}, {"CITY", ftString, 8}},
      std::move(name));
  for (int i = 1; i <= rows; ++i)
    ds->AddRow({"P" + std::to_string(i), 19 + i, i % 2 ? "Tehran" : "Shiraz"});
  return ds;
}

// The NAME of every visible record, walking forward from the first.
inline std::vector<std::string> NamesForward(TDataSet& ds) {
  std::vector<std::string> names;
  for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("NAME")->AsString());
  return names;
}
