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
// text, so it only runs when the batched reader below meets something it does not take on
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

// The usual load: the root is walked by a small scanner and the "questions" array is handed
// to the parser a batch of whole records at a time, so the parser's buffers are sized to a
// batch instead of to the file. Read() only says yes to a text the whole-document parse
// would take with the same result; on anything else it says no and that parse decides.
class BatchedReader {
 public:
    explicit BatchedReader(std::string_view text)
        : p_(text.data()),
          end_(text.data() + text.size()),
          text_(text),
          batchBytes_(std::clamp(text.size() / kBatchShare, kMinBatchBytes, kMaxBatchBytes)) {}

    bool Read(QuestJson& out) {
        // Stage one checks the encoding of what it parses; the scanner skips the rest of
        // the root, so the whole text is checked here once.
        if (!simdjson::validate_utf8(text_.data(), text_.size())) return false;
        SkipSpace();
        if (!Take('{')) return false;
        SkipSpace();
        if (Take('}')) return false;  // no "questions": let the reference say so
        bool found = false;
        for (;;) {
            std::string_view key;
            if (!ReadPlainKey(key)) return false;
            SkipSpace();
            if (!Take(':')) return false;
            SkipSpace();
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
    // Parser memory is about six bytes per byte parsed. A batch of a sixty-fourth of the
    // text keeps it a tenth of what the records themselves take, and the cap keeps it near
    // 400 KB however large the edition; even the smallest batch holds several records, so
    // the per-batch setup does not show.
    static constexpr size_t kBatchShare = 64;
    static constexpr size_t kMinBatchBytes = 2 * 1024;
    static constexpr size_t kMaxBatchBytes = 64 * 1024;
    static constexpr int kMaxDepth = 1024;  // the parser's own default limit

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void SkipSpace() {
        while (p_ < end_ && IsSpace(*p_)) ++p_;
    }
    bool Take(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // A root key without escapes, which reads the same raw as decoded.
    bool ReadPlainKey(std::string_view& key) {
        if (!Take('"')) return false;
        const char* begin = p_;
        while (p_ < end_ && *p_ != '"') {
            if (*p_ == '\\' || static_cast<unsigned char>(*p_) < 0x20) return false;
            ++p_;
        }
        if (p_ == end_) return false;
        key = std::string_view(begin, static_cast<size_t>(p_ - begin));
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

    // Where the bytes that steer the record scanner stand in a block of 64: quotes,
    // backslashes, opening and closing brackets, one bit per byte.
    struct BlockMasks {
        uint64_t quote = 0;
        uint64_t backslash = 0;
        uint64_t bracket = 0;
    };

    static BlockMasks Classify(const char* block) {
        BlockMasks m;
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        // '[' and ']' are '{' and '}' without the 0x20 bit, and no other byte is.
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i open = _mm_set1_epi8('{');
        const __m128i close = _mm_set1_epi8('}');
        for (int i = 0; i < 4; ++i) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
            const __m128i folded = _mm_or_si128(bytes, caseBit);
            const auto bits = [](__m128i hits) {
                return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(hits)));
            };
            m.quote |= bits(_mm_cmpeq_epi8(bytes, quote)) << (16 * i);
            m.backslash |= bits(_mm_cmpeq_epi8(bytes, backslash)) << (16 * i);
            m.bracket |=
                bits(_mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)))
                << (16 * i);
        }
#else
        for (int i = 0; i < 64; ++i) {
            const char c = block[i];
            const uint64_t bit = uint64_t{1} << i;
            if (c == '"') m.quote |= bit;
            if (c == '\\') m.backslash |= bit;
            if (c == '{' || c == '}' || c == '[' || c == ']') m.bracket |= bit;
        }
#endif
        return m;
    }

    // The bytes a backslash escapes. Backslashes are rare in a database, so they are walked
    // one by one; `carry` says the block starts with an escaped byte.
    static uint64_t Escaped(uint64_t backslash, bool& carry) {
        uint64_t escaped = 0;
        if (carry) {
            escaped = 1;
            backslash &= ~uint64_t{1};
        }
        carry = false;
        while (backslash != 0) {
            const int i = __builtin_ctzll(backslash);
            if (i == 63) {
                carry = true;
                break;
            }
            escaped |= uint64_t{1} << (i + 1);
            backslash &= ~(uint64_t{3} << i);
        }
        return escaped;
    }

    // Bit i set when an odd number of bits at or below i are: the bytes from an opening
    // quote up to (not including) its closing one.
    static uint64_t PrefixXor(uint64_t x) {
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        return x;
    }

    // From a record's '{' to just after its matching '}'. Only strings and nesting are
    // followed, 64 bytes at a time: the parser reads the record afterwards and answers for
    // the rest.
    bool SkipRecord() {
        char closers[kMaxDepth];
        int depth = 0;
        bool escapeCarry = false;
        uint64_t inString = 0;  // all ones when the block starts inside a string
        char tail[64];
        for (const char* p = p_; p < end_; p += 64) {
            const char* block = p;
            if (end_ - p < 64) {
                std::memset(tail, ' ', sizeof(tail));
                std::memcpy(tail, p, static_cast<size_t>(end_ - p));
                block = tail;
            }
            const BlockMasks m = Classify(block);
            const uint64_t quotes = m.quote & ~Escaped(m.backslash, escapeCarry);
            const uint64_t strings = PrefixXor(quotes) ^ inString;
            inString = static_cast<uint64_t>(static_cast<int64_t>(strings) >> 63);
            for (uint64_t brackets = m.bracket & ~strings; brackets != 0;
                 brackets &= brackets - 1) {
                const int i = __builtin_ctzll(brackets);
                const char c = block[i];
                if (c == '{' || c == '[') {
                    if (depth == kMaxDepth) return false;
                    closers[depth++] = c == '{' ? '}' : ']';
                } else {
                    if (depth == 0 || closers[--depth] != c) return false;
                    if (depth == 0) {
                        p_ = p + i + 1;
                        return true;
                    }
                }
            }
        }
        return false;
    }

    bool ReadQuestions(QuestJson& out) {
        if (!Take('[')) return false;
        SkipSpace();
        if (Take(']')) return true;
        const char* first = nullptr;  // the batch: records [first, last), `count` of them
        const char* last = nullptr;
        size_t count = 0;
        for (;;) {
            if (p_ == end_ || *p_ != '{') return false;
            const char* begin = p_;
            if (!SkipRecord()) return false;
            if (count > 0 && static_cast<size_t>(p_ - first) > batchBytes_) {
                if (!ParseBatch(first, last, count, out)) return false;
                count = 0;
            }
            if (count == 0) first = begin;
            last = p_;
            ++count;
            SkipSpace();
            if (Take(']')) return ParseBatch(first, last, count, out);
            if (!Take(',')) return false;
            SkipSpace();
        }
    }

    // The records between `first` and `last` are parsed as one array, framed in a buffer
    // that carries the parser's padding; buffer and parser are kept for the next load.
    bool ParseBatch(const char* first, const char* last, size_t count, QuestJson& out) const {
        thread_local od::parser parser;
        thread_local std::string batch;
        const size_t length = static_cast<size_t>(last - first) + 2;
        batch.reserve(std::max(length, batchBytes_ + 2) + simdjson::SIMDJSON_PADDING);
        batch.assign(1, '[');
        batch.append(first, static_cast<size_t>(last - first));
        batch.push_back(']');
        if (parser.capacity() < length) {
            if (parser.allocate(std::max(length, batchBytes_ + 2))) return false;
        }
        od::document doc;
        if (parser.iterate(batch.data(), batch.size(), batch.capacity()).get(doc)) return false;
        od::array list;
        if (doc.get_array().get(list)) return false;
        size_t read = 0;
        for (auto element : list) {
            od::value item;
            if (element.get(item)) return false;
            od::object record;
            if (item.get_object().get(record)) return false;
            auto quest = std::make_shared<Quest>();
            if (ReadQuest(record, *quest)) return false;
            out.questions.push_back(std::move(quest));
            ++read;
        }
        return read == count;
    }

    const char* p_;
    const char* end_;
    std::string_view text_;
    size_t batchBytes_;
};

}  // namespace

std::optional<QuestJson> QuestJson::Parse(std::string_view text, std::string& error) {
    error.clear();
    // Files saved by some editors start with a byte-order mark; the text follows it.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    QuestJson out;
    if (BatchedReader(text).Read(out)) return out;
    return ParseWhole(text, error);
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
