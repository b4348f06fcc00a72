// One load timed in a child process of its own: the time of the whole load
// and the child's own peak memory, so that loaders measured in one run do
// not share a heap. Shared by the import benchmarks.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace noxbench {

struct Run {
    double seconds = -1;
    long peakKB = 0;
    long faces = 0;
};

// load answers the faces it read.
inline Run measure(const std::function<long()>& load)
{
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        auto t0 = std::chrono::steady_clock::now();
        long faces = load();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Run r{s, 0, faces};
        ssize_t ignored = write(pipefd[1], &r, sizeof r);
        (void)ignored;
        _exit(0);
    }
    close(pipefd[1]);
    Run r;
    ssize_t got = read(pipefd[0], &r, sizeof r);
    close(pipefd[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (got != sizeof r)
        return {};
    r.peakKB = usage.ru_maxrss;
    return r;
}

// Reads the file once so that every loader meets it in the page cache.
inline void warmCache(const std::string& path)
{
    std::vector<char> block(1 << 22);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    while (f && std::fread(block.data(), 1, block.size(), f) > 0) {
    }
    if (f)
        std::fclose(f);
}

} // namespace noxbench
