// The host library's own failure values, and a third-party plug-in from
// Debian's packages loaded through it: proof that our reading of the record
// matches the ecosystem, not only our own plug-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "plugin_under_test.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature. That query sits in
// a nested #if because a preprocessor without it could not parse the call.
#define LUMENO_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMENO_LEAK_CHECKED 1
#endif
#endif
#if defined(LUMENO_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// LeakSanitizer cannot judge a third-party plug-in: LSP's keeps allocations
// that only its core library's globals point to, and unloads that library
// on close. What this thread allocates while one is alive is not checked.
struct ThirdPartyAllocationsUnchecked {
#if defined(LUMENO_LEAK_CHECKED)
    // Disable and enable calls must balance; tying them to an object's lifetime keeps them paired
    // when an ASSERT or a skip leaves the test early.
    ThirdPartyAllocationsUnchecked() { __lsan_disable(); }
    ~ThirdPartyAllocationsUnchecked() { __lsan_enable(); }
#endif
};

using vsthost::Library;
using vsthost::LoadError;
using vsthost::Plugin;

std::string scratchFile(const std::string& name, const std::string& content)
{
    // The fixed prefix and name give the same path on each run, and opening the stream truncates
    // what an earlier run left there.
    const auto path = std::filesystem::temp_directory_path() / ("lumeno-host-test-" + name);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller gets its path to load.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// One error variable serves all the steps. Each step expects a different value from the one
// before, so a result left over from the previous step cannot pass.
TEST(HostLibrary, ReportsEachWayALoadFails)
{
    LoadError error = LoadError::None;
    EXPECT_EQ(Library::open("/nonexistent/plugin.so", error), nullptr);
    EXPECT_EQ(error, LoadError::FileMissing);

    std::string detail;
    EXPECT_EQ(Library::open(scratchFile("text.so", "not a library"), error, &detail), nullptr);
    EXPECT_EQ(error, LoadError::NotSharedLibrary);
    EXPECT_FALSE(detail.empty());

    EXPECT_EQ(Library::open(LUMENO_NO_ENTRY_LIBRARY, error), nullptr);
    EXPECT_EQ(error, LoadError::NoEntryPoint);

    // Opening succeeds here: the entry point exists, and the magic number is judged only when
    // Plugin::create makes an instance.
    auto wrongMagic = Library::open(LUMENO_WRONG_MAGIC_LIBRARY, error);
    ASSERT_TRUE(wrongMagic) << vsthost::describe(error);
    EXPECT_EQ(Plugin::create(wrongMagic, error), nullptr);
    EXPECT_EQ(error, LoadError::WrongMagic);

    // Compares the texts' contents, not their addresses; each must differ from the text for None,
    // though not necessarily from the others.
    for (LoadError e : {LoadError::FileMissing, LoadError::NotSharedLibrary, LoadError::NoEntryPoint,
                        LoadError::EntryReturnedNull, LoadError::WrongMagic})
        EXPECT_STRNE(vsthost::describe(e), vsthost::describe(LoadError::None));
}

struct ThirdParty {
    const char* path;
    const char* name;
    VstInt32 numParams;
};

void PrintTo(const ThirdParty& p, std::ostream* os) { *os << p.path; }

class ThirdPartyPlugin : public ::testing::TestWithParam<ThirdParty> {};

TEST_P(ThirdPartyPlugin, LoadsAndAnswersLikeAnyHostSeesIt)
{
    const ThirdParty& p = GetParam();
#if !defined(LUMENO_HOST_LOADS_SYSTEM_PLUGINS)
    // The skip returns from the test body, so in such a build the rest is compiled but never run.
    GTEST_SKIP() << "this test host is built for another target than Debian's plug-ins in " << p.path;
#endif
    if (!std::filesystem::exists(p.path)) {
        // Any value of CI counts, even an empty one: a missing package fails there but only skips
        // on a developer's machine.
        if (std::getenv("CI"))
            FAIL() << p.path << " is missing; CI installs dpf-plugins-vst and lsp-plugins-vst";
        GTEST_SKIP() << p.path << " is not installed (apt-get install dpf-plugins-vst lsp-plugins-vst)";
    }
    // Declared before library and plugin, so it is destroyed after them and whatever they allocate
    // while closing is still left unchecked. Without LeakSanitizer the type is empty, hence
    // maybe_unused.
    [[maybe_unused]] const ThirdPartyAllocationsUnchecked unchecked;
    LoadError error = LoadError::None;
    auto library = Library::open(p.path, error);
    ASSERT_TRUE(library) << vsthost::describe(error);
    auto plugin = Plugin::create(library, error);
    ASSERT_TRUE(plugin) << vsthost::describe(error);
    EXPECT_EQ(plugin->effectName(), p.name);
    EXPECT_EQ(plugin->numParams(), p.numParams);
    EXPECT_EQ(plugin->numInputs(), 2);
    EXPECT_EQ(plugin->numOutputs(), 2);
    EXPECT_NE(plugin->effect()->processReplacing, nullptr);

    // One block of silence through it, as a host would send.
    std::vector<float> l(256, 0.0f), r(256, 0.0f), ol(256, 1.0f), orr(256, 1.0f);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    plugin->setSampleRate(44100.0f);
    // Matches the 256 frames sent below; a host must not process more frames than the block size
    // it has announced.
    plugin->setBlockSize(256);
    plugin->dispatch(effOpen);
    plugin->resume();
    plugin->processReplacing(in, out, 256);
    plugin->suspend();
}

// The name generator goes by position, so the rows and the two names must stay in the same order.
// The paths could not serve as names, since GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Debian, ThirdPartyPlugin,
                         ::testing::Values(ThirdParty{"/usr/lib/vst/3BandEQ-vst.so", "3 Band EQ", 6},
                                           ThirdParty{"/usr/lib/vst/lsp-plugins/compressor-stereo.so",
                                                      "Compressor Stereo", 35}),
                         [](const auto& info) { return info.index == 0 ? "DpfThreeBandEq" : "LspCompressor"; });

}  // namespace
