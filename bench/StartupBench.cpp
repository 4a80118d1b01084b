// Start-up: the program against a bare QMainWindow program, both started
// in turn as processes on Qt's offscreen platform, each timed from the
// moment it is started to its first frame (FirstFrame.h). Prints both
// medians and their ratio. Goal: the program within 1.5 times the bare one.
// For scale it also times a QMainWindow showing one line of text, the least
// any window with text takes.
//
//   bench_startup [RUNS] [PROGRAM_FOLDER]
//
// RUNS (default 30) starts of each, after one unmeasured start of each;
// the order turns from round to round. PROGRAM_FOLDER defaults to the
// staged program folder of this build, with its pictures, instructions,
// lists and configuration.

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

namespace {

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Starts the program and returns the milliseconds to its first frame, or a
// negative number when it did not report one.
double timeToFirstFrame(const std::vector<std::string>& command)
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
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
        return -1;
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) {
        std::fprintf(stderr, "%s did not show its window (status %d)\n", argv[0], status);
        return -1;
    }
    return double(std::atoll(text.c_str()) - start) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
    const std::vector<std::string> commands[] = {{LIMENTOR_BARE_PROBE},
                                                 {LIMENTOR_LABEL_PROBE},
                                                 {LIMENTOR_STARTUP_PROBE, folder}};
    for (const auto& c : commands)
        if (timeToFirstFrame(c) < 0)
            return 1;
    std::vector<double> times[3];
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int which = (i + k) % 3;
            const double ms = timeToFirstFrame(commands[which]);
            if (ms < 0)
                return 1;
            times[which].push_back(ms);
        }
    }
    const double b = median(times[0]), l = median(times[1]), p = median(times[2]);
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
    std::printf("limentor, first frame:                median %6.2f ms\n", p);
    std::printf("ratio %.2f (goal <= 1.50): %s\n", p / b, p <= 1.5 * b ? "met" : "NOT MET");
    return 0;
}
