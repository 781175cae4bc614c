// Generation when memory runs out: whatever allocation fails, the run ends quietly and keeps the
// entries it appended. Allocation failures are injected by replacing the global operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "GenerationSettings.h"
#include "SourceGenerator.h"
#include "TestSupport.h"

namespace {
long g_allocationsLeft = -1; // -1: never fail
}

void* operator new(std::size_t n) {
    if (g_allocationsLeft == 0)
        throw std::bad_alloc();
    if (g_allocationsLeft > 0)
        --g_allocationsLeft;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace pelmora {
namespace {

TEST(GenerateSource, EveryAllocationFailureEndsTheRunQuietly) {
    const GenerationSettings settings = DefaultSettings();
    const std::string input = test::Sjis("a\t説明A\tString\r\nb\t説明B\tint\r\nc\t説明C\tLong\r\n");
    const GeneratedSource full = GenerateSource(settings, input);

    for (long failAt = 0; failAt < 400; ++failAt) {
        SCOPED_TRACE(failAt);
        g_allocationsLeft = failAt;
        GeneratedSource partial;
        EXPECT_NO_THROW(partial = GenerateSource(settings, input));
        g_allocationsLeft = -1;
        // Nothing beyond what a full run produces; the very first failure leaves all blocks empty.
        EXPECT_LE(partial.memConstructor.size(), full.memConstructor.size());
        // A block only ever grows by whole entries, each with its line break: an entry the run
        // could not finish is not left behind half-appended.
        for (const std::string* block : {&partial.memMember, &partial.memConstructor, &partial.memGetSet})
            EXPECT_TRUE(block->empty() || block->ends_with("\r\n")) << test::Visible(*block);
        // A run that lost anything says so; one that says it is whole is the full output.
        const bool same = partial.memMember == full.memMember &&
                          partial.memConstructor == full.memConstructor &&
                          partial.memGetSet == full.memGetSet;
        if (partial.complete) {
            EXPECT_TRUE(same);
        } else {
            EXPECT_FALSE(same);
        }
        if (failAt == 0) {
            EXPECT_TRUE(partial.memMember.empty() && partial.memConstructor.empty() &&
                        partial.memGetSet.empty());
        }
    }
    // Enough allocations: the same output as an undisturbed run.
    g_allocationsLeft = 100000;
    const GeneratedSource again = GenerateSource(settings, input);
    g_allocationsLeft = -1;
    EXPECT_EQ(again.memGetSet, full.memGetSet);
    EXPECT_TRUE(full.complete && again.complete);
}

} // namespace
} // namespace pelmora
