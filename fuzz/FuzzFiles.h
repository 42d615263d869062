#pragma once

#include <string>
#include <string_view>

namespace fuzzfiles {

// One folder under TMPDIR for the whole run. The targets write a file for every input and
// the saves flush it to disk, so run.sh points TMPDIR at a memory file system.
const std::string& WorkDir();

void WriteBytes(const std::string& path, std::string_view bytes);

// The lowest free file descriptor. The same number before and after a read shows that the
// reader released its file on every path.
int LowestFreeFd();

// Prints what went wrong and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* what);

} // namespace fuzzfiles
