#pragma once
// Command-line options of the velquor binary.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Options {
    std::string edition;    // --edition CODE: overrides the build's "lang" resource
    std::string dataDir;    // --data-dir DIR: the user data folder (stores, log, device id)
    bool headless = false;  // --headless: off-screen rendering, no window
    int windowWidth = 540;  // --window WxH
    int windowHeight = 960;
    bool virtualTime = false;  // --virtual-time
    bool hasSeed = false;
    uint64_t seed = 0;     // --seed N
    bool control = false;  // --control: automation console on standard input
    std::string script;    // --script FILE: automation console from a file
    std::string scene;     // --scene NAME: start in a tool scene instead of "loading"
    std::vector<std::pair<std::string, std::string>> settings;  // --set key=value
    bool version = false;
    bool help = false;
    std::string error;  // a bad command line, with the reason

    static Options Parse(int argc, const char* const* argv);
    static std::string Usage();
    // The command line that starts the game again on `edition`: the same options with the
    // edition replaced. A --data-dir named after the running edition (".../EN") moves to
    // the new edition's sibling (".../DE"), as the default folders are one per edition;
    // any other --data-dir is kept as given.
    static std::vector<std::string> ArgsForEdition(int argc, const char* const* argv,
                                                   const std::string& running,
                                                   const std::string& edition);
};
