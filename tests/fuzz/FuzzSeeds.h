// Seeds of the fuzz harnesses, made by the product's own writers.
//
// tests/fuzz/seeds/<name>.cpp writes the seeds of harness fuzz_<name>:
//
//   KAVEX_FUZZ_SEEDS(label_record)
//   {
//       fuzz::WriteSeed(folder, "plain", bytes);
//   }
//
// The fuzz_seeds tool (fuzz_seeds <name> <folder>) runs the writer of one
// harness; scripts/fuzz calls it before every run, so the seeds follow the
// writers as they change and none need to be committed.
#pragma once

#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <string_view>

namespace fuzz {

using SeedWriter = void (*)(const std::string& folder);

struct SeedRegistration {
    SeedRegistration(const char* harness, SeedWriter writer);
};

// Writes one seed file into folder.
void WriteSeed(const std::string& folder, const std::string& name, std::string_view bytes);

#ifdef KAVEX_SOURCE_DIR
// A run-time file of the source tree's resources folder (the shipped
// definition files, language modules and samples are the writers' output).
inline std::string ResourceBytes(const std::string& relative)
{
    return ReadWholeFile(std::string(KAVEX_SOURCE_DIR) + "/resources/" + relative);
}
#endif

} // namespace fuzz

#define KAVEX_FUZZ_SEEDS(harness)                                                                   \
    static void KavexFuzzSeeds_##harness(const std::string& folder);                                \
    static const ::fuzz::SeedRegistration KavexFuzzSeedsRegistration_##harness(#harness,            \
                                                                               KavexFuzzSeeds_##harness); \
    static void KavexFuzzSeeds_##harness([[maybe_unused]] const std::string& folder)
