/*
 * Turns each text into a sparse vector of word weights scaled to length 1, then takes the dot
 * product of every pair, which for such vectors is the cosine. Vectors needs the whole set of
 * texts at once, because a word's weight depends on how many of them use it; adding or removing a
 * text can therefore change the similarity of the others.
 */
#include "tools/NearDuplicates.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "tools/ContentText.h"

namespace {

// Word id -> weight, the weights of a text scaled to length 1, sorted by id.
using Vector = std::vector<std::pair<size_t, double>>;

std::vector<Vector> Vectors(const std::vector<std::string>& texts) {
    std::unordered_map<std::string, size_t> ids;
    std::vector<std::vector<size_t>> words(texts.size());
    std::vector<size_t> documents;  // per word id, how many texts use it
    for (size_t t = 0; t < texts.size(); ++t) {
        std::set<size_t> seen;
        for (const std::string& w : ContentText::Words(texts[t])) {
            auto [it, fresh] = ids.emplace(w, ids.size());
            // A new word's id equals the size of documents at that moment, so this push keeps the
            // two in step.
            if (fresh) documents.push_back(0);
            words[t].push_back(it->second);
            // The set lets a text count once per word, however often it repeats it.
            if (seen.insert(it->second).second) ++documents[it->second];
        }
    }
    const double n = static_cast<double>(texts.size());
    std::vector<Vector> out(texts.size());
    for (size_t t = 0; t < texts.size(); ++t) {
        // The ordered map leaves each vector sorted by word id, which Dot depends on.
        std::map<size_t, double> weights;
        // Added once per occurrence, so a repeated word weighs more. Among 4 texts, a word in all
        // of them adds ln 2, about 0.69, and a word in just one adds ln 5, about 1.61.
        for (size_t id : words[t])
            weights[id] += std::log(1.0 + n / static_cast<double>(documents[id]));
        double norm = 0;
        for (const auto& [id, w] : weights) norm += w * w;
        norm = std::sqrt(norm);
        for (const auto& [id, w] : weights) out[t].emplace_back(id, norm > 0 ? w / norm : 0);
    }
    return out;
}

double Dot(const Vector& a, const Vector& b) {
    double sum = 0;
    // Walks both sorted lists together and moves past the smaller id; ids 1, 4 against 2, 4 skip
    // 1, then 2, and multiply only at 4.
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].first < b[j].first) {
            ++i;
        } else if (b[j].first < a[i].first) {
            ++j;
        } else {
            sum += a[i++].second * b[j++].second;
        }
    }
    return sum;
}

}  // namespace

std::vector<NearDuplicates::Pair> NearDuplicates::Find(const std::vector<std::string>& texts,
                                                       double threshold) {
    const std::vector<Vector> vectors = Vectors(texts);
    std::vector<Pair> out;
    for (size_t j = 0; j < vectors.size(); ++j) {
        if (vectors[j].empty()) continue;
        // Stopping at j gives each pair once and never a text with itself. The work grows with the
        // square of the count: 1000 texts mean up to 499500 comparisons.
        for (size_t i = 0; i < j; ++i) {
            const double s = Dot(vectors[i], vectors[j]);
            // Rounding leaves the same words a hair under 1.
            if (s + 1e-9 >= threshold) out.push_back({i, j, std::min(1.0, s)});
        }
    }
    return out;
}
