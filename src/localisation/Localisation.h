#pragma once
// The edition's language: reads the edition code at start, loads that edition's text
// dictionary, tells every interested component that the language is set, and answers
// requests for localised texts. The screen side (labels and pictures that follow the
// language) lives in its own components.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/screen.h"

class MenuUI;

class Localisation : public host::Component {
 public:
    // The language-changed notice: callbacks run in the order they subscribed. A callback
    // may subscribe or unsubscribe anyone, itself included, while the notice runs; a
    // callback that leaves before its turn is not called, one that joins waits for the
    // next notice.
    class Notice {
     public:
        void Subscribe(const void* owner, std::function<void()> callback);
        // Removes every subscription of `owner`.
        void Unsubscribe(const void* owner);
        void Send();
        size_t Count() const { return slots_.size(); }

     private:
        struct Slot {
            const void* owner = nullptr;
            std::function<void()> callback;
            bool live = true;
        };
        std::vector<std::shared_ptr<Slot>> slots_;
    };

    // What an edition code selects besides its dictionary and question package.
    struct Edition {
        std::string_view code;
        std::string_view moneyCulture;
        int multiplayerVariationNo;
        bool latoLabels;  // labels that change font use Lato bold (Montserrat has no Greek)
        std::string_view moneyMaterial;
    };
    static const std::array<Edition, 18>& Editions();
    // nullptr for a code outside the table.
    static const Edition* FindEdition(std::string_view code);

    // Every key a dictionary may hold, in declared order.
    static const std::array<std::string_view, 214>& Keys();
    static bool IsKey(std::string_view key);

    // A loaded dictionary: one text per key, and the two keys that hold lists.
    struct Dictionary {
        std::map<std::string, std::string, std::less<>> texts;
        std::vector<std::string> answerThink;
        std::vector<std::string> quotes;
    };

    static Localisation* _instance;
    static Notice LangChange;

    Dictionary locale;
    std::string curLang;
    MenuUI* uiScript = nullptr;
    host::Font montserratSemiBold = host::Font::MontserratSemiBold;
    host::Font montserratMedium = host::Font::MontserratMedium;
    host::Font lato = host::Font::LatoBold;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Reads the stored edition code and loads it.
    void CheckLocale();
    // Sets the code, loads its dictionary and stores the code under "language".
    void SetAndLoadLang(std::string_view lang);
    // Loads the dictionary of `lang` and, when it loaded, sends the notice. A dictionary
    // that is missing or not a JSON object leaves an empty one, no notice, and the reason
    // in DictionaryError().
    void LoadLang(std::string_view lang);

    // The dictionary's text for `key`, empty when it has none (logged once per key).
    std::string GetLocalisedValue(std::string_view key) const;
    // A friend's phrase for the call-a-friend lifeline, drawn uniformly; empty if none.
    std::string GetCallText() const;
    // A result-screen quote, drawn uniformly; empty if none.
    std::string GetQuote() const;
    // The plural form for a count of wins, by its last digit (and, in Russian, the
    // teens that take the "many" form).
    std::string GetWinLocalisation(int winNo) const;
    // The duel matchmaking variant of the edition, so duels stay within one edition;
    // 0 for EN and for an unknown or missing code.
    int GetMultiplayerVariationNo() const;
    // The font for labels that change font with the edition: Lato bold for Russian and
    // Greek, Montserrat SemiBold for every other edition.
    host::Font GetLabelFont() const;

    // Why the dictionary is not loaded (for a full-screen error); empty once it is.
    const std::string& DictionaryError() const { return dictionaryError_; }

 private:
    std::string DrawFrom(const std::vector<std::string>& list) const;

    std::string dictionaryError_;
    mutable std::set<std::string, std::less<>> reportedKeys_;
};
