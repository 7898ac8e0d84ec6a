#pragma once
// Checks the content a build ships: every dictionary in the Localisation folder for keys
// it does not supply, and every edition's question package for a first question with a
// text. Reports every finding in the log and goes on; the caller decides what a finding
// costs.

#include <string>
#include <string_view>
#include <vector>

#include "tools/ToolFiles.h"

namespace host {
class Resources;
}

class JsonChecker {
 public:
    JsonChecker(const ToolFiles& files, const host::Resources& resources)
        : files_(files), resources_(resources) {}

    // The editions whose packages are opened, in this order.
    std::vector<std::string> editions = {"BR", "CO", "DE", "EN", "ES", "FR", "GB",  "GR",  "HU",
                                         "IT", "NL", "PL", "PR", "RO", "RU", "TRI", "VIE", "CZ"};

    // Runs both checks; returns the findings, each as it was logged.
    std::vector<std::string> Check();
    void CheckLocalisation();
    void CheckQuestions();

    // The keys a dictionary text does not supply (missing, or not a text / not a list);
    // nothing but `error` when the text is not a JSON object.
    static std::vector<std::string> MissingKeys(std::string_view dictionaryText,
                                                std::string& error);

    const std::vector<std::string>& Findings() const { return findings_; }

 private:
    void Report(std::string message);

    const ToolFiles& files_;
    const host::Resources& resources_;
    std::vector<std::string> findings_;
};
