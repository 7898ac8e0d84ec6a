// Dictionary texts as the edition's resource, loaded by the localisation component of a
// running test scene, then read the ways the game reads them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/log.h"
#include "localisation/Localisation.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/TestHost.h"

namespace {

// The host and a pointer to the component added to its scene. The pointer is set by the scene
// callback, which captures this, so a Loader must stay at the address where it was built.
struct Loader {
    testing::TestHost host;
    Localisation* localisation = nullptr;

    Loader() {
        host.NewScene("Game", [this](host::Scene& s) {
            localisation = &s.Add<Localisation>("Localisation");
        });
    }
};

Loader& TheLoader() {
    // Built once and never deleted, so one scene serves all inputs and no destructor runs at exit.
    static Loader* loader = new Loader();
    return *loader;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::Log::SetStderr(false);
    TheLoader();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Loader& loader = TheLoader();
    // The text has to be in place before LoadLang, so that the load and the reads after it work on
    // this input.
    loader.host.resources->AddText("Localisation/DictionaryEN.json",
                                   std::string_view(reinterpret_cast<const char*>(data), size));
    Localisation& loc = *loader.localisation;
    loc.LoadLang("EN");
    for (std::string_view key : {"newGame", "quotes", "win1", "noSuchKey"})
        (void)loc.GetLocalisedValue(key);
    (void)loc.GetCallText();
    (void)loc.GetQuote();
    for (int wins : {0, 1, 2, 5, 11, 21, 112}) (void)loc.GetWinLocalisation(wins);
    host::Log::ClearRecent();
    return 0;
}
