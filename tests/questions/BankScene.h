/*
 * Builds a scene with a real package loader and one or more question banks, and wraps the
 * resources so that tests can see when question packages are opened and closed. A request goes
 * from the loader through RecordingResources to the files on disk; the package that comes back is
 * wrapped too, and reports its own closing when it is destroyed. Both write to one list, which
 * therefore shows the order of opens and closes. LogCapture does the same for log lines. The
 * constructor runs no frames, so a test decides when loading proceeds.
 */
#pragma once
// A game scene holding the question bank as the game wires it: Localisation, the package
// loader and the bank, on the testing host, with real zip packages and dictionaries from
// tests/fixtures/questions. Every package open and close is recorded in order.

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/log.h"
#include "host/resources.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "platform/desktop/DesktopResources.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/ScriptedRandom.h"
#include "platform/testing/TestHost.h"
#include "questions/LoadAssetBundles.h"
#include "questions/QuestionsHolder.h"

namespace bank_test {

inline const std::string kFixtures = std::string(VELQUOR_TEST_FIXTURES) + "/questions";

class RecordedPackage : public host::Package {
 public:
    // Takes over the inner package but merely borrows the list, which must outlive it.
    RecordedPackage(std::unique_ptr<host::Package> inner, std::vector<std::string>* events)
        : inner_(std::move(inner)), events_(events) {}
    // A package is closed by being destroyed. The body runs before the members are released, so
    // the inner path can still be asked for.
    ~RecordedPackage() override { events_->push_back("close " + inner_->Path()); }
    std::string Path() const override { return inner_->Path(); }
    std::optional<host::Bytes> ReadBytes(std::string_view e) const override {
        return inner_->ReadBytes(e);
    }
    std::optional<std::string> ReadText(std::string_view e) const override {
        return inner_->ReadText(e);
    }
    std::vector<std::string> EntryNames() const override { return inner_->EntryNames(); }
    bool Has(std::string_view e) const override { return inner_->Has(e); }

 private:
    std::unique_ptr<host::Package> inner_;
    std::vector<std::string>* events_;
};

class RecordingResources : public host::Resources {
 public:
    explicit RecordingResources(const host::Resources& inner) : inner_(inner) {}
    std::optional<std::string> LoadText(std::string_view p) const override {
        return inner_.LoadText(p);
    }
    std::optional<host::Bytes> LoadBytes(std::string_view p) const override {
        return inner_.LoadBytes(p);
    }
    std::optional<host::Bytes> LoadPicture(std::string_view p) const override {
        return inner_.LoadPicture(p);
    }
    std::string BundlesFolder() const override { return inner_.BundlesFolder(); }
    std::string InstallDataFolder() const override { return inner_.InstallDataFolder(); }
    std::unique_ptr<host::Package> OpenPackage(std::string_view name) const override {
        // Only question packages are followed; the loader also opens the sound package.
        if (name == "/sounds") return inner_.OpenPackage(name);
        // Noted before the attempt, so a package that cannot be opened leaves an "open" with no
        // matching "close".
        events.push_back("open " + std::string(name));
        auto package = inner_.OpenPackage(name);
        if (!package) return nullptr;
        return std::make_unique<RecordedPackage>(std::move(package), &events);
    }

    // Mutable because OpenPackage is const in the interface and still has to record.
    mutable std::vector<std::string> events;

 private:
    const host::Resources& inner_;
};

// Log lines written while it lives, with their levels.
class LogCapture {
 public:
    LogCapture() {
        // The sink holds a pointer to this object, which is why the object removes it in its
        // destructor and cannot be copied. The lock lets lines arrive from other threads while a
        // test is counting.
        id_ = host::Log::AddSink([this](host::LogLevel level, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(level, line);
        });
    }
    ~LogCapture() { host::Log::RemoveSink(id_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines at `level` holding every fragment.
    int Count(host::LogLevel level, std::initializer_list<std::string_view> fragments) const {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& [l, line] : lines_) {
            if (l != level) continue;
            // All fragments must be in the same line, in any order. With an empty list this stays
            // true, and each line of the level counts.
            bool all = true;
            for (std::string_view f : fragments) all = all && line.find(f) != std::string::npos;
            n += all ? 1 : 0;
        }
        return n;
    }
    bool Has(host::LogLevel level, std::initializer_list<std::string_view> fragments) const {
        return Count(level, fragments) > 0;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

 private:
    int id_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::pair<host::LogLevel, std::string>> lines_;
};

struct BankScene {
    explicit BankScene(std::string language = "EN", int holders = 1) {
        // The host must have the recording resources and the language before the scene is made, as
        // the components are created inside that call.
        t.Get().resources = &resources;
        t.prefs->SetString("language", language);
        t.NewScene("Game", [this, holders](host::Scene& s) {
            s.Add<Localisation>("Localisation");
            loader = &s.Add<LoadAssetBundles>("LoadAssetBundles");
            // More than one holder lets a test see how several banks behave together; `all` keeps
            // them in the order they were added.
            for (int i = 0; i < holders; ++i) {
                auto& holder = s.Add<QuestionsHolder>("QuestionsHolder" + std::to_string(i));
                holder.assetBunlesLoader = loader;
                all.push_back(&holder);
            }
        });
    }

    // Goes through the static instance, not through `all`, so it gives whichever holder is
    // registered now. There must be one.
    QuestionsHolder& holder() { return *QuestionsHolder::_instance; }
    std::vector<int32_t> Ids() const {
        std::vector<int32_t> ids;
        for (const auto& q : QuestionsHolder::_instance->questions.questions) ids.push_back(q->id);
        return ids;
    }

    // The order of these members matters. `resources` refers to `disk`, and `t` comes after both,
    // so it is destroyed first: packages closed at that point can still write to the event list.
    desktop::DesktopResources disk{{kFixtures + "/data"}, kFixtures + "/install"};
    RecordingResources resources{disk};
    testing::TestHost t;
    LoadAssetBundles* loader = nullptr;
    std::vector<QuestionsHolder*> all;
};

}  // namespace bank_test
