#pragma once
// Conditions 6-14 of the tests that read a number (SNMP, performance counter): they judge the change since
// the previous run, absolute, in percent of the previous value, or per second.
#include <cstdint>
#include <string>

#include "core/base/datetime.h"

namespace nv {

constexpr int kConditionIncreaseBy = 6;
constexpr int kConditionDecreaseBy = 7;
constexpr int kConditionChangeBy = 8;
constexpr int kConditionIncreaseByPercent = 9;
constexpr int kConditionDecreaseByPercent = 10;
constexpr int kConditionChangeByPercent = 11;
constexpr int kConditionIncreasePerSec = 12;
constexpr int kConditionDecreasePerSec = 13;
constexpr int kConditionChangePerSec = 14;

bool IsChangeCondition(int condition);
bool IsPercentCondition(int condition);

// Whole seconds from previous to now, 1 when that is 0.
int64_t ChangeSeconds(TDateTime previous, TDateTime now);

// The change of value against previous that condition judges over seconds; false when it cannot be
// computed (a percentage of a previous 0, a condition outside 6-14).
bool ValueChange(int condition, long double value, long double previous, int64_t seconds, double& change);

// The verdict on a change: 8 when it is at or above the limit, else 7 "Ok".
uint8_t ChangeStatus(double change, double limit);

// A float text with the program's decimal separator; raises EConvertError when it is not one.
double ReadFloatText(const std::string& text);
// value with decimals digits after the program's decimal separator, blanks in front up to width ("%4.2f").
std::string FormatFloatText(double value, int decimals, int width = 0);

}  // namespace nv
