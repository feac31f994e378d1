// Conversions between variant types and the language's operators, with the
// language's result types, overflow promotion and error numbers.
#pragma once

#include "platform/vbscript/locale.h"
#include "platform/vbscript/value.h"

namespace qrv::vbs {

// The locale conversions follow on this thread (set by the engine for a run).
const Locale& currentLocale();
// nullptr: the locale of the environment. Returns the one set before.
const Locale* setCurrentLocale(const Locale* locale);

bool toBoolean(const Value& v);
uint8_t toByte(const Value& v);
int16_t toInteger(const Value& v);
int32_t toLong(const Value& v);
float toSingle(const Value& v);
double toDouble(const Value& v);
int64_t toCurrency(const Value& v);  // ten-thousandths
double toDate(const Value& v);
std::string toString(const Value& v);

// Numeric value of a variant for arithmetic: strings parsed (13 when not a
// number), Empty is Integer 0, Boolean is Integer. Null stays Null.
Value toNumeric(const Value& v);

// Locale-aware text to number: blanks around, sign, group separators,
// decimal separator, exponent, &H and &O. False when the text is no number.
bool parseNumber(std::string_view text, double& out);
// Text to date (and time), in the locale's date order; false when no date.
bool parseDate(std::string_view text, double& out);
// A date literal between # signs: month/day/year order.
bool parseDateLiteral(std::string_view text, double& out);

std::string formatDouble(double d, int digits = 15);

// Text of numbers in the "C" form ('.' as decimal point) whatever the
// process's C locale says: a program that calls setlocale must not change
// how scripts are read.
double plainToDouble(std::string_view text);  // NaN when the text is no number
std::string plainScientific(double d, int precision);
std::string plainFixed(double d, int decimals);
// d rounded to 15 significant digits (what the language shows).
double significant15(double d);
std::string formatDate(double d);
std::string formatDateLong(double d);
std::string formatTime(double d);
std::string formatDateShort(double d);
std::string formatCurrency(int64_t scaled);

double roundHalfEven(double d);

Value opAdd(const Value& a, const Value& b);
Value opSub(const Value& a, const Value& b);
Value opMul(const Value& a, const Value& b);
Value opDiv(const Value& a, const Value& b);
Value opIntDiv(const Value& a, const Value& b);
Value opMod(const Value& a, const Value& b);
Value opPow(const Value& a, const Value& b);
Value opConcat(const Value& a, const Value& b);
Value opNeg(const Value& a);
Value opNot(const Value& a);
Value opAnd(const Value& a, const Value& b);
Value opOr(const Value& a, const Value& b);
Value opXor(const Value& a, const Value& b);
Value opEqv(const Value& a, const Value& b);
Value opImp(const Value& a, const Value& b);

// Comparison: -1, 0, 1, or 2 when either side is Null. aConst/bConst mark
// literal operands (a literal is converted to the other side's kind).
int compareValues(const Value& a, const Value& b, bool textCompare = false, bool aConst = false,
    bool bConst = false);
int compareText(std::string_view a, std::string_view b, bool textCompare);

std::string toLowerAscii(std::string_view s);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace qrv::vbs
