// Builds the framework tests' in-memory dataset into the grid tests, which drive a grid over it.
#include "tests/db/memdataset.cpp"  // NOLINT(bugprone-suspicious-include)
