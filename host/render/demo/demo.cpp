/*
 * Makes a test mix, renders it through each of three plug-in libraries and measures what each one
 * does. runDemo() first makes sure that nothing is overwritten unasked, then writes the mix and
 * takes the editions one after another: load, render, write, measure, print. measureEdition()
 * renders the parts one by one and then two impulses, each through a new instance. The response
 * curves gather over the loop and are plotted together at the end.
 */
#include "demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "blockrender.h"
#include "common.h"
#include "effect.h"
#include "parts.h"
#include "soundwriter.h"

namespace render {

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 4.0;
// Long enough for the slowest section (about 15 Hz) to ring out.
constexpr std::size_t kImpulseFrames = 1 << 16;
const char* const kResponse = "demo-response";
const char* const kColours[] = {"#1f5fbf", "#d9730d", "#2e9e44"};

void writeWav(const fs::path& path, const std::vector<float>& left, const std::vector<float>& right, bool replace)
{
    // The whole signal goes out in one call, with the length taken from left, so right must be as
    // long. publish() comes last, once all samples are written.
    SoundWriter writer(path, {SF_FORMAT_WAV, SF_FORMAT_FLOAT}, kRate, replace);
    writer.write(left.data(), right.data(), static_cast<int>(left.size()));
    writer.publish();
}

std::string editionWav(int edition) { return "demo-edition" + std::to_string(edition) + ".wav"; }

// The level of each part after the edition, from the part rendered alone
// through a fresh instance; the plug-in is linear, so the parts' outputs add
// up to the mix's output, which `mixError` shows.
struct EditionResult {
    // In the order of mix.parts; printTable() pairs the two by index.
    std::vector<double> partDb;
    double mixErrorDb = 0.0;
    std::vector<double> centreDb, sideDb;
};

double largestDifferenceDb(const std::vector<float>& a, const std::vector<float>& b, double reference)
{
    double largest = 0.0;
    for (std::size_t n = 0; n < a.size(); ++n)
        largest = std::max(largest, std::fabs(double(a[n]) - double(b[n])));
    // Identical signals have no logarithm to take and count as -200 dB. Otherwise the result is
    // relative to `reference`, which must not be zero: a difference of 0.001 against a peak of 0.5
    // gives about -54 dB.
    return largest > 0.0 ? 20.0 * std::log10(largest / reference) : -200.0;
}

EditionResult measureEdition(const EffectLibrary& library, const DemoMix& mix, const std::vector<float>& outLeft,
                             const std::vector<float>& outRight, int blockSize, const std::vector<double>& frequencies)
{
    EditionResult result;
    std::vector<float> sumLeft(outLeft.size(), 0.0f), sumRight(outRight.size(), 0.0f), left, right;
    for (const DemoPart& part : mix.parts) {
        checkInterrupted();
        // The empty settings list leaves the plug-in's controls at their defaults, as in the
        // render of the mix that the sum is compared with.
        renderBuffers(library, kRate, blockSize, {}, part.left, part.right, left, right);
        result.partDb.push_back(levelChangeDb(part.left, part.right, left, right));
        for (std::size_t n = 0; n < left.size(); ++n) {
            sumLeft[n] += left[n];
            sumRight[n] += right[n];
        }
    }
    // The peak of the mix's output over both channels is the reference for the error, and the
    // worse channel's figure is kept.
    double peak = 0.0;
    for (std::size_t n = 0; n < outLeft.size(); ++n)
        peak = std::max({peak, std::fabs(double(outLeft[n])), std::fabs(double(outRight[n]))});
    result.mixErrorDb =
        std::max(largestDifferenceDb(sumLeft, outLeft, peak), largestDifferenceDb(sumRight, outRight, peak));

    // Centre: the same impulse on both channels; side: opposite impulses.
    std::vector<float> impulse(kImpulseFrames, 0.0f), negative(kImpulseFrames, 0.0f);
    // A single sample holds all frequencies at equal strength, so the spectrum of what comes out
    // is the response itself. It sits at the very start to leave the rest of the 65536 frames,
    // about 1.5 s, for the ringing.
    impulse[0] = 1.0f;
    negative[0] = -1.0f;
    renderBuffers(library, kRate, blockSize, {}, impulse, impulse, left, right);
    // Only the left output is analysed, here and for the side signal. The second render reuses
    // left and right, so this has to be taken before it.
    result.centreDb = magnitudeDb(left, 1.0, frequencies, kRate);
    renderBuffers(library, kRate, blockSize, {}, impulse, negative, left, right);
    result.sideDb = magnitudeDb(left, 1.0, frequencies, kRate);
    return result;
}

void printTable(int edition, const std::string& library, const DemoMix& mix, const EditionResult& result)
{
    std::printf("edition %d (%s), default controls\n", edition, library.c_str());
    std::printf("  %-17s %-20s %s\n", "part", "content", "level change");
    for (std::size_t i = 0; i < mix.parts.size(); ++i)
        std::printf("  %-17s %-20s %9.1f dB\n", mix.parts[i].name.c_str(), mix.parts[i].content.c_str(),
                    result.partDb[i]);
    std::printf("  (each part rendered alone; together they make the mix's output to within %.0f dB)\n\n",
                result.mixErrorDb);
}

}  // namespace

int runDemo(const std::string& folderName, bool replace, int blockSize, Console& console)
{
    const fs::path folder(folderName);
    std::string libraries[3];
    // All three libraries are looked up before the folder is created or a file written.
    for (int e = 1; e <= 3; ++e)
        libraries[e - 1] = editionLibrary(e);

    // Every file the demo writes belongs in this list, as the check below knows only these names.
    std::vector<std::string> names = {"demo-mix.wav",
                                      editionWav(1),
                                      editionWav(2),
                                      editionWav(3),
                                      std::string(kResponse) + ".png",
                                      std::string(kResponse) + ".dat",
                                      std::string(kResponse) + ".gp"};
    std::error_code ec;
    if (!replace) {
        std::string existing;
        // symlink_status looks at the link itself, so a link whose target is gone also counts as
        // an existing file. All clashes are collected to be reported in one message.
        for (const std::string& name : names)
            if (fs::exists(fs::symlink_status(folder / name, ec)))
                existing += " " + name;
        if (!existing.empty())
            throw Failure(kExitOutput, folder.string() + " already holds" + existing + "; --force replaces them");
    }
    fs::create_directories(folder, ec);
    // A folder that already exists is no error here; the call then merely returns false and leaves
    // ec clear.
    if (ec)
        throw Failure(kExitOutput, folderName + ": cannot create the folder: " + ec.message());

    console.note("making a " + std::to_string(int(kSeconds)) + " s test mix");
    const DemoMix mix = makeDemoMix(kRate, kSeconds);
    writeWav(folder / "demo-mix.wav", mix.left, mix.right, replace);

    const std::vector<double> frequencies = logSpacedFrequencies(10.0, 20000.0, 400);
    std::vector<Curve> curves;
    for (int e = 1; e <= 3; ++e) {
        checkInterrupted();
        console.note("rendering through edition " + std::to_string(e));
        // Lives for one pass of the loop, so each edition's library object is gone before the next
        // is made.
        const EffectLibrary library(libraries[e - 1], true);
        std::vector<float> left, right;
        renderBuffers(library, kRate, blockSize, {}, mix.left, mix.right, left, right);
        writeWav(folder / editionWav(e), left, right, replace);
        const EditionResult result = measureEdition(library, mix, left, right, blockSize, frequencies);
        printTable(e, editionFileName(e), mix, result);
        // Editions 1 and 2 respond alike at their defaults: edition 1's wider
        // lines show under edition 2's.
        const int width = e == 1 ? 6 : 2;
        // Centre and side of one edition share a colour and a width; the flag before the width
        // tells them apart.
        curves.push_back(
            {"edition " + std::to_string(e) + " centre (L = R)", result.centreDb, kColours[e - 1], false, width});
        curves.push_back(
            {"edition " + std::to_string(e) + " side (L = -R)", result.sideDb, kColours[e - 1], true, width});
    }

    std::string why;
    const bool drawn =
        plotResponses(folder, kResponse, "Lumeno with default controls: centre and side response, from an impulse",
                      frequencies, curves, why);
    if (!drawn)
        console.warn(why);

    std::printf("files in %s:\n", folder.string().c_str());
    std::printf("  demo-mix.wav            the test mix (float WAV, %d Hz)\n", kRate);
    for (int e = 1; e <= 3; ++e)
        std::printf("  %-23s the mix through edition %d\n", editionWav(e).c_str(), e);
    // The picture is listed only if it was drawn; otherwise the warning above has given the
    // reason.
    if (drawn)
        std::printf("  %-23s centre and side response of each edition\n", (std::string(kResponse) + ".png").c_str());
    std::printf("  %-23s its data, and the gnuplot script that draws it\n",
                (std::string(kResponse) + ".dat, .gp").c_str());
    return kExitOk;
}

}  // namespace render
