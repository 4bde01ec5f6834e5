// Helpers shared by the fuzz harnesses of tests/fuzz.
//
// A harness is one file tests/fuzz/fuzz_<name>.cpp that defines
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
// and feeds the bytes to one reader of outside data. It calls
// fuzz::Start() first: the process then has its own KAVEX_HOME (a scratch
// folder, removed at exit), Qt's offscreen platform and silent mode, so no
// run touches the user's files or shows a window. The designer's harnesses
// also get the in-process servers of the designer's start-up (messages,
// utilities, stock manager, rich-text editor).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Prepares the process once (later calls do nothing).
void Start();

// The process's scratch folder (inside its KAVEX_HOME).
const std::string& ScratchFolder();

// Writes the bytes to a file of the scratch folder and answers its path.
// The same name is overwritten by the next input.
std::string ScratchFile(const std::string& name, const uint8_t* data, size_t size);
std::string ScratchFile(const std::string& name, std::string_view bytes);

// The input as program arguments: pieces separated by NUL bytes, as a
// program receives them.
std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size);

// Reads a whole file (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);

// Takes bytes from the front of an input: a selector for harnesses that
// cover several readers of one family.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // One byte (0 when nothing is left).
    uint8_t Byte();
    // What is left, as text.
    std::string_view Rest() const { return {reinterpret_cast<const char*>(data_), size_}; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace fuzz
