#include "base/decimal_number.h"

#include <cstdint>
#include <cstring>

namespace base {

namespace {

// Deciding every rounding of a double exactly takes at most this many significant digits; digits
// beyond them matter only as "something more than zero", which the truncation flag keeps.
constexpr int kMaxDigits = 800;
// Points and exponents far beyond any double are clamped here, so that no sum of them overflows.
constexpr int kPointLimit = 100000;
// The largest shift taken at once: a digit times 2^60 plus a carry below 2^60 fits 64 bits.
constexpr int kMaxShift = 60;
// A shift of floor(i × log2(10)) bits moves the decimal point by at most i places (1 for i = 0).
constexpr int kShiftForPlaces[] = {1, 3, 6, 9, 13, 16, 19, 23, 26};
constexpr int kShiftForManyPlaces = 27;

constexpr int kMantissaBits = 52;
constexpr int kExponentBias = 1023;
constexpr int kMaxBiasedExponent = 2047;  // infinity

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int ShiftForPlaces(int places) {
  return places < static_cast<int>(sizeof(kShiftForPlaces) / sizeof(kShiftForPlaces[0])) ? kShiftForPlaces[places]
                                                                                         : kShiftForManyPlaces;
}

// A non-negative decimal 0.d1 d2 d3 ... × 10^point, the first digit not zero, trailing zeros removed.
// Multiplying and dividing it by powers of two is exact (up to kMaxDigits digits), which is what turns
// it into a binary fraction without rounding twice.
class Decimal {
 public:
  // The next digit of the number as written, before or after its point.
  void Append(int digit, bool after_point) {
    if (count_ == 0 && digit == 0) {  // leading zeros only move the point
      if (after_point && point_ > -kPointLimit) --point_;
      return;
    }
    if (!after_point && point_ < kPointLimit) ++point_;
    if (count_ < kMaxDigits) {
      digits_[count_++] = static_cast<uint8_t>(digit);
    } else if (digit != 0) {
      truncated_ = true;
    }
  }

  // Times 10^|places|, |places| within the clamp.
  void MovePoint(int places) { point_ += places; }

  // The bits of the nearest double, ties to even, without the sign.
  uint64_t ToDoubleBits() {
    Trim();
    if (count_ == 0 || point_ < -330) return 0;
    if (point_ > 310) return uint64_t{kMaxBiasedExponent} << kMantissaBits;
    // Scale into [0.5, 1), counting the binary exponent: the value is then this × 2^exponent.
    int exponent = 0;
    while (point_ > 0) {
      const int bits = ShiftForPlaces(point_);
      ShiftRight(bits);
      exponent += bits;
    }
    while (point_ < 0 || (point_ == 0 && digits_[0] < 5)) {
      const int bits = ShiftForPlaces(-point_);
      ShiftLeft(bits);
      exponent -= bits;
    }
    --exponent;  // as 1.xxx × 2^exponent
    // Below the normal range the binary point stays at the smallest exponent: fewer bits remain.
    if (exponent < 1 - kExponentBias) {
      for (int bits = 1 - kExponentBias - exponent; bits > 0; bits -= kMaxShift) {
        ShiftRight(bits < kMaxShift ? bits : kMaxShift);
      }
      exponent = 1 - kExponentBias;
    }
    if (exponent + kExponentBias >= kMaxBiasedExponent) return uint64_t{kMaxBiasedExponent} << kMantissaBits;
    ShiftLeft(kMantissaBits + 1);
    uint64_t mantissa = RoundedInteger();  // 2^52 <= mantissa <= 2^53 when normal
    if (mantissa == uint64_t{2} << kMantissaBits) {
      mantissa >>= 1;
      if (++exponent + kExponentBias >= kMaxBiasedExponent) return uint64_t{kMaxBiasedExponent} << kMantissaBits;
    }
    const bool normal = (mantissa >> kMantissaBits) != 0;
    const uint64_t biased = normal ? static_cast<uint64_t>(exponent + kExponentBias) : 0;
    return (biased << kMantissaBits) | (mantissa & ((uint64_t{1} << kMantissaBits) - 1));
  }

 private:
  void Trim() {
    while (count_ > 0 && digits_[count_ - 1] == 0) --count_;
    if (count_ == 0) point_ = 0;
  }

  // Divides by 2^|bits| (at most kMaxShift).
  void ShiftRight(int bits) {
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    int read = 0;
    uint64_t rest = 0;
    // The leading digits until they reach 2^bits give the quotient's first digit.
    while ((rest >> bits) == 0) {
      if (read < count_) {
        rest = rest * 10 + digits_[read];
      } else if (rest == 0) {
        count_ = 0;  // the value was zero
        point_ = 0;
        return;
      } else {
        rest *= 10;
      }
      ++read;
    }
    point_ -= read - 1;
    // Then one quotient digit out for each digit in; the writes stay behind the reads.
    int write = 0;
    for (; read < count_; ++read) {
      digits_[write++] = static_cast<uint8_t>(rest >> bits);
      rest = (rest & mask) * 10 + digits_[read];
    }
    // And the digits of what remains.
    while (rest != 0) {
      const uint8_t digit = static_cast<uint8_t>(rest >> bits);
      if (write < kMaxDigits) {
        digits_[write++] = digit;
      } else if (digit != 0) {
        truncated_ = true;
      }
      rest = (rest & mask) * 10;
    }
    count_ = write;
    Trim();
  }

  // Multiplies by 2^|bits| (at most kMaxShift): at most 19 digits more, since 2^60 < 10^19.
  void ShiftLeft(int bits) {
    constexpr int kRoom = kMaxDigits + 19;
    uint8_t product[kRoom];
    int first = kRoom;
    uint64_t carry = 0;
    for (int i = count_ - 1; i >= 0; --i) {
      carry += uint64_t{digits_[i]} << bits;
      product[--first] = static_cast<uint8_t>(carry % 10);
      carry /= 10;
    }
    for (; carry != 0; carry /= 10) product[--first] = static_cast<uint8_t>(carry % 10);
    const int length = kRoom - first;
    point_ += length - count_;
    count_ = length < kMaxDigits ? length : kMaxDigits;
    std::memcpy(digits_, product + first, static_cast<size_t>(count_));
    for (int i = first + count_; i < kRoom; ++i) truncated_ = truncated_ || product[i] != 0;
    Trim();
  }

  // The integer part, rounded by the digits after the point: exactly one half goes to the even side.
  uint64_t RoundedInteger() const {
    uint64_t value = 0;
    int i = 0;
    for (; i < point_ && i < count_; ++i) value = value * 10 + digits_[i];
    for (; i < point_; ++i) value *= 10;
    if (point_ >= 0 && point_ < count_) {
      const int next = digits_[point_];
      const bool exactly_half = next == 5 && point_ + 1 == count_ && !truncated_;
      if (exactly_half ? (value & 1) != 0 : next >= 5) ++value;
    }
    return value;
  }

  uint8_t digits_[kMaxDigits];
  int count_ = 0;
  int point_ = 0;
  bool truncated_ = false;
};

}  // namespace

size_t ReadDecimalNumber(std::string_view text, double* value) {
  *value = 0;
  size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  Decimal decimal;
  bool any_digit = false;
  bool after_point = false;
  for (; at < text.size(); ++at) {
    if (text[at] == '.' && !after_point) {
      after_point = true;
    } else if (IsDigit(text[at])) {
      decimal.Append(text[at] - '0', after_point);
      any_digit = true;
    } else {
      break;
    }
  }
  if (!any_digit) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    size_t exponent_at = at + 1;
    const bool exponent_negative = exponent_at < text.size() && text[exponent_at] == '-';
    if (exponent_at < text.size() && (text[exponent_at] == '-' || text[exponent_at] == '+')) ++exponent_at;
    if (exponent_at < text.size() && IsDigit(text[exponent_at])) {
      int exponent = 0;
      for (; exponent_at < text.size() && IsDigit(text[exponent_at]); ++exponent_at) {
        if (exponent < kPointLimit) exponent = exponent * 10 + (text[exponent_at] - '0');
      }
      decimal.MovePoint(exponent_negative ? -exponent : exponent);
      at = exponent_at;
    }
  }
  const uint64_t bits = decimal.ToDoubleBits() | (negative ? uint64_t{1} << 63 : 0);
  std::memcpy(value, &bits, sizeof(*value));
  return at;
}

}  // namespace base
