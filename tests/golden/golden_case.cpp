/*
 * Builds the fixed test case of an edition, renders it by two independent routes and converts the
 * samples to and from golden text. Both renderers regenerate the same input from the case's seed
 * and walk the phases in order with one running frame offset, keeping a single plug-in or
 * processor alive throughout, so filter history carries from phase to phase. goldenText writes
 * each sample's bit pattern and parseGolden rebuilds the floats from those bits, so a comparison
 * can be exact.
 */
#include "golden_case.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "block_render.h"
#include "plugin_under_test.h"
#include "second_formulation.h"
#include "vsthost.h"

namespace golden {
namespace {

using lumeno_test::bitsOf;
using lumeno_test::floatOf;

// Index and host value of each control the edition has, in index order.
std::vector<std::pair<int, float>> settingsOf(int edition, const Controls& c)
{
    const lumeno_test::Indices& at = lumeno_test::edition(edition).index;
    // A control the edition lacks has a negative index and is dropped below, so one set of six
    // values serves every edition.
    const std::pair<int, float> all[] = {{at.lowCut, c.lowCut},   {at.highCut, c.highCut},   {at.strength, c.strength},
                                         {at.lowGain, c.lowGain}, {at.highGain, c.highGain}, {at.output, c.output}};
    std::vector<std::pair<int, float>> settings;
    for (const auto& s : all)
        if (s.first >= 0)
            settings.push_back(s);
    return settings;
}

// Copies frames samples from first onward; first + frames must not pass the end of s, as nothing
// here checks it.
lumeno_test::Stereo slice(const lumeno_test::Stereo& s, std::size_t first, std::size_t frames)
{
    lumeno_test::Stereo part;
    part.left.assign(s.left.begin() + static_cast<std::ptrdiff_t>(first),
                     s.left.begin() + static_cast<std::ptrdiff_t>(first + frames));
    part.right.assign(s.right.begin() + static_cast<std::ptrdiff_t>(first),
                      s.right.begin() + static_cast<std::ptrdiff_t>(first + frames));
    return part;
}

// Zero and negative blocks add nothing: {37, -2, 123} gives 160 frames.
std::size_t framesOf(const Phase& phase)
{
    std::size_t frames = 0;
    for (int n : phase.blocks)
        frames += n > 0 ? static_cast<std::size_t>(n) : 0;
    return frames;
}

}  // namespace

// Each phase comes to 160 frames (1 + 63 + 0 + 96, then 37 + 123), which makes the 320 of the
// case. Change the blocks and the frame count together, or the renderers run past the input or
// leave its tail unused. The seed differs by edition.
Case goldenCase(int edition)
{
    // Every control away from its default; the second phase moves all of
    // them, so the goldens also hold a redesign against running histories.
    return {edition,
            320,
            0x601DE4u + static_cast<unsigned>(edition),
            {{{0.3f, 0.55f, 0.65f, 0.8f, 1.25f, 0.7f}, {1, 63, 0, 96}},
             {{0.12f, 0.9f, 0.3f, 1.1f, 0.6f, 0.45f}, {37, -2, 123}}}};
}

lumeno_test::Stereo goldenInput(const Case& c) { return lumeno_test::noise(c.frames, c.seed, 0.5f); }

bool renderModule(const Case& c, const std::string& path, lumeno_test::Stereo& out, std::string& error)
{
    vsthost::LoadError failure = vsthost::LoadError::None;
    std::string detail;
    auto library = vsthost::Library::open(path, failure, &detail);
    // A failed open skips create, so failure still holds the reason the library gave.
    auto plugin = library ? vsthost::Plugin::create(library, failure) : nullptr;
    if (!plugin) {
        error = path + ": " + vsthost::describe(failure) + " " + detail;
        return false;
    }
    const lumeno_test::Stereo input = goldenInput(c);
    out = lumeno_test::Stereo();
    std::size_t first = 0;
    for (const Phase& phase : c.phases) {
        // Values go in before the phase's first block, to the same plug-in instance, so the second
        // phase changes a running filter.
        for (const auto& [index, value] : settingsOf(c.edition, phase.controls))
            plugin->setParameter(index, value);
        const std::size_t frames = framesOf(phase);
        lumeno_test::append(out, lumeno_test::renderInBlocks(*plugin, slice(input, first, frames), phase.blocks));
        first += frames;
    }
    return true;
}

lumeno_test::Stereo renderSecondFormulation(const Case& c, bool& subnormal)
{
    reference::Processor second(c.edition);
    const lumeno_test::Stereo input = goldenInput(c);
    lumeno_test::Stereo out(input.frames());
    // The counter is shared by all processors, so a difference across this render is what tells of
    // a flush, not its absolute value.
    const unsigned long flushesBefore = reference::flushes;
    std::size_t first = 0;
    for (const Phase& phase : c.phases) {
        const Controls& k = phase.controls;
        // All six values are passed whatever the edition; unlike the module route, nothing is
        // filtered by index.
        const reference::Controls stored =
            reference::stored({k.lowCut, k.highCut, k.strength, k.lowGain, k.highGain, k.output});
        for (int n : phase.blocks) {
            second.process(stored, input.left.data() + first, input.right.data() + first, out.left.data() + first,
                           out.right.data() + first, n);
            // Zero and negative counts still reach process, but the offset stays put, in step with
            // framesOf.
            first += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }
    subnormal = reference::flushes != flushesBefore;
    return out;
}

std::string fileName(int edition) { return "edition" + std::to_string(edition) + ".txt"; }

std::string goldenText(const Case& c, const lumeno_test::Stereo& samples)
{
    std::ostringstream text;
    text << "# Lumeno edition " << c.edition << ": " << c.frames << " frames of lumeno_test::noise(seed " << c.seed
         << ", level 0.5)\n"
         << "# through the built VST2 module. Host values by control, then the blocks:\n";
    for (const Phase& p : c.phases) {
        const Controls& k = p.controls;
        text << "#   low cut " << k.lowCut << ", high cut " << k.highCut << ", strength " << k.strength;
        if (c.edition != 1)
            text << ", low gain " << k.lowGain << ", high gain " << k.highGain << ", output " << k.output;
        text << "; blocks";
        for (int n : p.blocks)
            text << " " << n;
        text << "\n";
    }
    text << "# Written by golden_tool (bless.sh) once the second formulation gave the same bits.\n"
         << "# frame, left and right (nine significant digits), their bit patterns (what is compared)\n";
    char line[128];
    for (std::size_t n = 0; n < samples.frames(); ++n) {
        // Nine significant digits are enough to identify any finite float; the casts to unsigned
        // long match the %lu and %08lx formats.
        std::snprintf(line, sizeof line, "%lu %.9g %.9g %08lx %08lx\n", static_cast<unsigned long>(n),
                      static_cast<double>(samples.left[n]), static_cast<double>(samples.right[n]),
                      static_cast<unsigned long>(bitsOf(samples.left[n])),
                      static_cast<unsigned long>(bitsOf(samples.right[n])));
        text << line;
    }
    return text.str();
}

// Returns false on a malformed line or when no sample was found; after a bad line, samples keeps
// the frames read before it.
bool parseGolden(const std::string& text, lumeno_test::Stereo& samples)
{
    samples = lumeno_test::Stereo();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        unsigned long frame = 0, left = 0, right = 0;
        std::string leftText, rightText;
        // The frame number must equal the count read so far, so a missing, repeated or reordered
        // line fails. The decimal values are taken as text and ignored, and std::hex comes after
        // the frame number because that one is decimal.
        if (!(fields >> frame >> leftText >> rightText >> std::hex >> left >> right) || frame != samples.frames())
            return false;
        samples.left.push_back(floatOf(static_cast<std::uint32_t>(left)));
        samples.right.push_back(floatOf(static_cast<std::uint32_t>(right)));
    }
    return samples.frames() > 0;
}

}  // namespace golden
