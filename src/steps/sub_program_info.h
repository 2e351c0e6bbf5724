// GetSubProgramInfoThreadFunc: the download URLs of the two add-on programs that builds 277
// and 278 install beside the product, asked of the update server. Runs on its own thread,
// started by the main window's initialisation and by "Try again".
#pragma once

#include <chrono>
#include <string>

#include "tables/build_numbers.h"
#include "steps/sub_program_lists.h"
#include "steps/text_fetch.h"

struct SubProgramQuery {
  int downloaderId = 0;        // the configuration's
  bool wow64 = false;
  std::string downloadFolder;  // the run's package folder
  SubProgramLists* lists = nullptr;
  TextFetch fetch;             // empty: no HTTP tool could be made
  std::chrono::milliseconds startDelay{1000};
};

// The query URL of sub-program `index` (0 or 1) of a build: the product id, language 1033
// and site 1 on the update server.
std::string subProgramQueryUrl(int downloaderId, int index, bool wow64);

// Three attempts per sub-program; an entry no attempt found stays empty. Returns 0.
int GetSubProgramInfoThreadFunc(const SubProgramQuery& query);
