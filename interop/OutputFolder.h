// The report folder: made ready before any run, so that a folder that cannot be written
// is told at once, and emptied of an earlier report, so that no stale server remains.
#pragma once

#include <string>

namespace interop {

// Creates `dir` when missing, removes what an earlier velt-interop report left in it and
// checks that it can be written; false with `error` naming the folder and the reason.
bool PrepareOutputFolder(const std::string& dir, std::string& error);

}  // namespace interop
