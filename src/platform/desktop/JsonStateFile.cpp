/*
 * Loads and saves one JSON object and guards a file it could not read from being overwritten.
 * Load() decides whether the path may be written and keeps the answer in writable_, which Save()
 * checks before anything else. Damaged content goes through MoveAside(), which frees the path for
 * a new document. Owners should therefore call Load() before their first Save(), since writable_
 * starts out true.
 */
#include "platform/desktop/JsonStateFile.h"

#include <filesystem>
#include <system_error>

#include "host/log.h"
#include "platform/desktop/AtomicFile.h"
#include "platform/desktop/WholeFile.h"

namespace desktop {

JsonStateFile::JsonStateFile(std::string path, std::string tag)
    : path_(std::move(path)), tag_(std::move(tag)) {}

JsonStateFile::LoadStatus JsonStateFile::Load(nlohmann::json& out) {
    // Set first, so that every early return leaves the caller an empty object rather than old
    // content.
    out = nlohmann::json::object();
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return LoadStatus::Missing;

    host::Bytes text;
    switch (WholeFile::Read(path_, text, tag_)) {
        case WholeFile::Status::Read:
            break;
        case WholeFile::Status::Missing:
        case WholeFile::Status::Unreadable:
        case WholeFile::Status::TooLarge:
            // Too large is most likely a fault of ours, so what it holds is kept for a look.
            writable_ = false;
            host::Log::Error(tag_, path_ + " is left as it is and not replaced");
            return LoadStatus::Unusable;
    }
    // The last argument turns exceptions off; a syntax error gives a discarded value instead.
    // Valid JSON such as [1, 2] is turned away as well, because owners expect an object.
    nlohmann::json parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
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
    AtomicFile::Failure failure;
    std::string target = AtomicFile::MoveAside(path_, "corrupt", {}, &failure);
    // An empty target means that the move failed and the damaged file is still in place, so saving
    // is blocked to preserve it.
    if (target.empty()) {
        writable_ = false;
        host::Log::Error(tag_, path_ + " " + reason + " and cannot be moved to " + failure.target +
                                   ": " + failure.reason +
                                   "; it is left as it is and not replaced");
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
    // Texts that are not valid UTF-8 are written with replacement characters rather than lost.
    std::string text =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Mode 0600 lets the file's owner alone read and write it, which matters for state such as
    // device tokens.
    AtomicFile::Failure failure;
    if (AtomicFile::Write(path_, text, 0600, &failure)) return true;
    switch (failure.step) {
        case AtomicFile::Failure::Step::Folder:
            host::Log::Error(tag_,
                             "cannot create the folder " + failure.file + ": " + failure.reason);
            break;
        case AtomicFile::Failure::Step::Replace:
            host::Log::Error(tag_, "cannot replace " + path_ + ": " + failure.reason);
            break;
        default:
            host::Log::Error(tag_, "cannot write " + failure.file + ": " + failure.reason);
            break;
    }
    return false;
}

}  // namespace desktop
