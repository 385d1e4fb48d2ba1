/*
 * Builds the default settle policy, letting an environment variable replace the settle and recheck
 * times but not the bound.
 */
#include "settle_policy.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

using std::chrono::milliseconds;

SettlePolicy DefaultSettlePolicy()
{
    SettlePolicy policy;
    if (const char* text = std::getenv("O3EDIT_SETTLE_MS")) {
        const std::string_view digits(text);
        // Five digits at most keep atoi from overflowing; 99999 passes here but fails the limit
        // below.
        if (!digits.empty() && digits.size() <= 5 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const int value = std::atoi(text);
            if (value <= 60000)
                policy.settle = policy.recheck = milliseconds(value);
        }
    }
    return policy;
}
