// Runs zarvo's command line in the test's process, on the devices the test gives, with its
// output and errors caught.
#pragma once

#include "commands.h"

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

namespace zarvo::cli::testing {

struct ZarvoRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string Drain(std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return text;
}

inline ZarvoRun RunZarvoWith(Devices& devices, std::vector<std::string> args) {
    args.insert(args.begin(), "zarvo");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    Streams streams{std::tmpfile(), std::tmpfile()};
    ZarvoRun run;
    // The command line's own refusals and --help go to the process's streams.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    ::dup2(::fileno(streams.out), 1);
    ::dup2(::fileno(streams.err), 2);
    run.status = RunZarvo(static_cast<int>(args.size()), argv.data(), devices, streams);
    std::fflush(stdout);
    std::fflush(stderr);
    std::fflush(streams.out);
    std::fflush(streams.err);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    run.out = Drain(streams.out);
    run.err = Drain(streams.err);
    return run;
}

} // namespace zarvo::cli::testing
