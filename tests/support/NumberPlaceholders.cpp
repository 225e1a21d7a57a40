/*
 * Compares the fixed text between placeholders literally and skips one number per placeholder.
 */
#include "NumberPlaceholders.h"

namespace velt::test {

bool MatchesWithNumbers(const std::string& actual, const std::string& pattern) {
    const std::string placeholder = "{n}";
    size_t a = 0, p = 0;
    for (size_t at = pattern.find(placeholder); at != std::string::npos; at = pattern.find(placeholder, p)) {
        if (actual.compare(a, at - p, pattern, p, at - p) != 0) return false;
        a += at - p;
        const size_t end = actual.find_first_not_of("0123456789.", a);
        // The first test catches a missing number, the second a text that ends here. With "took
        // {n} s", "took 1.25 s" passes.
        if (end == a || a >= actual.size()) return false;
        a = end == std::string::npos ? actual.size() : end;
        p = at + placeholder.size();
    }
    return actual.compare(a, std::string::npos, pattern, p, std::string::npos) == 0;
}

}  // namespace velt::test
