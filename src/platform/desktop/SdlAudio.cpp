/*
 * Opens the process's one SDL_mixer device, or settles for silent play, and hands out clips and
 * sources. The constructor picks a driver, opens the mixer and then sizes the per-channel tables
 * in Shared. Each source keeps a shared pointer to that state and starts, halts and fades its
 * sounds through it, so the tables and the mixer's channels must change together. Shared's methods
 * check device and open before they touch the mixer, and the destructor clears open, so sources
 * that outlive the SdlAudio make no mixer calls through them.
 */
#include "platform/desktop/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/log.h"
#include "platform/desktop/SdlAudioSource.h"
#include "platform/desktop/SdlClip.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Audio";
// Channels kept for one-shots beside the sources' own, and the step when more are needed.
constexpr int kOneShotChannels = 16;
constexpr int kGrowBy = 8;
// Upper bound for the tables and the mixer. Once this many channels are in use, FreeChannel gives
// up and returns -1.
constexpr int kMaxChannels = 256;

// Mixers opened and not yet closed: OpenMixer raises it on success, the destructor lowers it, and
// a constructor that finds it above zero runs silent.
std::atomic<int> gOpenMixers{0};

// The error_code overload keeps a failed lookup, such as one in an unreadable folder, from
// throwing; it counts as not there.
bool Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(path, ec);
}

// /proc/asound/cards lists one card a line pair, each starting with its number; without a
// card it says "--- no soundcards ---" or is missing altogether.
bool HasSoundCard() {
    std::ifstream cards("/proc/asound/cards");
    std::string line;
    while (std::getline(cards, line)) {
        // Card numbers are padded with spaces, so " 0 [PCH" counts through its 0, while "--- no
        // soundcards ---" starts with a dash and does not. A missing file yields no lines and so
        // false.
        size_t at = line.find_first_not_of(' ');
        if (at != std::string::npos && std::isdigit(static_cast<unsigned char>(line[at])))
            return true;
    }
    return false;
}

// The drivers worth trying here, in SDL's own order. Trying one with nothing behind it is
// not quiet: alsa-lib writes its failures straight to standard error, several lines at each
// start on a machine without a sound card. A driver the user names is tried alone.
std::vector<std::string> DriversToTry() {
    // A variable that is set but empty counts as unset, and the probing below goes on.
    if (const char* named = SDL_getenv("SDL_AUDIODRIVER"); named && *named) return {named};
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    const std::string run = runtime ? runtime : "";
    std::vector<std::string> drivers;
    if (!run.empty() && Exists(run + "/pipewire-0")) drivers.emplace_back("pipewire");
    // PULSE_SERVER is enough without a local socket, because the server it names may be on another
    // machine.
    if (SDL_getenv("PULSE_SERVER") || (!run.empty() && Exists(run + "/pulse/native")))
        drivers.emplace_back("pulseaudio");
    if (HasSoundCard()) drivers.emplace_back("alsa");
    if (Exists("/dev/dsp")) drivers.emplace_back("dsp");
    return drivers;
}

}  // namespace

// ---- Shared ----------------------------------------------------------------------------

void SdlAudio::Shared::EnsureChannels(int count) {
    // The three tables keep one length and are indexed by mixer channel number. They only grow, so
    // a channel number handed out earlier stays valid. They grow without a device too, which lets
    // silent sources get channels as well.
    count = std::min(count, kMaxChannels);
    if (static_cast<int>(owner.size()) >= count) return;
    owner.resize(static_cast<size_t>(count), 0);
    volume.resize(static_cast<size_t>(count), MIX_MAX_VOLUME);
    sourceChannel.resize(static_cast<size_t>(count), false);
    if (device && open) Mix_AllocateChannels(count);
}

// The first pass looks through the present channels; if all are taken, the tables grow by kGrowBy
// and a second pass finds the new ones. With 32 busy channels it grows to 40 and returns 32. At
// kMaxChannels nothing grows, the second pass fails too and the result is -1. Without an open
// device, any channel no source owns counts as free.
int SdlAudio::Shared::FreeChannel() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (int ch = 0; ch < static_cast<int>(owner.size()); ++ch) {
            if (sourceChannel[static_cast<size_t>(ch)]) continue;
            if (!device || !open || !Mix_Playing(ch)) return ch;
        }
        EnsureChannels(static_cast<int>(owner.size()) + kGrowBy);
    }
    return -1;
}

int SdlAudio::Shared::AcquireChannel() {
    int channel = FreeChannel();
    if (channel < 0) {
        host::Log::Warning(kTag, "no mixer channel left for a new source: it stays silent");
        return -1;
    }
    sourceChannel[static_cast<size_t>(channel)] = true;
    // Keep room for one-shots beside the sources' own channels.
    int sources = static_cast<int>(std::count(sourceChannel.begin(), sourceChannel.end(), true));
    // With a minimum of 32, the 17th source raises the total to 17 + 16 = 33 channels; up to 16
    // sources fit in the first 32.
    EnsureChannels(std::max(minimumChannels, sources + kOneShotChannels));
    return channel;
}

// Accepts the -1 of a failed AcquireChannel and ignores it. Halting matters because the channel
// goes back to the one-shots, and a looping clip would otherwise hold it for good.
void SdlAudio::Shared::ReleaseChannel(int channel) {
    if (channel < 0 || channel >= static_cast<int>(owner.size())) return;
    sourceChannel[static_cast<size_t>(channel)] = false;
    if (device && open) Mix_HaltChannel(channel);
}

// An explicit channel is restarted even while it sounds; -1 picks a free one-shot channel. A loops
// value of -1 repeats without end and 0 plays once, as Mix_PlayChannel defines it.
int SdlAudio::Shared::Play(int channel, Mix_Chunk* chunk, int loops, int ownerId, int mixerVolume) {
    if (!device || !open || !chunk) return -1;
    if (channel < 0) channel = FreeChannel();
    if (channel < 0 || channel >= static_cast<int>(owner.size())) {
        host::Log::Warning(kTag, "no free mixer channel: a sound is skipped");
        return -1;
    }
    // The real volume is recorded even while the listener is off and the mixer gets 0, so
    // ApplyListener can bring a sound that is still running back at its proper level.
    owner[static_cast<size_t>(channel)] = ownerId;
    volume[static_cast<size_t>(channel)] = mixerVolume;
    Mix_Volume(channel, listenerEnabled ? mixerVolume : 0);
    if (Mix_PlayChannel(channel, chunk, loops) < 0) {
        host::Log::Error(kTag, std::string("cannot play a sound: ") + Mix_GetError());
        return -1;
    }
    return channel;
}

// An owner entry stays behind after its sound has ended, hence the Mix_Playing test. Source
// channels are skipped, so a source's own clip plays on.
void SdlAudio::Shared::HaltOneShots(int ownerId) {
    if (!device || !open) return;
    for (int ch = 0; ch < static_cast<int>(owner.size()); ++ch) {
        auto at = static_cast<size_t>(ch);
        if (!sourceChannel[at] && owner[at] == ownerId && Mix_Playing(ch)) Mix_HaltChannel(ch);
    }
}

// Reaches the source's own channel and its one-shots alike, once Play has entered the id there.
// While the listener is off only the table changes.
void SdlAudio::Shared::SetOwnerVolume(int ownerId, int mixerVolume) {
    for (size_t ch = 0; ch < owner.size(); ++ch) {
        if (owner[ch] != ownerId) continue;
        volume[ch] = mixerVolume;
        if (device && open && listenerEnabled) Mix_Volume(static_cast<int>(ch), mixerVolume);
    }
}

void SdlAudio::Shared::ApplyListener() {
    if (!device || !open) return;
    if (!listenerEnabled) {
        // Channel -1 addresses all channels at once. The volume table is left alone, as the levels
        // to restore come from it.
        Mix_Volume(-1, 0);
        return;
    }
    for (size_t ch = 0; ch < owner.size(); ++ch) Mix_Volume(static_cast<int>(ch), volume[ch]);
}

bool SdlAudio::Shared::Sounding(int channel) const {
    if (!device || !open || channel < 0 || channel >= static_cast<int>(owner.size())) return false;
    return Mix_Playing(channel) != 0;
}

// ---- SdlAudio --------------------------------------------------------------------------

SdlAudio::SdlAudio() : SdlAudio(Options{}) {}

// Tries the candidate drivers in turn until one both initialises and opens a mixer. The tables are
// filled afterwards in either case, since sources take channels even when silent.
SdlAudio::SdlAudio(Options options) : shared_(std::make_shared<Shared>()) {
    shared_->ticks = options.ticks ? std::move(options.ticks) : [] { return SDL_GetTicks(); };
    shared_->minimumChannels = std::clamp(options.channels, 1, kMaxChannels);

    std::string reason;
    std::string driver;
    if (options.forceSilent) {
        reason = "silent play was asked for";
    } else if (gOpenMixers.load() > 0) {
        reason = "another mixer is already open in this process";
    } else if (SDL_WasInit(SDL_INIT_AUDIO) != 0) {
        // Someone else chose the driver; use theirs.
        if (const char* current = SDL_GetCurrentAudioDriver()) driver = current;
        // ownsAudioSubsystem_ stays false here, so the destructor leaves the subsystem running for
        // whoever started it.
        OpenMixer(reason);
    } else {
        const std::vector<std::string> drivers = DriversToTry();
        if (drivers.empty()) reason = "no sound server and no sound card";
        for (const std::string& candidate : drivers) {
            // SDL reads the hint while the subsystem initialises, so it has to be set first.
            SDL_SetHint(SDL_HINT_AUDIODRIVER, candidate.c_str());
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                reason = candidate + ": " + SDL_GetError();
                continue;
            }
            ownsAudioSubsystem_ = true;
            if (OpenMixer(reason)) {
                driver = candidate;
                break;
            }
            // OpenMixer has put its own error in reason; the driver name goes in front. A later
            // candidate overwrites it, so the silent-play log line names only the last failure.
            reason = candidate + ": " + reason;
            // The subsystem must be shut down before the next candidate, or SDL would keep the
            // driver that has just failed.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            ownsAudioSubsystem_ = false;
        }
    }

    int start = shared_->minimumChannels;
    shared_->owner.assign(static_cast<size_t>(start), 0);
    shared_->volume.assign(static_cast<size_t>(start), MIX_MAX_VOLUME);
    shared_->sourceChannel.assign(static_cast<size_t>(start), false);
    shared_->device = mixerOpen_;
    if (mixerOpen_) {
        Mix_AllocateChannels(start);
        Mix_ReserveChannels(0);
        host::Log::Info(kTag, "sound through " + (driver.empty() ? std::string("SDL") : driver));
        return;
    }
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudioSubsystem_ = false;
    host::Log::Info(kTag, "no audio device (" + reason + "): running silent");
}

bool SdlAudio::OpenMixer(std::string& reason) {
    // A missing Ogg decoder is only a warning: the mixer still opens and WAV clips still load.
    mixInitFlags_ = Mix_Init(MIX_INIT_OGG);
    if ((mixInitFlags_ & MIX_INIT_OGG) == 0)
        host::Log::Warning(kTag, std::string("no Ogg decoder: ") + Mix_GetError());
    // 1024 sample frames at 44100 Hz make a buffer of about 23 ms.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
        mixerOpen_ = true;
        ++gOpenMixers;
        return true;
    }
    reason = std::string("mixer: ") + Mix_GetError();
    if (mixInitFlags_) Mix_Quit();
    mixInitFlags_ = 0;
    return false;
}

SdlAudio::~SdlAudio() {
    if (mixerOpen_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        --gOpenMixers;
    }
    shared_->open = false;
    if (mixInitFlags_) Mix_Quit();
    if (ownsAudioSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Rounds to the nearest step and caps at full volume: 0.5 gives 64, 2.0 gives 128, and 0.003 gives
// 0.
int SdlAudio::ToMixerVolume(float volume) {
    if (!(volume > 0)) return 0;  // also catches NaN
    return static_cast<int>(std::lround(std::min(volume, 1.0f) * MIX_MAX_VOLUME));
}

// With a device the clip is decoded in full here; without one only its length is read, and the
// clip carries a null chunk. Null is returned for empty or unreadable data.
host::ClipPtr SdlAudio::LoadClip(const std::string& name, const host::Bytes& data) {
    if (data.empty()) {
        host::Log::Error(kTag, "clip " + name + " has no data");
        return nullptr;
    }
    if (!shared_->device) {
        auto length = SdlClip::HeaderLength(data);
        if (!length) {
            host::Log::Error(kTag, "clip " + name + " is neither a WAV nor an Ogg Vorbis file");
            return nullptr;
        }
        return std::make_shared<SdlClip>(name, *length, nullptr);
    }
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    // The 1 makes SDL_mixer close the reader, on failure too, so it must not be freed here.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        host::Log::Error(kTag, "clip " + name + " cannot be decoded: " + Mix_GetError());
        return nullptr;
    }
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    float length = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0) {
        double frameBytes = (SDL_AUDIO_BITSIZE(format) / 8.0) * channels;
        // The chunk is already in the mixer's output format, which is why the mixer's spec applies
        // and not the file's. For 16-bit stereo a frame is 4 bytes, so 176400 bytes at 44100 Hz
        // last 1 second.
        length = static_cast<float>(chunk->alen / frameBytes / frequency);
    }
    return std::make_shared<SdlClip>(name, length, chunk);
}

std::unique_ptr<host::AudioSource> SdlAudio::CreateSource() {
    return std::make_unique<SdlAudioSource>(shared_);
}

void SdlAudio::SetListenerEnabled(bool enabled) {
    shared_->listenerEnabled = enabled;
    shared_->ApplyListener();
}

int SdlAudio::SoundingChannels() const {
    if (!shared_->device) return 0;
    return Mix_Playing(-1);
}

int SdlAudio::ChannelVolume(int channel) const {
    if (!shared_->device || channel < 0 || channel >= static_cast<int>(shared_->owner.size()))
        return 0;
    // A volume of -1 asks without changing anything. The answer is the level in force, so it is 0
    // while the listener is off.
    return Mix_Volume(channel, -1);
}

}  // namespace desktop
