#pragma once
// Pairs of texts that say nearly the same thing: each text's words, case, punctuation and
// diacritics folded (ContentText::Words), weighted by how rare the word is among all the
// texts (a word every question uses tells two questions apart less than a name does), and
// compared by the cosine of those weights: 1 for the same words, 0 for none shared.

#include <cstddef>
#include <string>
#include <vector>

class NearDuplicates {
 public:
    struct Pair {
        size_t first = 0, second = 0;  // indexes into the texts, first < second
        double similarity = 0;
    };

    // Every pair at or above `threshold`, in the order of their second text, then the first.
    static std::vector<Pair> Find(const std::vector<std::string>& texts, double threshold);
};
