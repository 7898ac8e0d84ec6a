#include "questions/Quest.h"

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "host/utf8.h"

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

bool FitsInt32(double v) {
    return v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           v <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

// A number that is not a whole 32-bit value reads as if it were missing; only a
// malformed one is an error of the text.
error_code ReadInt(od::value& v, int32_t& out) {
    out = 0;
    // Nearly always a plain whole number: read as one first, and only a refusal asks what
    // the value is.
    int64_t whole = 0;
    if (v.get_int64().get(whole) == simdjson::SUCCESS) {
        if (FitsInt32(static_cast<double>(whole))) out = static_cast<int32_t>(whole);
        return simdjson::SUCCESS;
    }
    od::json_type type;
    if (auto err = v.type().get(type)) return err;
    if (type != od::json_type::number) return simdjson::SUCCESS;
    double real = 0;
    if (auto err = v.get_double().get(real)) return err;
    if (std::isfinite(real) && std::trunc(real) == real && FitsInt32(real))
        out = static_cast<int32_t>(real);
    return simdjson::SUCCESS;
}

error_code ReadText(od::value& v, std::string& out) {
    out.clear();
    // Texts are nearly always strings, so the value is read as one first; only a refusal
    // asks what it is, which tells another kind (read as empty) from a malformed value.
    std::string_view text;
    const error_code err = v.get_string().get(text);
    if (err == simdjson::SUCCESS) {
        out.assign(text);
        return simdjson::SUCCESS;
    }
    if (err != simdjson::INCORRECT_TYPE) return err;
    od::json_type type;
    return v.type().get(type);
}

// Members are matched by name wherever they stand; a repeated member's last value wins,
// and values of members we do not know are skipped by the iterator.
error_code ReadQuest(od::object& object, Quest& quest) {
    for (auto member : object) {
        od::field field;
        if (auto err = std::move(member).get(field)) return err;
        // The known names are one or two characters. A name is read as it stands in the text
        // up to its closing quote; a name that decodes to so few characters and holds an
        // escape has its backslash among its first two bytes, and only such a name is
        // decoded.
        const char* raw = field.key().raw();
        size_t length = 0;
        while (length < 3 && raw[length] != '"' && raw[length] != '\\') ++length;
        std::string_view key;
        if (raw[length] == '"')
            key = std::string_view(raw, length);
        else if (raw[length] == '\\') {
            if (auto err = field.unescaped_key().get(key)) return err;
        }
        od::value& value = field.value();
        error_code err = simdjson::SUCCESS;
        // By length first: a record is read member by member, nine names per record.
        if (key.size() == 1) {
            switch (key[0]) {
                case 'q':
                    err = ReadText(value, quest.q);
                    break;
                case 'd':
                    err = ReadInt(value, quest.d);
                    break;
                case 'c':
                    err = ReadInt(value, quest.c);
                    break;
                case 'p':
                    err = ReadText(value, quest.p);
                    break;
                default:
                    break;
            }
        } else if (key.size() == 2) {
            if (key == "id")
                err = ReadInt(value, quest.id);
            else if (key == "a1")
                err = ReadText(value, quest.a1);
            else if (key == "a2")
                err = ReadText(value, quest.a2);
            else if (key == "a3")
                err = ReadText(value, quest.a3);
            else if (key == "a4")
                err = ReadText(value, quest.a4);
        }
        if (err) return err;
    }
    return simdjson::SUCCESS;
}

std::optional<QuestJson> Fail(std::string& error, std::string what, error_code code) {
    error = std::move(what);
    if (code != simdjson::SUCCESS) {
        error += ": ";
        error += simdjson::error_message(code);
    }
    return std::nullopt;
}

// The whole text as one document. It costs about six bytes of parser memory per byte of
// text, so it only runs when the direct reader below meets something it does not take on
// (an error to explain, an escaped root key); its verdict and its messages are the reference.
std::optional<QuestJson> ParseWhole(std::string_view text, std::string& error) {
    simdjson::padded_string padded(text);
    od::parser parser;
    od::document doc;
    if (auto err = parser.iterate(padded).get(doc)) return Fail(error, "not valid JSON", err);
    // The reader stops at the end of the root value; a second value or a stray bracket
    // after it (two files run together, a bad merge) must not pass as a database.
    std::string_view whole;
    if (auto err = doc.raw_json().get(whole)) return Fail(error, "not valid JSON", err);
    std::string_view rest(
        whole.data() + whole.size(),
        static_cast<size_t>(padded.data() + padded.size() - (whole.data() + whole.size())));
    if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos)
        return Fail(error, "not valid JSON: text after the root value", simdjson::SUCCESS);
    doc.rewind();
    od::object root;
    if (auto err = doc.get_object().get(root)) {
        // A value of another kind is still JSON; text that starts like no value is not.
        od::json_type type;
        const bool isJson = err == simdjson::INCORRECT_TYPE && !doc.type().get(type);
        return Fail(error, isJson ? "the root is not an object" : "not valid JSON", err);
    }

    QuestJson out;
    bool found = false;
    for (auto member : root) {
        od::field field;
        if (auto err = std::move(member).get(field)) return Fail(error, "not valid JSON", err);
        std::string_view key;
        if (auto err = field.unescaped_key().get(key)) return Fail(error, "not valid JSON", err);
        if (key != "questions") continue;

        od::array list;
        if (auto err = field.value().get_array().get(list)) {
            return Fail(error,
                        err == simdjson::INCORRECT_TYPE ? "\"questions\" is not an array"
                                                        : "not valid JSON",
                        err);
        }
        found = true;
        out.questions.clear();
        for (auto element : list) {
            auto where = [&] { return "question " + std::to_string(out.questions.size() + 1); };
            od::value item;
            if (auto err = element.get(item))
                return Fail(error, where() + " is not valid JSON", err);
            od::object record;
            if (auto err = item.get_object().get(record)) {
                return Fail(error,
                            err == simdjson::INCORRECT_TYPE ? where() + " is not an object"
                                                            : where() + " is not valid JSON",
                            err);
            }
            auto quest = std::make_shared<Quest>();
            if (auto err = ReadQuest(record, *quest))
                return Fail(error, where() + " is not valid JSON", err);
            out.questions.push_back(std::move(quest));
        }
    }
    if (!found) return Fail(error, "no \"questions\" array in the root object", simdjson::SUCCESS);
    return out;
}

// The usual load: one pass over the text that reads the records as a database is written
// (members of plain strings and whole numbers, any unknown member skipped), with no parse
// tree between the text and the records. Read() only says yes to a text the whole-document
// parse would take with the same result; on anything else (a fraction, a mistyped value, a
// surrogate escape, a malformed text) it says no and that parse decides.
class DirectReader {
 public:
    explicit DirectReader(std::string_view text)
        : p_(text.data()), end_(text.data() + text.size()), text_(text) {}

    bool Read(QuestJson& out) {
        // The whole text's encoding is checked once here; the reader itself reads bytes.
        if (!simdjson::validate_utf8(text_.data(), text_.size())) return false;
        SkipSpace();
        if (!Take('{')) return false;
        SkipSpace();
        if (Take('}')) return false;  // no "questions": let the reference say so
        bool found = false;
        for (;;) {
            std::string_view key;
            if (!ReadName(key)) return false;
            if (key == "questions") {
                // A repeated member is read again, and the last one is what stays.
                out.questions.clear();
                if (!ReadQuestions(out)) return false;
                found = true;
            } else if (!SkipValue(0)) {
                return false;
            }
            SkipSpace();
            if (Take(',')) {
                SkipSpace();
                continue;
            }
            if (Take('}')) break;
            return false;
        }
        SkipSpace();
        return found && p_ == end_;
    }

 private:
    static constexpr int kMaxDepth = 1024;  // the parser's own default limit
    // A record's values stand inside the root, the list and the record: nested values
    // there meet the parser's limit that much sooner.
    static constexpr int kRecordDepth = 3;
    static constexpr std::ptrdiff_t kRecordsPerBlock = 32;

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void SkipSpace() {
        // Most gaps between tokens are none: a byte above the blank is already the next.
        if (p_ != end_ && static_cast<unsigned char>(*p_) > 0x20) return;
        SkipSpaceRun();
    }
    void SkipSpaceRun() {
        // A written database's indentation is stepped over eight blanks at a time.
        constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
        const char* p = p_;
        while (p < end_) {
            const char c = *p;
            if (c == ' ') {
                uint64_t word = 0;
                while (end_ - p >= 8 && (std::memcpy(&word, p, 8), word == kEightBlanks)) p += 8;
                while (p < end_ && *p == ' ') ++p;
            } else if (c == '\n' || c == '\r' || c == '\t') {
                ++p;
            } else {
                break;
            }
        }
        p_ = p;
    }
    bool Take(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // Members of the root other than "questions" are checked strictly here, as the parser
    // never sees them.
    bool SkipString() {
        if (!Take('"')) return false;
        while (p_ < end_) {
            const auto c = static_cast<unsigned char>(*p_++);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') continue;
            if (p_ == end_) return false;
            const char e = *p_++;
            if (e == 'u') {
                for (int i = 0; i < 4; ++i, ++p_)
                    if (p_ == end_ || !std::isxdigit(static_cast<unsigned char>(*p_))) return false;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }

    bool SkipDigits() {
        const char* begin = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != begin;
    }

    bool SkipNumber() {
        Take('-');
        if (Take('0')) {
        } else if (!SkipDigits()) {
            return false;
        }
        if (Take('.') && !SkipDigits()) return false;
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (!Take('+')) Take('-');
            if (!SkipDigits()) return false;
        }
        // A number runs into nothing but a separator.
        return p_ == end_ || IsSpace(*p_) || *p_ == ',' || *p_ == '}' || *p_ == ']';
    }

    bool SkipWord(std::string_view word) {
        if (static_cast<size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return p_ == end_ || IsSpace(*p_) || *p_ == ',' || *p_ == '}' || *p_ == ']';
    }

    bool SkipValue(int depth) {
        if (p_ == end_ || depth >= kMaxDepth) return false;
        switch (*p_) {
            case '"':
                return SkipString();
            case 't':
                return SkipWord("true");
            case 'f':
                return SkipWord("false");
            case 'n':
                return SkipWord("null");
            case '[':
            case '{': {
                const bool object = *p_ == '{';
                const char close = object ? '}' : ']';
                ++p_;
                SkipSpace();
                if (Take(close)) return true;
                for (;;) {
                    if (object) {
                        if (!SkipString()) return false;
                        SkipSpace();
                        if (!Take(':')) return false;
                        SkipSpace();
                    }
                    if (!SkipValue(depth + 1)) return false;
                    SkipSpace();
                    if (Take(close)) return true;
                    if (!Take(',')) return false;
                    SkipSpace();
                }
            }
            default:
                return SkipNumber();
        }
    }

    // From `p` to the first quote, backslash or control byte of a string, or to `end`.
    static const char* PlainRun(const char* p, const char* end) {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i control = _mm_set1_epi8(0x1F);
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // A byte is at most 0x1F when the larger of it and 0x1F is 0x1F.
            const __m128i hits = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control));
            if (const int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(mask);
            p += 16;
        }
#endif
        while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
        return p;
    }

    bool Hex4(uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            if (p_ == end_) return false;
            const char c = *p_;
            uint32_t v = 0;
            if (c >= '0' && c <= '9')
                v = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v = static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
            out = out * 16 + v;
        }
        return true;
    }

    // A string, its escapes decoded, into `out`. A raw control byte is malformed; a
    // surrogate or NUL escape is left to the parser, which answers for how those read.
    bool ReadString(std::string& out) {
        out.clear();
        if (!Take('"')) return false;
        for (;;) {
            const char* run = p_;
            p_ = PlainRun(p_, end_);
            out.append(run, static_cast<size_t>(p_ - run));
            if (p_ == end_) return false;
            const char c = *p_++;
            if (c == '"') return true;
            if (c != '\\' || p_ == end_) return false;
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp) || cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
                    host::Utf8::Append(cp, out);
                    break;
                }
                default:
                    return false;
            }
        }
    }

    bool ReadText(std::string& out) { return p_ < end_ && *p_ == '"' && ReadString(out); }

    // A member's name and the colon after it; the value's first byte comes next.
    bool ReadName(std::string_view& key) {
        if (!ReadKey(key)) return false;
        SkipSpace();
        if (!Take(':')) return false;
        SkipSpace();
        return true;
    }

    // A member name: as it stands in the text when it has no escape, decoded otherwise.
    bool ReadKey(std::string_view& key) {
        if (p_ == end_ || *p_ != '"') return false;
        const char* begin = p_ + 1;
        const char* stop = PlainRun(begin, end_);
        if (stop != end_ && *stop == '"') {
            key = std::string_view(begin, static_cast<size_t>(stop - begin));
            p_ = stop + 1;
            return true;
        }
        if (!ReadString(key_)) return false;
        key = key_;
        return true;
    }

    // A whole number as JSON writes it, read as the parser reads it: a value outside 32 bits
    // reads 0. A fraction, an exponent or more digits than 64 bits hold are the parser's.
    bool ReadWhole(int32_t& out) {
        const bool negative = Take('-');
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
        int64_t value = 0;
        if (*p_ == '0') {
            ++p_;
        } else {
            for (int digits = 0; p_ < end_ && *p_ >= '0' && *p_ <= '9'; ++p_) {
                if (++digits > 18) return false;
                value = value * 10 + (*p_ - '0');
            }
        }
        if (p_ != end_ && !IsSpace(*p_) && *p_ != ',' && *p_ != '}' && *p_ != ']') return false;
        if (negative) value = -value;
        out = FitsInt32(static_cast<double>(value)) ? static_cast<int32_t>(value) : 0;
        return true;
    }

    // Members are matched by name wherever they stand; a repeated member's last value wins,
    // and members we do not know are skipped, their values checked as JSON.
    bool ReadRecord(Quest& quest) {
        if (!Take('{')) return false;
        SkipSpace();
        if (Take('}')) return true;
        for (;;) {
            std::string_view key;
            if (!ReadName(key)) return false;
            bool ok = true;
            const char first = key.empty() ? '\0' : key[0];
            if (key.size() == 1 && first == 'q')
                ok = ReadText(quest.q);
            else if (key.size() == 2 && first == 'a' && key[1] >= '1' && key[1] <= '4')
                ok = ReadText(key[1] == '1'   ? quest.a1
                              : key[1] == '2' ? quest.a2
                              : key[1] == '3' ? quest.a3
                                              : quest.a4);
            else if (key.size() == 1 && first == 'p')
                ok = ReadText(quest.p);
            else if (key.size() == 2 && first == 'i' && key[1] == 'd')
                ok = ReadWhole(quest.id);
            else if (key.size() == 1 && first == 'd')
                ok = ReadWhole(quest.d);
            else if (key.size() == 1 && first == 'c')
                ok = ReadWhole(quest.c);
            else
                ok = SkipValue(kRecordDepth);
            if (!ok) return false;
            SkipSpace();
            if (Take(',')) {
                SkipSpace();
                continue;
            }
            return Take('}');
        }
    }

    bool ReadQuestions(QuestJson& out) {
        if (!Take('[')) return false;
        SkipSpace();
        if (Take(']')) return true;
        // Records are made a block at a time, each shared as a part of its block: one
        // allocation for many records, and a record still held keeps its block alive.
        std::shared_ptr<Quest[]> block;
        std::ptrdiff_t used = kRecordsPerBlock;
        for (;;) {
            if (used == kRecordsPerBlock) {
                block = std::shared_ptr<Quest[]>(new Quest[kRecordsPerBlock]);
                used = 0;
            }
            Quest* quest = &block[used++];
            if (!ReadRecord(*quest)) return false;
            out.questions.emplace_back(block, quest);
            SkipSpace();
            if (Take(']')) return true;
            if (!Take(',')) return false;
            SkipSpace();
        }
    }

    const char* p_;
    const char* end_;
    std::string_view text_;
    std::string key_;  // the member name being read, kept for its buffer
};

}  // namespace

namespace {
// Files saved by some editors start with a byte-order mark; the text follows it.
std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}
}  // namespace

std::optional<QuestJson> QuestJson::Parse(std::string_view text, std::string& error) {
    error.clear();
    text = WithoutByteOrderMark(text);
    QuestJson out;
    if (DirectReader(text).Read(out)) return out;
    return ParseWhole(text, error);
}

std::optional<QuestJson> QuestJson::ParseWholeDocument(std::string_view text, std::string& error) {
    error.clear();
    return ParseWhole(WithoutByteOrderMark(text), error);
}

std::string QuestJson::ToJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& quest : questions) {
        if (!quest) continue;
        nlohmann::ordered_json record;
        record["id"] = quest->id;
        record["q"] = quest->q;
        record["a1"] = quest->a1;
        record["a2"] = quest->a2;
        record["a3"] = quest->a3;
        record["a4"] = quest->a4;
        record["d"] = quest->d;
        record["c"] = quest->c;
        record["p"] = quest->p;
        list.push_back(std::move(record));
    }
    nlohmann::ordered_json root;
    root["questions"] = std::move(list);
    // Broken UTF-8 in a text becomes U+FFFD instead of throwing out of a tool.
    return root.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

namespace {
uint64_t NextGeneration() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

QuestJson::QuestJson() : generation_(NextGeneration()) {}

QuestJson::QuestJson(const QuestJson& other)
    : questions(other.questions), generation_(NextGeneration()) {}

QuestJson::QuestJson(QuestJson&& other) noexcept
    : questions(std::move(other.questions)), generation_(NextGeneration()) {}

QuestJson& QuestJson::operator=(const QuestJson& other) {
    if (this != &other) questions = other.questions;
    generation_ = NextGeneration();
    return *this;
}

QuestJson& QuestJson::operator=(QuestJson&& other) noexcept {
    questions = std::move(other.questions);
    generation_ = NextGeneration();
    return *this;
}
