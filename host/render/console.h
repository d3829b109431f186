// Everything lumeno-render writes to stderr, from any thread: notes,
// warnings, errors, and the progress bars drawn between them when stderr is
// a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace render {

class Console {
public:
    // Bars are drawn only when showProgress and stderr is a terminal; quiet
    // drops the bars and the notes.
    Console(bool showProgress, bool quiet);

    void note(const std::string& message);
    void warn(const std::string& message);
    // A warning printed only the first time its key comes up.
    void warnOnce(const std::string& key, const std::string& message);
    void error(const std::string& message);

    // A run of several files: each job's name and length in frames.
    void beginRun(const std::vector<std::string>& names, const std::vector<std::int64_t>& frames);
    void beginFile(std::size_t job);
    void advance(std::size_t job, std::int64_t frames);
    void endFile(std::size_t job);
    void endRun();

private:
    struct Job {
        std::string name;
        std::int64_t frames = 0;
        std::int64_t done = 0;
        bool running = false;
        bool finished = false;
    };

    void print(const char* prefix, const std::string& message);
    void clearBars();
    void drawBars();
    void drawIfDue(bool now);

    std::mutex mutex_;
    bool bars_;
    bool quiet_;
    std::vector<Job> jobs_;
    std::set<std::string> warned_;
    int linesDrawn_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace render
