/*
 * Checks one edition's question database against a set of rules and returns what it finds as a
 * list of findings. The rules start from built-in defaults, are overridden by "lint." settings,
 * and any bad setting is collected as a problem text instead of stopping the read. Lint first goes
 * question by question, filling tallies as it reports, then uses those tallies for the checks
 * across the edition: longest texts at the largest text size, near duplicates, repeated right
 * answers, bare numbers and counts per difficulty. The largest-text and top-level figures stay in
 * members that the next Lint call resets.
 */
#include "tools/ContentLinter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "host/settings.h"
#include "tools/AddPercents.h"
#include "tools/ContentText.h"
#include "tools/NearDuplicates.h"
#include "tools/Typography.h"

namespace {

// Puts a text in quotation marks for a message, shortened to at most 60 bytes plus "..." when it
// is longer.
std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 60;
    std::string out = "\"";
    if (text.size() <= kShown) {
        out += text;
    } else {
        size_t cut = kShown;
        // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back until it
        // stands before a first byte. With a two-byte letter at bytes 59 and 60, the cut goes from
        // 60 to 59 and the letter is dropped whole.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;  // whole characters
        out += text.substr(0, cut);
        out += "...";
    }
    return out + "\"";
}

// Stream formatting leaves out trailing zeros, so 40.0 reads "40" and 37.5 reads "37.5" in
// messages; std::to_string would print six decimals.
std::string Number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string Describe(const ContentLinter::Box& b, host::Font font) {
    return Number(b.width) + "x" + Number(b.height) + " at " + Number(b.fontSize) + " down to " +
           Number(b.minFontSize) + " in " + std::string(host::FontName(font));
}

// Returns true also when the setting is absent, with `out` untouched, so the caller's default
// stands. False means a value was given but refused; a problem is then added and `out` again keeps
// its old value.
bool ReadNumber(const host::Settings& s, const std::string& key, float& out,
                std::vector<std::string>& problems) {
    if (!s.Has(key)) return true;
    const std::string text = s.Get(key);
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // `*end` is not zero when text follows the number, so "12px" is refused. The empty text needs
    // its own test, because there `end` already points at the terminator and the parse would look
    // complete.
    if (text.empty() || !end || *end || !std::isfinite(v) || v <= 0) {
        problems.push_back("setting " + key + " = \"" + text + "\" is not a positive number");
        return false;
    }
    out = static_cast<float>(v);
    return true;
}

void ReadBox(const host::Settings& s, const std::string& prefix, ContentLinter::Box& box,
             std::vector<std::string>& problems) {
    ReadNumber(s, prefix + ".width", box.width, problems);
    ReadNumber(s, prefix + ".height", box.height, problems);
    ReadNumber(s, prefix + ".fontSize", box.fontSize, problems);
    ReadNumber(s, prefix + ".minFontSize", box.minFontSize, problems);
    // Compared after the four reads, so a single overridden size is also checked against the
    // default of the other.
    if (box.minFontSize > box.fontSize)
        problems.push_back("setting " + prefix + ".minFontSize is larger than " + prefix +
                           ".fontSize");
}

// Splits at commas, blanks, brackets and quotation marks, so `a, b` and `["a", "b"]` both give a
// and b. Empty items are dropped.
std::vector<std::string> SplitList(std::string_view text) {
    std::vector<std::string> out;
    std::string item;
    // The extra comma at the end flushes the last item, which would otherwise stay in `item`.
    for (char c : std::string(text) + ",") {
        if (c == ',' || c == ' ' || c == '[' || c == ']' || c == '"') {
            if (!item.empty()) out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return out;
}

// Counts UTF-8 characters by skipping continuation bytes, so a two-byte letter counts once and
// lengths compare fairly between alphabets.
size_t Characters(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// False for an empty text and for a sign or a blank. Together with a limit on the length it is
// what makes the std::stoi calls in this file unable to throw.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Overrides the defaults with whatever settings are present. A problem does not end the read, so
// one run reports the bad settings together.
ContentLinter::Rules ContentLinter::Rules::FromSettings(const host::Settings& s,
                                                        std::vector<std::string>& problems) {
    Rules r;
    ReadBox(s, "lint.questionBox", r.question, problems);
    ReadBox(s, "lint.answerBox", r.answer, problems);
    for (auto [key, font] : {std::pair<const char*, host::Font*>{"lint.font", &r.font},
                             std::pair<const char*, host::Font*>{"lint.latoFont", &r.latoFont}}) {
        if (s.Has(key) && !host::ParseFont(s.Get(key), *font))
            problems.push_back(std::string("setting ") + key + " = \"" + s.Get(key) +
                               "\" is not a font of the game");
    }
    float share = static_cast<float>(r.topLevelNumberShare);
    if (ReadNumber(s, "lint.topLevelNumberShare", share, problems)) {
        if (share > 1)
            problems.emplace_back("setting lint.topLevelNumberShare is a share of 0 to 1");
        r.topLevelNumberShare = share;
    }
    float near = static_cast<float>(r.nearDuplicate);
    if (ReadNumber(s, "lint.nearDuplicate", near, problems)) {
        if (near > 1) problems.emplace_back("setting lint.nearDuplicate is a similarity of 0 to 1");
        r.nearDuplicate = near;
    }
    if (s.Has("lint.sameRightAnswer")) {
        const std::string v = s.Get("lint.sameRightAnswer");
        // Six digits at most keep the value at 999999 or below, which std::stoi can hold.
        if (AllDigits(v) && v.size() <= 6)
            r.sameRightAnswer = std::stoi(v);
        else
            problems.push_back("setting lint.sameRightAnswer = \"" + v +
                               "\" is not a whole number");
    }
    // The setting replaces the default list and does not add to it.
    if (s.Has("lint.latoEditions")) r.latoEditions = SplitList(s.Get("lint.latoEditions"));
    const std::string prefix = "lint.minimumPerDifficulty.";
    for (const auto& [key, value] : s.All()) {
        // rfind with position 0 can match at the start of the key only, which makes it a prefix
        // test.
        if (key.rfind(prefix, 0) != 0) continue;
        const std::string which = key.substr(prefix.size());
        if (!AllDigits(value) || value.size() > 6) {
            problems.push_back("setting " + key + " = \"" + value + "\" is not a whole number");
            continue;
        }
        const int32_t n = std::stoi(value);
        // The rest of the key names the edition, except for "default", which sets the minimum for
        // editions without an entry of their own.
        if (which == "default")
            r.minimumPerDifficulty = n;
        else
            r.minimumFor[which] = n;
    }
    return r;
}

// An edition's own entry wins over the general minimum even when it is 0, which turns the count
// check off for that edition.
int32_t ContentLinter::Rules::MinimumFor(std::string_view edition) const {
    auto it = minimumFor.find(edition);
    return it == minimumFor.end() ? minimumPerDifficulty : it->second;
}

host::Font ContentLinter::Rules::FontFor(std::string_view edition) const {
    return std::find(latoEditions.begin(), latoEditions.end(), edition) != latoEditions.end()
               ? latoFont
               : font;
}

// Gives lines such as `xx id 12 [answers] answer 2 is empty`. Findings about the whole edition
// carry no id and leave that part out.
std::string ContentLinter::Finding::Text() const {
    return edition + (hasId ? " id " + std::to_string(id) : std::string()) + " [" + rule + "] " +
           (warning ? "warning: " : "") + message;
}

// Makes texts comparable: runs of white space become one blank, the ends are trimmed and letters
// are lowered byte by byte. "  What   is " becomes "what is".
std::string ContentLinter::Normalise(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // A blank is only remembered here and written before the next visible character, so
            // trailing space never reaches the result; leading space is not remembered at all
            // because `out` is still empty.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Tries the preferred size first and then the smallest. On false, `why` holds the reason from the
// last size tried; on true it is empty. An empty text fits, so callers report emptiness
// themselves.
bool ContentLinter::Fits(host::Font font, const Box& box, std::string_view text, std::string& why) {
    why.clear();
    if (text.empty()) return true;
    // Pixel sizes and wrap width rounded as the label painter rounds them.
    const int boxW = static_cast<int>(std::lround(box.width));
    const int boxH = static_cast<int>(std::lround(box.height));
    // Sizes are not allowed below 4 pixels. A smallest size of 0 or less means the text may not
    // shrink, and then both sizes are the same.
    const int px = std::max(4, static_cast<int>(std::lround(box.fontSize)));
    const int minPx =
        box.minFontSize > 0 ? std::max(4, static_cast<int>(std::lround(box.minFontSize))) : px;

    // Fits at `size`: inside the box, and no word wider than a line (the wrapper would break
    // it between letters, which fits the box but reads wrong).
    auto fitsAt = [&](int size, std::string& reason) {
        const host::TextSize t = screen_.MeasureText(font, float(size), text, float(boxW));
        // A text that is not empty but measures as nothing would pass the box test below, so it is
        // turned into a failure here.
        if (t.lines == 0 && t.width <= 0 && t.height <= 0) {
            reason = "could not be measured (is the font installed?)";
            return false;
        }
        if (t.width > float(boxW) || t.height > float(boxH)) {
            reason = "needs " + Number(std::ceil(t.width)) + "x" + Number(std::ceil(t.height)) +
                     " in " + std::to_string(t.lines) + " lines at size " + std::to_string(size);
            return false;
        }
        // Measures the words one by one. Two separators in a row give an empty word, which is
        // skipped, and at the last word `end` is the text's size, so the step past it ends the
        // loop.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find_first_of(" \n\t", start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view word = text.substr(start, end - start);
            if (!word.empty()) {
                const host::TextSize w = screen_.MeasureText(font, float(size), word, 0);
                if (w.width > float(boxW)) {
                    reason = "the word " + Quoted(word) + " is " + Number(std::ceil(w.width)) +
                             " wide at size " + std::to_string(size) + ", wider than a line";
                    return false;
                }
            }
            start = end + 1;
        }
        return true;
    };
    // Smaller type only ever takes less room, so the text fits at some size of the range
    // exactly when it fits at the smallest.
    if (fitsAt(px, why)) return true;
    // No smaller size is left to try, so the reason found at the preferred size stands.
    if (minPx >= px) return false;
    if (fitsAt(minPx, why)) {
        // The smallest size passed, but the reason may still hold text from the failed try at the
        // preferred size.
        why.clear();
        return true;
    }
    return false;
}

// Lets a label work out its own sizes at the largest text scale, so the check follows the label's
// scaling. Width and height stay as they are: the text has to fit the same box.
ContentLinter::Box ContentLinter::AtLargestTextSize(const Box& box) {
    host::Label probe("probe");
    probe.fontSize = box.fontSize;
    probe.minFontSize = box.minFontSize;
    const host::Label::FontSizes sizes = probe.SizesAt(host::kLargestTextScale);
    return Box{box.width, box.height, sizes.preferred, sizes.smallest};
}

// Finds the largest whole size in the box's range at which the text fits, by binary search. This
// relies on smaller type never needing more room. Unlike Fits it does not look at single words,
// and it returns the smallest size when nothing in the range fits.
int ContentLinter::DrawnSize(host::Font font, const Box& box, std::string_view text) {
    const int px = std::max(4, static_cast<int>(std::lround(box.fontSize)));
    const int minPx =
        box.minFontSize > 0 ? std::max(4, static_cast<int>(std::lround(box.minFontSize))) : px;
    const int boxW = static_cast<int>(std::lround(box.width));
    const int boxH = static_cast<int>(std::lround(box.height));
    auto fits = [&](int size) {
        const host::TextSize t = screen_.MeasureText(font, float(size), text, float(boxW));
        return t.width <= float(boxW) && t.height <= float(boxH);
    };
    if (text.empty() || fits(px)) return px;
    // `px` has just failed, so the search starts one below it. For 40 down to 20 the range is 20
    // to 39 and the first size tried is 30.
    int lo = minPx, hi = px - 1;
    while (lo < hi) {
        // Rounded up on purpose: with lo 20 and hi 21, rounding down would give 20 again, and a
        // fit there would leave the range unchanged for ever.
        const int mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Findings come out in the order of the questions, followed by those about the edition. The
// pointers to questions kept below refer into `database` and are used during this call only.
std::vector<ContentLinter::Finding> ContentLinter::Lint(std::string_view edition,
                                                        const QuestJson& database) {
    std::vector<Finding> out;
    const std::string code(edition);
    // A null question marks a finding about the whole edition, which then has no id.
    auto add = [&](const Quest* q, std::string rule, std::string message) {
        Finding f;
        f.edition = code;
        if (q) {
            f.hasId = true;
            f.id = q->id;
        }
        f.rule = std::move(rule);
        f.message = std::move(message);
        out.push_back(std::move(f));
    };
    auto warn = [&](const Quest* q, std::string rule, std::string message) {
        add(q, std::move(rule), std::move(message));
        // Works because `add` has just put its finding at the end of the list.
        out.back().warning = true;
    };

    const host::Font font = rules_.FontFor(edition);
    largest_ = LargestTexts{};
    const Quest* longestQuestion = nullptr;
    const Quest* longestAnswerOf = nullptr;
    std::string longestAnswer;
    // Sixteen slots let difficulties 1 to 15 serve as the index directly; slot 0 stays unused.
    std::array<int32_t, 16> perDifficulty{};
    std::map<int32_t, int> idCount;
    std::map<std::string, int32_t> firstWithText;
    std::string why;
    topLevel_ = TopLevelNumbers{};
    std::map<std::string, std::vector<const Quest*>> byRightAnswer;  // folded text -> questions
    std::vector<std::string> questionTexts;
    std::vector<const Quest*> questionOf;

    for (size_t index = 0; index < database.questions.size(); ++index) {
        const Quest& q = *database.questions[index];
        const std::string where = " (question " + std::to_string(index + 1) + " of the file)";

        // Equal to 2, not above 1, so an id used five times is reported once, at its second use.
        if (++idCount[q.id] == 2)
            add(&q, "duplicate-id", "the id is used by more than one question" + where);

        // The range test also protects the array index. A question with a difficulty outside it
        // counts towards no level's minimum.
        if (q.d >= 1 && q.d <= 15)
            ++perDifficulty[static_cast<size_t>(q.d)];
        else
            add(&q, "difficulty-range", "d is " + std::to_string(q.d) + ", not 1 to 15" + where);

        if (q.c < 1 || q.c > 4)
            add(&q, "right-answer", "c is " + std::to_string(q.c) + ", not 1 to 4" + where);

        // The order matters: std::stoi runs only once the text is known to be one to three digits.
        // The band test in the else branch relies on the same checks, so "abc" or "250" is
        // reported here and never compared with a band.
        if (!AllDigits(q.p) || q.p.size() > 3 || std::stoi(q.p) > 100)
            add(&q, "percentage", "p is " + Quoted(q.p) + ", not a whole number 0 to 100" + where);
        else if (int32_t low = 0, high = 0; AddPercents::PercentRange(q.d, low, high) &&
                                            (std::stoi(q.p) < low || std::stoi(q.p) > high))
            add(&q, "percent-band",
                "p is " + q.p + ", outside level " + std::to_string(q.d) + "'s band " +
                    std::to_string(low) + " to " + std::to_string(high) + where);

        // Strictly longer, so the first of several equally long questions is kept.
        if (!longestQuestion || Characters(q.q) > Characters(longestQuestion->q))
            longestQuestion = &q;
        const std::string normal = Normalise(q.q);
        if (normal.empty()) {
            add(&q, "empty-question", "the question text is empty" + where);
        } else {
            // emplace leaves an existing entry alone, so a second and a third copy are both
            // reported against the id of the first.
            auto [it, fresh] = firstWithText.emplace(normal, q.id);
            if (!fresh)
                add(&q, "duplicate-question",
                    "the question " + Quoted(q.q) + " is asked already by id " +
                        std::to_string(it->second) + where);
            if (!Fits(font, rules_.question, q.q, why))
                add(&q, "question-fit",
                    "the question " + Quoted(q.q) + " does not fit its box (" +
                        Describe(rules_.question, font) + "): " + why);
        }

        const std::array<const std::string*, 4> answers{&q.a1, &q.a2, &q.a3, &q.a4};
        // The two lists grow together, so an index into the texts also finds the question. Empty
        // questions stay out of the near-duplicate search.
        if (!normal.empty()) {
            questionTexts.push_back(q.q);
            questionOf.push_back(&q);
        }
        // Without this test a bad `c` would index outside `answers`; it has been reported above.
        // Such a question is left out of the right-answer tallies.
        if (q.c >= 1 && q.c <= 4) {
            const std::string& right = *answers[static_cast<size_t>(q.c - 1)];
            const std::string folded = ContentText::Fold(right);
            if (!folded.empty()) byRightAnswer[folded].push_back(&q);
            if (q.d >= 11 && q.d <= 15) {
                ++topLevel_.answers;
                if (ContentText::IsBareNumber(right)) ++topLevel_.numbers;
            }
        }
        const std::pair<const char*, const std::string*> texts[] = {{"the question", &q.q},
                                                                    {"answer 1", &q.a1},
                                                                    {"answer 2", &q.a2},
                                                                    {"answer 3", &q.a3},
                                                                    {"answer 4", &q.a4}};
        for (const auto& [label, text] : texts) {
            for (Typography::Problem& p : Typography::Check(edition, *text)) {
                if (p.warning)
                    warn(&q, p.rule, std::string(label) + ": " + p.message);
                else
                    add(&q, p.rule, std::string(label) + ": " + p.message + where);
            }
        }
        // An empty answer gets one finding and skips the repeat, length and fit checks.
        for (size_t i = 0; i < answers.size(); ++i) {
            const std::string& a = *answers[i];
            const std::string label = "answer " + std::to_string(i + 1);
            if (Normalise(a).empty()) {
                add(&q, "answers", label + " is empty" + where);
                continue;
            }
            // Compares with earlier answers only and stops at the first match, so a pair is named
            // once. If answers 1, 2 and 3 are the same, 2 and 3 are each reported as repeating 1.
            for (size_t j = 0; j < i; ++j) {
                if (Normalise(*answers[j]) == Normalise(a)) {
                    add(&q, "answers",
                        label + " repeats answer " + std::to_string(j + 1) + " " + Quoted(a) +
                            where);
                    break;
                }
            }
            if (Characters(a) > Characters(longestAnswer)) {
                longestAnswer = a;
                longestAnswerOf = &q;
            }
            if (!Fits(font, rules_.answer, a, why))
                add(&q, "answer-fit",
                    label + " " + Quoted(a) + " does not fit its button (" +
                        Describe(rules_.answer, font) + "): " + why);
        }
    }

    // The longest texts once more, as a player who chose the largest text size reads them.
    const Box question = AtLargestTextSize(rules_.question),
              answer = AtLargestTextSize(rules_.answer);
    // Null only for a database without questions.
    if (longestQuestion) {
        largest_.question = longestQuestion->q;
        largest_.questionNormal = DrawnSize(font, rules_.question, largest_.question);
        largest_.questionLargest = DrawnSize(font, question, largest_.question);
        // Reported once: a text that does not fit at the normal size is named already.
        std::string normalWhy;
        if (Fits(font, rules_.question, largest_.question, normalWhy) &&
            !Fits(font, question, largest_.question, why))
            add(longestQuestion, "largest-text-fit",
                "the longest question " + Quoted(largest_.question) +
                    " does not fit its box at the largest text size (" + Describe(question, font) +
                    "): " + why);
    }
    // Null when no question has an answer with visible text.
    if (longestAnswerOf) {
        largest_.answer = longestAnswer;
        largest_.answerNormal = DrawnSize(font, rules_.answer, longestAnswer);
        largest_.answerLargest = DrawnSize(font, answer, longestAnswer);
        std::string normalWhy;
        if (Fits(font, rules_.answer, longestAnswer, normalWhy) &&
            !Fits(font, answer, longestAnswer, why))
            add(longestAnswerOf, "largest-text-fit",
                "the longest answer " + Quoted(longestAnswer) +
                    " does not fit its button at the largest text size (" + Describe(answer, font) +
                    "): " + why);
    }

    // Across the edition: a question asked again in other words, an answer that keeps
    // coming back, a top of the ladder that turns into a quiz of numbers.
    for (const NearDuplicates::Pair& p :
         NearDuplicates::Find(questionTexts, rules_.nearDuplicate)) {
        // The pair holds positions in `questionTexts`, which `questionOf` turns back into
        // questions.
        const Quest& first = *questionOf[p.first];
        const Quest& second = *questionOf[p.second];
        if (Normalise(first.q) == Normalise(second.q)) continue;  // named as a duplicate already
        std::ostringstream similarity;
        // With std::fixed the precision means decimals, so 0.876 is shown as 0.88.
        similarity.precision(2);
        similarity << std::fixed << p.similarity;
        warn(&second, "near-duplicate",
             "the question " + Quoted(second.q) + " is nearly id " + std::to_string(first.id) +
                 "'s " + Quoted(first.q) + " (similarity " + similarity.str() + ")");
    }
    for (const auto& [folded, quests] : byRightAnswer) {
        // The limit itself is allowed: with a limit of 3, three questions may share a right answer
        // and the fourth brings the warning.
        if (static_cast<int32_t>(quests.size()) <= rules_.sameRightAnswer) continue;
        std::string ids;
        for (const Quest* q : quests) ids += (ids.empty() ? "" : ", ") + std::to_string(q->id);
        // The group is in file order, so the warning hangs on its earliest question and quotes the
        // answer as written there, not in folded form. Its `c` is a valid index, because only
        // questions with `c` from 1 to 4 were put in the map.
        const Quest& first = *quests.front();
        warn(&first, "same-right-answer",
             Quoted(*std::array<const std::string*, 4>{
                 &first.a1, &first.a2, &first.a3, &first.a4}[static_cast<size_t>(first.c - 1)]) +
                 " is the right answer of " + std::to_string(quests.size()) + " questions (ids " +
                 ids + "); at most " + std::to_string(rules_.sameRightAnswer) +
                 " should share one");
    }
    // The test for answers above 0 keeps the percentage below from dividing by zero. With a share
    // of 0.25 and 20 answers, 5 bare numbers pass and 6 are reported as 30%.
    if (topLevel_.answers > 0 && topLevel_.numbers > rules_.topLevelNumberShare * topLevel_.answers)
        add(nullptr, "top-level-numbers",
            "at levels 11 to 15, " + std::to_string(topLevel_.numbers) + " of " +
                std::to_string(topLevel_.answers) + " right answers (" +
                std::to_string(std::lround(100.0 * topLevel_.numbers / topLevel_.answers)) +
                "%) are bare numbers; at most " +
                std::to_string(std::lround(100 * rules_.topLevelNumberShare)) + "% should be");

    const int32_t minimum = rules_.MinimumFor(edition);
    // Runs over the levels and not over the questions, so a difficulty with no question at all is
    // reported too.
    for (int32_t d = 1; d <= 15; ++d) {
        const int32_t have = perDifficulty[static_cast<size_t>(d)];
        if (have < minimum)
            add(nullptr, "difficulty-count",
                "difficulty " + std::to_string(d) + " has " + std::to_string(have) +
                    " questions; at least " + std::to_string(minimum) + " are needed");
    }
    return out;
}
