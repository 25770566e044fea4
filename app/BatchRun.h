// The batch run: extracts every image of every PDF file that a request names
// into numbered image files.
#pragma once

#include "app/BatchRequest.h"

// Status codes of the folder listing.
constexpr int BATCH_OK = 0;
constexpr int BATCH_NO_MATCH = 2;  // nothing matches the search pattern
constexpr int BATCH_NO_FOLDER = 3; // the input folder cannot be listed

// Carries out the request and returns the listing status. Writes nothing to the
// console; failures of single files and images only skip them.
int runBatch(const BatchRequest &request);
