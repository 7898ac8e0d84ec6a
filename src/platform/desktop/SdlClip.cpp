/*
 * Works out a clip's playing time from raw file bytes without decoding the audio, and releases the
 * mixer chunk a clip owns. HeaderLength tries the WAV reader, then the Ogg Vorbis one; each checks
 * its own signature and yields nullopt when it can't tell. The readers only look at the bytes,
 * through little-endian helpers that do no bounds checks, so callers test the range first.
 */
#include "platform/desktop/SdlClip.h"

#include <SDL_mixer.h>

#include <cstring>

namespace desktop {

namespace {

// Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

std::optional<float> WavLength(const host::Bytes& d) {
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 ||
        std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    uint32_t byteRate = 0;
    size_t at = 12;
    while (at + 8 <= d.size()) {
        const uint8_t* chunk = d.data() + at;
        uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= d.size()) {
            byteRate = Le32(chunk + 8 + 8);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The rate must already be known, so a data chunk that comes before the format chunk
            // gives no length.
            if (byteRate == 0) return std::nullopt;
            // A writer that streamed the file may leave the size open; the file's end counts.
            uint64_t available = d.size() - (at + 8);
            // A stated size larger than the file is cut to what is there. With 176400 bytes at
            // 88200 bytes per second the result is 2 seconds.
            uint64_t bytes = size == 0xFFFFFFFFu ? available : std::min<uint64_t>(size, available);
            return static_cast<float>(static_cast<double>(bytes) / byteRate);
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// The identification header gives the sample rate and the last page's granule position
// the number of samples per channel.
std::optional<float> OggVorbisLength(const host::Bytes& d) {
    constexpr size_t kPageHeader = 27;
    if (d.size() < kPageHeader || std::memcmp(d.data(), "OggS", 4) != 0) return std::nullopt;
    size_t segments = d[26];
    size_t packet = kPageHeader + segments;
    if (packet + 16 > d.size() || d[packet] != 1 ||
        std::memcmp(d.data() + packet + 1, "vorbis", 6) != 0)
        return std::nullopt;
    uint32_t rate = Le32(d.data() + packet + 12);
    if (rate == 0) return std::nullopt;
    uint64_t granule = 0;
    bool found = false;
    // Scans backwards from the last offset where a whole 27-byte page header still fits, so the
    // fixed-offset reads below stay inside the data.
    for (size_t at = d.size() - kPageHeader + 1; at-- > 0;) {
        if (d[at] == 'O' && std::memcmp(d.data() + at, "OggS", 4) == 0 && d[at + 4] == 0) {
            granule = Le64(d.data() + at + 6);
            // A granule position of all ones means no packet ends on that page, so the search goes
            // on to an earlier one.
            found = granule != UINT64_MAX;
            if (found) break;
        }
    }
    if (!found) return std::nullopt;
    return static_cast<float>(static_cast<double>(granule) / rate);
}

}  // namespace

SdlClip::SdlClip(std::string name, float lengthSeconds, Mix_Chunk* chunk)
    : name_(std::move(name)), lengthSeconds_(lengthSeconds), chunk_(chunk) {}

SdlClip::~SdlClip() {
    // Halts any channel still playing the chunk before it is released.
    if (chunk_) Mix_FreeChunk(chunk_);
}

std::optional<float> SdlClip::HeaderLength(const host::Bytes& data) {
    if (auto wav = WavLength(data)) return wav;
    return OggVorbisLength(data);
}

}  // namespace desktop
