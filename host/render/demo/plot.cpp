/*
 * Turns response curves into a data table and a gnuplot script, then runs gnuplot in a child
 * process to draw the picture. Table, script and image each appear under a hidden temporary name
 * first and are renamed when complete, so an earlier result is not replaced by half of a new one.
 * The script comes last of the two text files because it reads the table by its bare name, which
 * is also why gnuplot runs inside the folder. A gnuplot that cannot be started is an ordinary
 * result, returned as false; other failures throw.
 */
#include "parts.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "common.h"

namespace render {

namespace fs = std::filesystem;

namespace {

// Exit status of the child when gnuplot could not be started at all.
constexpr int kNotStarted = 127;

// Writes a text file under a temporary name, then renames it into place.
void writeText(const fs::path& path, const std::string& text)
{
    const fs::path part = path.parent_path() / ("." + path.filename().string() + ".part");
    {
        // The inner block closes the stream before the rename below.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << text;
        // A failed open, write or final flush all leave the stream in a failed state, so this one
        // test catches each of them.
        if (!out.flush())
            throw Failure(kExitOutput, part.string() + ": cannot write");
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec)
        throw Failure(kExitOutput, path.string() + ": cannot write: " + ec.message());
}

// Runs gnuplot with a fixed argument list in `folder`: no shell, and no text
// from the command line reaches gnuplot, only our own file names.
int runGnuplot(const fs::path& folder, const std::string& outfile, const std::string& script)
{
    // Passed with -e ahead of the script, so the script finds outfile defined and skips its own
    // default.
    const std::string assignment = "outfile='" + outfile + "'";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return kNotStarted;
    if (child == 0) {
        // Only the child changes folder; the parent's relative paths keep their meaning.
        if (chdir(folder.c_str()) != 0)
            _exit(kNotStarted);
        execlp("gnuplot", "gnuplot", "-e", assignment.c_str(), script.c_str(), static_cast<char*>(nullptr));
        _exit(kNotStarted);
    }
    int status = 0;
    // A signal handled during the wait gives EINTR; the loop waits again so the child is still
    // reaped.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return kNotStarted;
    // Death by signal n becomes 128 + n, as in a shell: SIGINT (2) gives 130, which cannot be
    // mistaken for kNotStarted.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

bool plotResponses(const fs::path& folder, const std::string& name, const std::string& title,
                   const std::vector<double>& frequencies, const std::vector<Curve>& curves, std::string& why)
{
    const std::string data = name + ".dat", script = name + ".gp", png = name + ".png";

    std::ostringstream table;
    table << "# frequency (Hz)";
    for (const Curve& curve : curves)
        table << " | " << curve.title << " (dB)";
    table << "\n";
    double lowest = 0.0;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        char cell[32];
        std::snprintf(cell, sizeof cell, "%.3f", frequencies[i]);
        table << cell;
        for (const Curve& curve : curves) {
            // Each curve must hold at least as many values as there are frequencies; the index is
            // not checked.
            std::snprintf(cell, sizeof cell, " %.4f", curve.db[i]);
            table << cell;
            lowest = std::min(lowest, curve.db[i]);
        }
        table << "\n";
    }
    writeText(folder / data, table.str());

    // One 10 dB step of room below the lowest point: -37.2 floors to -40 and gives -50. A silent
    // -200 would give -210 and is held at -120.
    const int bottom = std::max(-120, static_cast<int>(std::floor(lowest / 10.0)) * 10 - 10);
    std::ostringstream gp;
    gp << "# Draws " << png << " from " << data << ": gnuplot " << script << "\n"
       << "if (!exists(\"outfile\")) outfile = \"" << png << "\"\n"
       << "set terminal pngcairo size 1100,650 font \",11\"\n"
       << "set output outfile\n"
       << "set title \"" << title << "\"\n"
       << "set xlabel \"frequency (Hz)\"\nset ylabel \"level (dB)\"\n"
       << "set logscale x\nset xrange [" << frequencies.front() << ":" << frequencies.back() << "]\n"
       << "set yrange [" << bottom << ":10]\n"
       << "set xtics (\"10\" 10, \"20\" 20, \"50\" 50, \"100\" 100, \"200\" 200, \"500\" 500, \"1k\" 1000, \"2k\" "
          "2000, "
          "\"5k\" 5000, \"10k\" 10000, \"20k\" 20000)\n"
       << "set grid xtics ytics\nset key outside right top\n"
       << "plot ";
    // Column 1 is the frequency, so curve i is in column i + 2. Later curves are drawn over
    // earlier ones.
    for (std::size_t i = 0; i < curves.size(); ++i)
        gp << (i ? ", \\\n     " : "") << "\"" << data << "\" using 1:" << i + 2 << " with lines lw " << curves[i].width
           << (curves[i].dashed ? " dt 2" : "") << " lc rgb \"" << curves[i].colour << "\" title \"" << curves[i].title
           << "\"";
    gp << "\n";
    writeText(folder / script, gp.str());

    const std::string part = "." + png + ".part";
    const int status = runGnuplot(folder, part, script);
    if (status == kNotStarted) {
        why = "gnuplot is not installed (apt-get install gnuplot-nox); " + (folder / data).string() +
              " holds the data and gnuplot " + script + " draws it";
        return false;
    }
    std::error_code ec;
    if (status != 0) {
        fs::remove(folder / part, ec);
        checkInterrupted();  // a Ctrl-C reaches gnuplot too
        throw Failure(kExitRenderFailed,
                      "gnuplot " + (folder / script).string() + " failed (exit status " + std::to_string(status) + ")");
    }
    fs::rename(folder / part, folder / png, ec);
    if (ec)
        throw Failure(kExitOutput, (folder / png).string() + ": cannot write: " + ec.message());
    return true;
}

}  // namespace render
