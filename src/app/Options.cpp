/*
 * Turns the command line into an Options value and, for a change of edition, builds the argument
 * list that starts the game again. Parse reports trouble through the error field instead of
 * throwing or exiting, so a caller has to look at that field before using the rest. ArgsForEdition
 * works on the raw arguments, not on a parsed Options, so it carries over options it knows nothing
 * about.
 */
#include "app/Options.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

Options Options::Parse(int argc, const char* const* argv) {
    Options o;
    // Takes the argument after the flag. It advances the loop's own index, so the value is not
    // read again as an option; at the end of the line it sets the error and returns null, and the
    // caller stores nothing.
    auto need = [&](int& i, const std::string& flag) -> const char* {
        if (i + 1 >= argc) {
            o.error = flag + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    // The first error ends the loop, so it is the one reported; options read before it stay set.
    for (int i = 1; i < argc && o.error.empty(); ++i) {
        std::string a = argv[i];
        if (a == "--edition") {
            if (const char* v = need(i, a)) o.edition = v;
        } else if (a == "--data-dir") {
            if (const char* v = need(i, a)) o.dataDir = v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--window") {
            if (const char* v = need(i, a)) {
                int w = 0, h = 0;
                char x = 0;
                // All three parts must be read: "540x960" gives 540, 'x' and 960, while "540"
                // gives one part and is refused. Width must be 90 to 8192 and height 160 to 8192.
                if (std::sscanf(v, "%d%c%d", &w, &x, &h) != 3 || (x != 'x' && x != 'X') || w < 90 ||
                    h < 160 || w > 8192 || h > 8192)
                    o.error = "--window takes WIDTHxHEIGHT, for example 540x960";
                else
                    o.windowWidth = w, o.windowHeight = h;
            }
        } else if (a == "--virtual-time") {
            o.virtualTime = true;
        } else if (a == "--seed") {
            if (const char* v = need(i, a)) {
                char* end = nullptr;
                o.seed = std::strtoull(v, &end, 10);
                // The end pointer must reach the end of the text, so "12a" is refused, and the
                // last test refuses an empty value. The separate flag lets a seed of 0 count as
                // given.
                if (!end || *end || !*v)
                    o.error = "--seed takes a whole number";
                else
                    o.hasSeed = true;
            }
        } else if (a == "--control") {
            o.control = true;
        } else if (a == "--script") {
            if (const char* v = need(i, a)) o.script = v;
        } else if (a == "--scene") {
            if (const char* v = need(i, a)) o.scene = v;
        } else if (a == "--editions") {
            // The screenshot tour's languages, as the setting the tour reads.
            if (const char* v = need(i, a)) o.settings.emplace_back("tools.editions", v);
        } else if (a == "--set") {
            if (const char* v = need(i, a)) {
                std::string kv = v;
                size_t eq = kv.find('=');
                // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". An empty
                // value is accepted, an empty key is not.
                if (eq == std::string::npos || eq == 0)
                    o.error = "--set takes key=value";
                else
                    o.settings.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
            }
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            o.error = "unknown option " + a;
        }
    }
    return o;
}

std::vector<std::string> Options::ArgsForEdition(int argc, const char* const* argv,
                                                 const std::string& running,
                                                 const std::string& edition) {
    std::vector<std::string> out;
    if (argc > 0) out.emplace_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Drops the old edition together with its value; the new one is added after the loop.
        if (a == "--edition" && i + 1 < argc) {
            ++i;
            continue;
        }
        if (a == "--data-dir" && i + 1 < argc) {
            std::filesystem::path dir = argv[++i];
            // A path with a trailing slash has an empty file name, so "saves/EN/" is first reduced
            // to "saves/EN".
            std::filesystem::path named = dir.filename().empty() ? dir.parent_path() : dir;
            std::string last = named.filename().string();
            // The folder name is compared in upper case, so "saves/en" also matches a running
            // "EN". The cast is needed because toupper is undefined for negative char values.
            for (char& c : last) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // With "EN" running and "DE" chosen, "saves/EN" becomes "saves/DE", while "saves/mine"
            // passes through unchanged.
            if (last == running) dir = named.parent_path() / edition;
            out.emplace_back(a);
            out.emplace_back(dir.string());
            continue;
        }
        out.emplace_back(a);
    }
    out.emplace_back("--edition");
    out.emplace_back(edition);
    return out;
}

// This text is written by hand apart from Parse, so an option added or changed there needs its
// line here too.
std::string Options::Usage() {
    return "usage: velquor [options]\n"
           "  --edition CODE     play another edition (EN, BR, CO, DE, ES, FR, GB, GR, HU, IT, "
           "NL,\n"
           "                     PL, PR, RO, RU, TRI, VIE, CZ); default: the build's edition\n"
           "  --data-dir DIR     where stores, the log and the device id live\n"
           "                     (default $XDG_DATA_HOME/velquor/<edition>)\n"
           "  --headless         draw off-screen, open no window\n"
           "  --window WxH       window size in pixels (default 540x960)\n"
           "  --virtual-time     run on a virtual clock that only the console moves\n"
           "  --seed N           seed the random source (the same seed plays the same game)\n"
           "  --control          automation console: one command a line on standard input\n"
           "  --script FILE      automation console commands from a file\n"
           "  --scene NAME       start in another scene: review, playtest, autoclicker,\n"
           "                     screenshots (the developer tools)\n"
           "  --set KEY=VALUE    override a setting of data/config/*.json\n"
           "  --editions LIST    the screenshot tour's editions (--scene screenshots), EN,RU,GR\n"
           "  --version          print the version and exit\n"
           "  --help             print this help and exit\n";
}
