/*
 * Wraps another resource source and answers the text path "lang" itself with the given edition
 * code; every other request passes unchanged to the wrapped source.
 */
#pragma once
// Resources with the build's "lang" resource replaced, for --edition: the game then starts
// exactly as a build of that edition would.

#include <string>

#include "host/resources.h"

class EditionResources : public host::Resources {
 public:
    // Keeps only a reference to the wrapped source, which must therefore outlive this object.
    EditionResources(const host::Resources& inner, std::string edition)
        : inner_(inner), edition_(std::move(edition)) {}

    std::optional<std::string> LoadText(std::string_view path) const override {
        // Exact match only: for edition "DE" the text is "DE" plus a line break.
        if (path == "lang") return edition_ + "\n";
        return inner_.LoadText(path);
    }
    std::optional<host::Bytes> LoadBytes(std::string_view path) const override {
        return inner_.LoadBytes(path);
    }
    std::optional<host::Bytes> LoadPicture(std::string_view path) const override {
        return inner_.LoadPicture(path);
    }
    std::string BundlesFolder() const override { return inner_.BundlesFolder(); }
    std::unique_ptr<host::Package> OpenPackage(std::string_view name) const override {
        return inner_.OpenPackage(name);
    }
    std::string InstallDataFolder() const override { return inner_.InstallDataFolder(); }

 private:
    const host::Resources& inner_;
    std::string edition_;
};
