#include "platform/desktop/JsonStateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/log.h"

namespace desktop {

namespace {

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A rename is only durable once the folder holding both names reaches the disk.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

JsonStateFile::JsonStateFile(std::string path, std::string tag)
    : path_(std::move(path)), tag_(std::move(tag)) {}

JsonStateFile::LoadStatus JsonStateFile::Load(nlohmann::json& out) {
    out = nlohmann::json::object();
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return LoadStatus::Missing;

    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        writable_ = false;
        host::Log::Error(tag_, "cannot read " + path_ + "; it is left as it is and not replaced");
        return LoadStatus::Unusable;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return MoveAside(parsed.is_discarded() ? "is not valid JSON" : "is not a JSON object")
                   ? LoadStatus::MovedAside
                   : LoadStatus::Unusable;
    }
    out = std::move(parsed);
    writable_ = true;
    return LoadStatus::Loaded;
}

bool JsonStateFile::MoveAside(const std::string& reason) {
    std::string base = path_ + ".corrupt-" + UtcStamp();
    std::string target = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(target, ec); ++n)
        target = base + "-" + std::to_string(n);
    std::filesystem::rename(path_, target, ec);
    if (ec) {
        writable_ = false;
        host::Log::Error(tag_, path_ + " " + reason + " and cannot be moved to " + target + ": " +
                                   ec.message() + "; it is left as it is and not replaced");
        return false;
    }
    movedAsideTo_ = target;
    writable_ = true;
    host::Log::Error(
        tag_, path_ + " " + reason + "; moved aside to " + target + " and started again empty");
    return true;
}

bool JsonStateFile::Save(const nlohmann::json& document) {
    if (!writable_) {
        host::Log::Error(tag_, "not replacing " + path_ + ", which could not be read");
        return false;
    }
    std::filesystem::path target(path_);
    std::filesystem::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            host::Log::Error(tag_,
                             "cannot create the folder " + folder.string() + ": " + ec.message());
            return false;
        }
    }

    std::string temp = path_ + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        host::Log::Error(tag_, "cannot write " + temp + ": " + std::strerror(errno));
        return false;
    }
    // Texts that are not valid UTF-8 are written with replacement characters rather than lost.
    std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int savedErrno = errno;
    ::close(fd);
    if (!ok) {
        host::Log::Error(tag_, "cannot write " + temp + ": " + std::strerror(savedErrno));
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        host::Log::Error(tag_, "cannot replace " + path_ + ": " + ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    SyncFolder(folder);
    return true;
}

}  // namespace desktop
