/*
 * Walks a question database twice and renders the totals as a text table, as JSON or as one
 * Markdown row. The first walk in Of gathers the words written in lower case, which KindOf needs
 * to tell a common word from a name; the second counts lengths, slots, kinds and percentages.
 * Table, Json and SummaryRow only read the filled report, so they can be called in any order after
 * Of. Kind counts are stored by position in kKinds, which counting and printing share.
 */
#include "tools/ContentReport.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tools/ContentText.h"

namespace {

// The position here is the index into the kinds arrays and the column order in Table. The headings
// in Table and SummaryHeader spell out the same order by hand, so a change here has to be made
// there too.
constexpr std::array<ContentText::AnswerKind, 4> kKinds = {
    ContentText::AnswerKind::Number, ContentText::AnswerKind::Year, ContentText::AnswerKind::Name,
    ContentText::AnswerKind::Other};

// A kind absent from kKinds would give 4, one past the end of the count arrays, so a new
// AnswerKind needs an entry here and wider arrays.
size_t KindIndex(ContentText::AnswerKind kind) {
    return static_cast<size_t>(std::find(kKinds.begin(), kKinds.end(), kind) - kKinds.begin());
}

// Rounds to the nearest whole percent, so the shares of a row need not add up to 100: three shares
// of 1 in 3 print 33% each. A whole of 0 gives "0%" instead of a division by zero.
std::string Percent(int64_t part, int64_t whole) {
    return std::to_string(
               whole ? std::lround(100.0 * static_cast<double>(part) / static_cast<double>(whole))
                     : 0) +
           "%";
}

std::string Fixed(double v, int digits = 1) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

std::string SpreadText(const ContentReport::Spread& s) {
    // With no values added, min and max are just their initial zeros, so a dash is printed rather
    // than a false "0..0".
    if (s.count == 0) return "-";
    return std::to_string(s.min) + ".." + std::to_string(s.max) + ", mean " + Fixed(s.Mean());
}

nlohmann::ordered_json SpreadJson(const ContentReport::Spread& s) {
    nlohmann::ordered_json j;
    j["count"] = s.count;
    j["min"] = s.min;
    j["max"] = s.max;
    // Keeps one decimal: a mean of 12.34 becomes 123.4, rounds to 123 and is stored as 12.3. An
    // empty spread is written as zeros, which only its count tells from real ones.
    j["mean"] = std::round(s.Mean() * 10) / 10;
    return j;
}

// The checks for length and digits come before stoi, which then sees one to three digits and can
// neither throw nor overflow. "007" reads as 7. "101" is stored in `out` but returns false, so
// `out` counts only when the result is true.
bool ReadPercentage(const std::string& p, int32_t& out) {
    if (p.empty() || p.size() > 3 ||
        !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::stoi(p);
    return out <= 100;
}

}  // namespace

void ContentReport::Spread::Add(int32_t v) {
    // The first value replaces the initial 0; otherwise the minimum of 40 and 60 would stay 0.
    // Both tests need the old count, so it is raised last.
    min = count ? std::min(min, v) : v;
    max = count ? std::max(max, v) : v;
    sum += v;
    ++count;
}

ContentReport ContentReport::Of(std::string_view edition, const QuestJson& database) {
    ContentReport r;
    r.edition = std::string(edition);
    std::set<std::string> common;  // what the edition writes in lower case
    // This walk must finish before any answer is judged: a lower-case word in the last record can
    // turn a one-word answer in the first from Name to Other.
    for (const auto& record : database.questions) {
        for (const std::string* text :
             {&record->q, &record->a1, &record->a2, &record->a3, &record->a4})
            for (std::string& w : ContentText::LowerCaseWords(*text)) common.insert(std::move(w));
    }
    for (const auto& record : database.questions) {
        const Quest& q = *record;
        ++r.questions;
        // A difficulty such as 0 or 16 goes to slot 0, which also keeps the index inside the
        // array.
        Level& level = r.levels[q.d >= 1 && q.d <= 15 ? static_cast<size_t>(q.d) : 0];
        ++level.questions;
        r.questionLength.Add(static_cast<int32_t>(ContentText::Characters(q.q)));
        const std::array<const std::string*, 4> answers{&q.a1, &q.a2, &q.a3, &q.a4};
        for (const std::string* a : answers)
            r.answerLength.Add(static_cast<int32_t>(ContentText::Characters(*a)));
        // c counts from 1, and this check guards both array lookups below. A record that fails it
        // still adds to the question count and the lengths but to no kind or slot, which is why
        // shares are taken of questions less brokenSlots.
        if (q.c >= 1 && q.c <= 4) {
            ++r.slots[static_cast<size_t>(q.c - 1)];
            const std::string& right = *answers[static_cast<size_t>(q.c - 1)];
            const size_t kind = KindIndex(ContentText::KindOf(right, common));
            ++r.kinds[kind];
            ++level.kinds[kind];
            if (q.d >= 11 && q.d <= 15) {
                ++r.topLevelAnswers;
                if (ContentText::IsBareNumber(right)) ++r.topLevelNumbers;
            }
        } else {
            ++r.brokenSlots;
        }
        int32_t p = 0;
        if (ReadPercentage(q.p, p))
            level.percentage.Add(p);
        else
            ++r.unreadPercentages;
    }
    return r;
}

std::string ContentReport::Table() const {
    std::ostringstream s;
    s << edition << ": " << questions << " questions\n\n";
    s << std::left << std::setw(7) << "level" << std::right << std::setw(9) << "questions"
      << std::setw(8) << "number" << std::setw(6) << "year" << std::setw(6) << "name"
      << std::setw(7) << "other" << std::setw(8) << "p min" << std::setw(8) << "p mean"
      << std::setw(7) << "p max"
      << "\n";
    // The widths repeat those of the heading above, and setw holds for one output only, so it is
    // set again before each cell.
    auto row = [&](const std::string& name, const Level& l) {
        s << std::left << std::setw(7) << name << std::right << std::setw(9) << l.questions;
        const std::array<int, 4> widths{8, 6, 6, 7};
        for (size_t k = 0; k < 4; ++k) s << std::setw(widths[k]) << l.kinds[k];
        if (l.percentage.count) {
            s << std::setw(8) << l.percentage.min << std::setw(8) << Fixed(l.percentage.Mean())
              << std::setw(7) << l.percentage.max;
        } else {
            s << std::setw(8) << "-" << std::setw(8) << "-" << std::setw(7) << "-";
        }
        s << "\n";
    };
    for (size_t d = 1; d <= 15; ++d) row(std::to_string(d), levels[d]);
    // The row for records outside 1..15 appears only when there are some; the total below includes
    // them either way.
    if (levels[0].questions) row("other", levels[0]);
    Level all;
    for (const Level& l : levels) {
        all.questions += l.questions;
        for (size_t k = 0; k < 4; ++k) all.kinds[k] += l.kinds[k];
        if (l.percentage.count) {
            // Levels without percentages are skipped, as their zeros would pull the minimum down.
            // Adding sums and counts weights the mean by records: one value of 90 and three of 10
            // give 120 / 4 = 30, not 50.
            all.percentage.min = all.percentage.count
                                     ? std::min(all.percentage.min, l.percentage.min)
                                     : l.percentage.min;
            all.percentage.max = all.percentage.count
                                     ? std::max(all.percentage.max, l.percentage.max)
                                     : l.percentage.max;
            all.percentage.count += l.percentage.count;
            all.percentage.sum += l.percentage.sum;
        }
    }
    row("all", all);
    s << "\nright answers: ";
    for (size_t k = 0; k < 4; ++k)
        s << (k ? ", " : "") << ContentText::KindName(kKinds[k]) << " " << kinds[k] << " ("
          << Percent(kinds[k], questions - brokenSlots) << ")";
    s << "\nright answer's slot: ";
    for (size_t k = 0; k < 4; ++k)
        s << (k ? ", " : "") << k + 1 << ": " << slots[k] << " ("
          << Percent(slots[k], questions - brokenSlots) << ")";
    if (brokenSlots) s << ", outside 1..4: " << brokenSlots;
    s << "\nquestion length: " << SpreadText(questionLength) << " characters";
    s << "\nanswer length: " << SpreadText(answerLength) << " characters";
    s << "\nbare numbers at levels 11..15: " << topLevelNumbers << " of " << topLevelAnswers
      << " right answers (" << Percent(topLevelNumbers, topLevelAnswers) << ")";
    if (unreadPercentages)
        s << "\npercentages that are no whole number 0..100: " << unreadPercentages;
    s << "\n";
    return s.str();
}

std::string ContentReport::Json() const {
    nlohmann::ordered_json j;
    j["edition"] = edition;
    j["questions"] = questions;
    auto kindsJson = [](const std::array<int32_t, 4>& counts) {
        nlohmann::ordered_json k;
        for (size_t i = 0; i < 4; ++i) k[ContentText::KindName(kKinds[i])] = counts[i];
        return k;
    };
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (size_t d = 1; d <= 15; ++d) {
        nlohmann::ordered_json l;
        l["level"] = d;
        l["questions"] = levels[d].questions;
        l["answers"] = kindsJson(levels[d].kinds);
        l["percentage"] = SpreadJson(levels[d].percentage);
        list.push_back(l);
    }
    j["levels"] = list;
    j["outsideLevels"] = levels[0].questions;
    j["answers"] = kindsJson(kinds);
    j["slots"] = slots;
    j["slotOutside"] = brokenSlots;
    j["questionLength"] = SpreadJson(questionLength);
    j["answerLength"] = SpreadJson(answerLength);
    j["topLevelNumbers"] = {{"numbers", topLevelNumbers}, {"answers", topLevelAnswers}};
    j["unreadPercentages"] = unreadPercentages;
    return j.dump(2);
}

// The dashes make this a Markdown table. Its eight columns must keep the order in which SummaryRow
// joins its cells.
std::string ContentReport::SummaryHeader() {
    return "| edition | questions | per level | number / year / name / other | slots 1 / 2 / 3 / 4 "
           "| question, answer length (mean) | percentages at level 1, 15 (mean) | bare numbers "
           "at 11..15 |\n"
           "|---|---|---|---|---|---|---|---|\n";
}

std::string ContentReport::SummaryRow() const {
    int32_t fewest = 0, most = 0;
    for (size_t d = 1; d <= 15; ++d) {
        // Level 1 sets the starting value, since a minimum begun at 0 would stay there. When all
        // levels hold the same number, the row shows it once, as "40" rather than "40..40".
        fewest = d == 1 ? levels[d].questions : std::min(fewest, levels[d].questions);
        most = std::max(most, levels[d].questions);
    }
    const int32_t right = questions - brokenSlots;
    std::string kindText, slotText;
    for (size_t k = 0; k < 4; ++k) {
        kindText += (k ? " / " : "") + Percent(kinds[k], right);
        slotText += (k ? " / " : "") + Percent(slots[k], right);
    }
    auto mean = [](const Spread& s) { return s.count ? Fixed(s.Mean(), 0) : std::string("-"); };
    return "| " + edition + " | " + std::to_string(questions) + " | " + std::to_string(fewest) +
           (most != fewest ? ".." + std::to_string(most) : std::string()) + " | " + kindText +
           " | " + slotText + " | " + Fixed(questionLength.Mean(), 0) + ", " +
           Fixed(answerLength.Mean(), 0) + " | " + mean(levels[1].percentage) + ", " +
           mean(levels[15].percentage) + " | " + std::to_string(topLevelNumbers) + " of " +
           std::to_string(topLevelAnswers) + " (" + Percent(topLevelNumbers, topLevelAnswers) +
           ") |\n";
}
