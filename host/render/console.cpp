/*
 * Prints messages and progress bars to stderr without letting them garble each other. The public
 * methods take the mutex, change the shared job list if need be, and then call private helpers
 * that expect the lock to be held already. A message first erases the bars, prints its line and
 * draws the bars again below it. Job numbers are positions in the lists given to beginRun(), which
 * has to come before beginFile(), advance() and endFile().
 */
#include "console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace render {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

int terminalWidth()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;
    return 80;
}

std::string bar(double fraction, int width)
{
    // A stream may run past its announced length, and an unknown length arrives as -1; without the
    // clamp either would give a negative count of characters below.
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int filled = static_cast<int>(fraction * width);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), ' ') + "]";
}

// "name [#####     ]  42%" in at most `width` columns; long names lose their
// start. A negative fraction is a stream of unknown length: "   ?%".
std::string barLine(std::string name, double fraction, int width)
{
    char percent[8];
    if (fraction < 0.0)
        std::snprintf(percent, sizeof percent, "    ?%%");
    else
        std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100.0));
    const int barWidth = std::max(10, width / 3);
    // Takes off the brackets (2), the percentage (up to 6) and the space after the name (1). At
    // width 79 the bar gets 26 columns and the name 44.
    const int nameWidth = std::max(8, width - barWidth - 2 - 6 - 1);
    if (static_cast<int>(name.size()) > nameWidth)
        name = "..." + name.substr(name.size() - static_cast<std::size_t>(nameWidth - 3));
    name.resize(static_cast<std::size_t>(nameWidth), ' ');
    return name + " " + bar(fraction, barWidth) + percent;
}

// -1 when the total is unknown (0 frames: a pipe's header need not say).
double fractionOf(std::int64_t done, std::int64_t total) { return total > 0 ? double(done) / double(total) : -1.0; }

}  // namespace

Console::Console(bool showProgress, bool quiet) : bars_(showProgress && !quiet && isatty(STDERR_FILENO)), quiet_(quiet)
{
}

void Console::print(const char* prefix, const std::string& message)
{
    // The mutex is not recursive, so the caller locks it and this method must not.
    clearBars();
    std::fprintf(stderr, "%s%s\n", prefix, message.c_str());
    drawBars();
}

void Console::note(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!quiet_)
        print("note: ", message);
}

void Console::warn(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    print("warning: ", message);
}

void Console::warnOnce(const std::string& key, const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // insert() reports true only for a new key. Keys are kept across runs, as beginRun() leaves
    // them alone.
    if (warned_.insert(key).second)
        print("warning: ", message);
}

void Console::error(const std::string& message)
{
    std::lock_guard<std::mutex> lock(mutex_);
    print("error: ", message);
}

void Console::beginRun(const std::vector<std::string>& names, const std::vector<std::int64_t>& frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.assign(names.size(), Job{});
    for (std::size_t i = 0; i < names.size(); ++i) {
        jobs_[i].name = names[i];
        jobs_[i].frames = frames[i];
    }
}

void Console::beginFile(std::size_t job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_[job].running = true;
    drawIfDue(true);
}

void Console::advance(std::size_t job, std::int64_t frames)
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_[job].done += frames;
    drawIfDue(false);
}

void Console::endFile(std::size_t job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Full for a moment, even when the file took less than a redraw interval.
    jobs_[job].done = jobs_[job].frames;
    // Drawn while the job still counts as running, so that the full bar shows; the second draw
    // then takes its line away.
    drawIfDue(true);
    jobs_[job].running = false;
    jobs_[job].finished = true;
    drawIfDue(true);
}

void Console::endRun()
{
    std::lock_guard<std::mutex> lock(mutex_);
    clearBars();
    // With no jobs left, drawBars() returns at once, so later messages do not bring the bars back.
    jobs_.clear();
}

void Console::clearBars()
{
    if (linesDrawn_ == 0)
        return;
    // The cursor rests at the end of the last bar, as drawBars() writes no final newline. Three
    // bars therefore need two steps up before everything below is erased.
    std::fputs("\r", stderr);
    if (linesDrawn_ > 1)
        std::fprintf(stderr, "\033[%dA", linesDrawn_ - 1);
    std::fputs("\033[J", stderr);
    linesDrawn_ = 0;
}

void Console::drawIfDue(bool now)
{
    if (!bars_)
        return;
    const auto time = std::chrono::steady_clock::now();
    // advance() may come for every block, so its redraws are held to one per 100 ms; changes of a
    // file's state pass `now` and skip the wait.
    if (!now && time - lastDraw_ < kRedrawInterval)
        return;
    lastDraw_ = time;
    clearBars();
    drawBars();
}

// One line per running file and, for several files, an overall line below.
void Console::drawBars()
{
    if (!bars_ || jobs_.empty())
        return;
    // One column stays free so that a full line does not wrap, which would upset the line count
    // clearBars() relies on.
    const int width = terminalWidth() - 1;
    std::vector<std::string> lines;
    std::int64_t done = 0, total = 0;
    std::size_t finished = 0;
    for (const Job& job : jobs_) {
        done += job.finished ? job.frames : job.done;
        total += job.frames;
        finished += job.finished ? 1 : 0;
        if (job.running)
            lines.push_back(barLine(job.name, fractionOf(job.done, job.frames), width));
    }
    if (jobs_.size() > 1)
        lines.push_back(barLine("all: " + std::to_string(finished) + " of " + std::to_string(jobs_.size()) + " files",
                                fractionOf(done, total), width));
    for (std::size_t i = 0; i < lines.size(); ++i)
        std::fprintf(stderr, "%s%s", i ? "\n" : "", lines[i].c_str());
    std::fflush(stderr);
    linesDrawn_ = static_cast<int>(lines.size());
}

}  // namespace render
