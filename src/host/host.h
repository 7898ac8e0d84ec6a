#pragma once
// The bundle of platform facilities handed to every component. Built by the app from
// the desktop implementations, or by tests from the testing ones. Both fill every member:
// where a facility is not there (no window, no network, a signed-out service) its layer
// says so through its own operations, so components never test a member for null.

namespace host {

class Clock;
class Random;
class Prefs;
class SecurePrefs;
class Resources;
class Screen;
class Audio;
class Http;
class App;
class Settings;
class Scheduler;
class Engine;
class GamesService;
class PlayerBackend;
class AdNetwork;
class Push;
class Speech;
class Share;
class Ping;
class Reachability;

struct Host {
    Clock* clock = nullptr;
    Random* random = nullptr;
    Prefs* prefs = nullptr;
    SecurePrefs* securePrefs = nullptr;
    Resources* resources = nullptr;
    Screen* screen = nullptr;
    Audio* audio = nullptr;
    Http* http = nullptr;
    App* app = nullptr;
    Settings* settings = nullptr;
    GamesService* gamesService = nullptr;
    PlayerBackend* playerBackend = nullptr;
    AdNetwork* adNetwork = nullptr;
    Push* push = nullptr;
    Speech* speech = nullptr;
    Share* share = nullptr;
    Ping* ping = nullptr;
    Reachability* reachability = nullptr;
    Scheduler* scheduler = nullptr;
    Engine* engine = nullptr;
};

}  // namespace host
