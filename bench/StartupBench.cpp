// Start-up: the program against a bare QMainWindow program, both started
// in turn as processes on Qt's offscreen platform, each timed from the
// moment it is started to its first frame (FirstFrame.h). Prints both
// medians and their ratio, and for each the split of its time (loading up to
// main(), the application object, the window built, its first frame painted).
// Goal: the program within 1.5 times the bare one.
// For scale it also times a QMainWindow showing one line of text, the least
// any window with text takes, and the bare QMainWindow opened at the size of
// the program's window, since a larger window costs more to draw.
//
//   bench_startup [RUNS] [PROGRAM_FOLDER]
//
// RUNS (default 30) starts of each, after one unmeasured start of each;
// the order turns from round to round. PROGRAM_FOLDER defaults to the
// staged program folder of this build, with its pictures, instructions,
// lists and configuration.

#include "Median.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using limentor::bench::median;

namespace {

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Frame {
    double ms = -1; // from the start to the first frame; negative when none came
    int width = 0, height = 0;
    // Where the time went: starting the process and loading its libraries
    // (up to main()), making the application object, building the window,
    // and painting its first frame.
    double loading = 0, application = 0, widgets = 0, painting = 0;
};

// Starts the program and times its first frame.
Frame firstFrame(const std::vector<std::string>& command)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const long long start = nowNs();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return {};
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long shown = 0, main = 0, application = 0, built = 0;
    Frame frame;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(text.c_str(), "%lld %d %d %lld %lld %lld", &shown, &frame.width, &frame.height, &main,
                       &application, &built)
               != 6) {
        std::fprintf(stderr, "%s did not show its window (status %d)\n", argv[0], status);
        return {};
    }
    frame.ms = double(shown - start) / 1e6;
    frame.loading = double(main - start) / 1e6;
    frame.application = double(application - main) / 1e6;
    frame.widgets = double(built - application) / 1e6;
    frame.painting = double(shown - built) / 1e6;
    return frame;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string folder = argc > 2 ? argv[2] : LIMENTOR_PROGRAM_DIR;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Without a runtime folder Qt warns and makes one on every start.
    if (!getenv("XDG_RUNTIME_DIR")) {
        char runtime[] = "/tmp/limentor-bench-XXXXXX";
        if (mkdtemp(runtime))
            setenv("XDG_RUNTIME_DIR", runtime, 1);
    }
    // The program's first start also gives the size of its window.
    const Frame program = firstFrame({LIMENTOR_STARTUP_PROBE, folder});
    if (program.ms < 0)
        return 1;
    enum { Bare, Label, SizedBare, Program, Count };
    const std::vector<std::string> commands[Count] = {
        {LIMENTOR_BARE_PROBE},
        {LIMENTOR_LABEL_PROBE},
        {LIMENTOR_BARE_PROBE, std::to_string(program.width), std::to_string(program.height)},
        {LIMENTOR_STARTUP_PROBE, folder}};
    for (const auto& c : commands)
        if (firstFrame(c).ms < 0)
            return 1;
    std::vector<double> times[Count];
    enum { Loading, Application, Widgets, Painting, Parts };
    std::vector<double> parts[Count][Parts];
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < Count; ++k) {
            const int which = (i + k) % Count;
            const Frame f = firstFrame(commands[which]);
            if (f.ms < 0)
                return 1;
            times[which].push_back(f.ms);
            parts[which][Loading].push_back(f.loading);
            parts[which][Application].push_back(f.application);
            parts[which][Widgets].push_back(f.widgets);
            parts[which][Painting].push_back(f.painting);
        }
    }
    const double b = median(times[Bare]), l = median(times[Label]), s = median(times[SizedBare]),
                 p = median(times[Program]);
    double load[3] = {0, 0, 0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = load[1] = load[2] = 0;
        std::fclose(f);
    }
    std::printf("program folder: %s\n", folder.c_str());
    std::printf("machine: %ld cores, load average %.2f %.2f %.2f\n", sysconf(_SC_NPROCESSORS_ONLN), load[0], load[1],
                load[2]);
    std::printf("bare QMainWindow, first frame:        median %6.2f ms (%d starts)\n", b, runs);
    std::printf("QMainWindow with a label, first frame: median %6.2f ms (ratio to bare %.2f)\n", l, l / b);
    std::printf("bare QMainWindow at %dx%d, first frame: median %6.2f ms (ratio to bare %.2f)\n", program.width,
                program.height, s, s / b);
    std::printf("limentor at %dx%d, first frame:       median %6.2f ms\n", program.width, program.height, p);
    std::printf("ratio %.2f (goal <= 1.50): %s\n", p / b, p <= 1.5 * b ? "met" : "NOT MET");
    // The medians of each part; they need not add up to the median of the whole.
    std::printf("split (medians, ms)       loading  application  widgets  painting\n");
    const char* names[Count] = {"bare QMainWindow", "with a label", "bare at the size", "limentor"};
    for (int k = 0; k < Count; ++k)
        std::printf("%-24s %8.2f %12.2f %8.2f %9.2f\n", names[k], median(parts[k][Loading]),
                    median(parts[k][Application]), median(parts[k][Widgets]), median(parts[k][Painting]));
    return 0;
}
